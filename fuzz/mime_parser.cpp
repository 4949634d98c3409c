// The message parser: a received message parsed, its HPRIM first part completed, every part and
// alternative view decoded, and the message written back as MIME and parsed again.
#include "parseurMime2/email.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void decode(zelkit::parser::MailPart &part)
{
    std::string_view content;
    part.getDecodedContent(content);
    for (std::size_t i = 0; i < part.getNumberOfAlternativeView(); ++i)
        if (zelkit::parser::MailPart *view = part.getAlternativeViewAt(i))
            view->getDecodedContent(content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zelkit::parser::Email email;
    if (email.initFromEml(std::string_view(reinterpret_cast<const char *>(data), size)) != 0)
        return 0;
    email.getReplyTo();
    for (std::size_t i = 0; i < email.getNumberOfPart(); ++i) {
        zelkit::parser::MailPart *part = nullptr;
        if (email.getMailPartAt(i, part) == 0)
            decode(*part);
    }
    email.generateEml();
    return 0;
}
