// The text helpers and decoders that the part class offers its callers, the message's own.
#include "mailpart.h"

#include "mailDecoders.h"
#include "textHelpers.h"

namespace zelkit::parser {

// Returns a new string, so the result stays valid after text goes away.
std::string MailPart::myTrim(std::string_view text)
{
    return textHelpers::trim(text);
}

// The same comparison as the n-byte form, with no length limit.
int MailPart::myStrcasecmp(const char *a, const char *b)
{
    return textHelpers::compareNoCase(a, b);
}

int MailPart::myStrncasecmp(const char *a, const char *b, std::size_t n)
{
    return textHelpers::compareNoCase(a, b, n);
}

const char *MailPart::myStrcasestr(const char *text, const char *pattern)
{
    return textHelpers::findNoCase(text, pattern);
}

// The reference lets freeBlock clear the caller's own pointer after freeing it.
void MailPart::myFree(char *&block)
{
    textHelpers::freeBlock(block);
}

// The false flag selects the body form of the shared decoder.
int MailPart::decodeQuotedPrintable(std::string_view text, std::string &bytes)
{
    return parser::decodeQuotedPrintable(text, false, bytes);
}

int MailPart::decodeBase64(std::string_view text, std::string &bytes)
{
    return parser::decodeBase64(text, bytes);
}

} // namespace zelkit::parser
