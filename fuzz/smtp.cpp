// What an SMTP server replies, as the client receives it: the first byte sets how many bytes each read
// brings; replies are taken off the received bytes as they complete, and each reply's lines are dropped once
// it is handled, as sending the next command does.
#include "fuzz_qt.h"
#include "platform/smtpreply.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype readSize = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    QByteArray received;
    QStringList lines;
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        received += stream.mid(at, readSize);
        while (takeSmtpReply(received, lines))
            lines.clear();
    }
    return 0;
}
