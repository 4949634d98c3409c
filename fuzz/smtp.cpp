// What an SMTP server replies, as the client receives it: the first byte sets how many bytes each read
// brings; replies are taken off the received bytes as they complete, and each reply's lines are dropped once
// it is handled, as sending the next command does.
#include "fuzz_qt.h"
#include "platform/smtpreply.h"
#include "socket_reads.h"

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
    QStringList lines;
    deliverInReads(data, size, [&](QByteArray &received) {
        while (takeSmtpReply(received, lines))
            lines.clear();
    });
    return 0;
}
