#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Delivers the input after its first byte as a socket would, in reads of 1 to 256 bytes as the first byte
// sets: after each read, afterRead(received) takes what it can off the bytes received so far.
template<typename AfterRead>
void deliverInReads(const uint8_t *data, size_t size, AfterRead afterRead)
{
    if (size == 0)
        return;
    const qsizetype readSize = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    QByteArray received;
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        received += stream.mid(at, readSize);
        afterRead(received);
    }
}
