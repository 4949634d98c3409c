// What an SMTP server replies, as the client receives it: the first byte sets how many bytes each read
// brings; replies are taken off the received bytes as they complete, and each reply's lines are dropped once
// it is handled, as sending the next command does; a reply past its bounds ends the session.
#include "fuzz_qt.h"
#include "platform/smtpreply.h"
#include "socket_reads.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReceivedLines received;
    SmtpReplyLines lines;
    bool ended = false;
    deliverInReads(data, size, [&](QByteArray &read) {
        QBuffer device(&read);
        device.open(QIODevice::ReadOnly);
        received.readFrom(device, read.size());
        read.clear();
        SmtpReply reply;
        SmtpReplyState state = SmtpReplyState::Incomplete;
        while (!ended && (state = takeSmtpReply(received, lines, reply)) == SmtpReplyState::Complete)
            lines.clear();
        ended = ended || state != SmtpReplyState::Incomplete;
    });
    return 0;
}
