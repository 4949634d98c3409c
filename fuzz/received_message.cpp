// A message as the POP3 client hands it over: parsed into its bodies and attachments, each attachment
// decoded, as the collection does for network mail.
#include "fuzz_qt.h"
#include "platform/emailmessage.h"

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
    const EmailMessage message(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    for (const EmailAttachment &attachment : message.Attachments())
        attachment.base64Content();
    return 0;
}
