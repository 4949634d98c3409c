#pragma once

#include <QString>

// True for an address of the secure network: one of its medical mailboxes under the organisation's domain,
// or any address on the network's own mail domain. Parts are searched anywhere, ignoring case.
bool iszelvaronadd(const QString &address);
