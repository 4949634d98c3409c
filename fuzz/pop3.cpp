// What a POP3 server sends for retrieved messages, as the client receives it: the first byte sets how
// many bytes each read brings; each multi-line text is taken off the received bytes once its terminating
// line has come, and parsed into bodies and attachments, each attachment decoded, as a collection does.
#include "fuzz_qt.h"
#include "platform/emailmessage.h"
#include "platform/receivedlines.h"
#include "socket_reads.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReceivedLines received;
    QByteArray text;
    deliverInReads(data, size, [&](QByteArray &read) {
        QBuffer device(&read);
        device.open(QIODevice::ReadOnly);
        received.readFrom(device, read.size());
        read.clear();
        while (received.takeMultiLineText(text, std::numeric_limits<qsizetype>::max())
               == ReceivedLines::MultiLine::Complete) {
            const EmailMessage message(std::exchange(text, {}));
            for (const EmailAttachment &attachment : message.Attachments())
                attachment.base64Content();
        }
    });
    return 0;
}
