#pragma once

#include <QStringList>

// The header-name prefixes that the reading window leaves out of a shown header (transport traces, ids,
// MIME lines, mailer and priority lines, the network's markers), in their fixed order. Matched against
// header lines without regard to case.
QStringList hiddenHeaderPrefixes();
