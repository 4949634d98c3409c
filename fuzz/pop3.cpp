// What a POP3 server sends for retrieved messages, as the client receives it: the first byte sets how
// many bytes each read brings; each multi-line text is taken off the received bytes once its terminating
// line has come, and parsed into bodies and attachments, each attachment decoded, as a collection does.
#include "fuzz_qt.h"
#include "platform/emailmessage.h"
#include "platform/pop3text.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <utility>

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
    QByteArray text;
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        received += stream.mid(at, readSize);
        while (takeMultiLineText(received, text)) {
            const EmailMessage message(std::exchange(text, {}));
            for (const EmailAttachment &attachment : message.Attachments())
                attachment.base64Content();
        }
    }
    return 0;
}
