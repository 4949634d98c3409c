// Writing a part back as MIME text.
#include "mailpart.h"

#include "mimeText.h"
#include "status.h"

#include <mbedtls/base64.h>

namespace zelkit::parser {

namespace {

// Together with the "=" of a soft break, a line reaches at most the 76 characters that
// quoted-printable allows.
constexpr std::size_t kQuotedLine = 75;  // characters before the "=" of a soft line break
// Number of encoded characters on each output line before a CR LF is written.
constexpr std::size_t kBase64Line = 75;

} // namespace

// The views and the heads flag are moved aside before the reset to a default part, so the reset
// cannot drop them; the view cursor is still reset.
void MailPart::unload()
{
    std::vector<MailPart> views = std::move(m_views);
    const bool heads = m_headsAlternatives;
    *this = MailPart();
    m_views = std::move(views);
    m_headsAlternatives = heads;
}

// Lines stay within the 76 characters that quoted-printable allows, and blanks within a line are counted like
// any other character, so that no line grows without a soft break.
std::string MailPart::encodeQuotedPrintable(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // A CR LF pair stays a hard line end and restarts the column count. A lone CR or LF falls
        // through and is escaped as "=0D" or "=0A".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        const bool blank = c == ' ' || c == '\t';
        // A blank just before CR LF or at the very end would be trailing whitespace, so it is
        // escaped; a space there becomes "=20".
        const bool blankAtLineEnd = blank && (i + 1 == bytes.size() || bytes.substr(i + 1, 2) == "\r\n");
        const bool literal = (c >= '!' && c <= '~' && c != '=') || (blank && !blankAtLineEnd);
        const std::size_t width = literal ? 1 : 3;
        // The break goes before the character that would pass 75. At column 73 an escape of width
        // 3 makes 76, so "=\r\n" is written first and the escape starts the next line at column 3.
        if (column + width > kQuotedLine) {
            out += "=\r\n";
            column = 0;
        }
        if (literal) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            convertCharToHexaString(c, escape);
            out += escape;
        }
        column += width;
    }
    return out;
}

// The high nibble comes first, then the low one: 0xE9 gives "=E9".
void MailPart::convertCharToHexaString(unsigned char byte, char *destination)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    destination[0] = '=';
    destination[1] = kHex[byte >> 4];
    destination[2] = kHex[byte & 0x0F];
    destination[3] = '\0';
}

std::string MailPart::encodeBase64(std::string_view bytes)
{
    // Room for 4 characters per started 3-byte group plus the NUL; 10 bytes take 4 * 4 + 1 = 17.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    std::size_t length = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char *>(encoded.data()), encoded.size(), &length,
                          reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    encoded.resize(length);
    std::string out;
    out.reserve(length + length / kBase64Line * 2);
    // The text is cut into chunks of 75 characters, with a CR LF only between chunks and none
    // after the last, so 150 characters get one break.
    for (std::size_t i = 0; i < length; i += kBase64Line) {
        out.append(encoded, i, kBase64Line);
        // The padding of the last group counts for nothing.
        if (i + kBase64Line < length && encoded[i + kBase64Line] != '=')
            out += "\r\n";
    }
    return out;
}

int MailPart::generateEml()
{
    return guarded(
        [&] {
            // Without a current decoded content, the encoded body is written back as it stands.
            std::string content = m_encoded;
            if (m_decodedCurrent) {
                std::string_view decoded;
                if (const int status = getDecodedContent(decoded))
                    return status;
                if (mime::equalsNoCase(m_transferEncoding, "quoted-printable")) {
                    content = encodeQuotedPrintable(decoded);
                } else if (mime::equalsNoCase(m_transferEncoding, "base64")) {
                    content = encodeBase64(decoded);
                } else {
                    // Any other transfer encoding, empty included, is replaced by 8bit, and the
                    // decoded bytes go in unencoded.
                    m_transferEncoding = "8bit";
                    content = decoded;
                }
            }
            std::string text = "Content-Type: " + m_contentType;
            // A text/plain part is always declared ISO-8859-1 and then carries no name parameter.
            if (mime::beginsNoCase(m_contentType, "text/plain"))
                text += "; charset=ISO-8859-1";
            else if (!m_name.empty())
                text += "; name=\"" + m_name + "\"";
            text += "\r\nContent-Transfer-Encoding: " + m_transferEncoding + "\r\n";
            if (!m_disposition.empty()) {
                text += "Content-Disposition: " + m_disposition;
                if (!m_fileName.empty())
                    text += "; filename=\"" + m_fileName + "\"";
                text += "\r\n";
            }
            if (!m_contentID.empty())
                text += "Content-ID: " + m_contentID + "\r\n";
            // The empty line ends the header block.
            text += "\r\n" + content;
            // The text is built before unload, since unload wipes the fields it comes from; text
            // is local, so it survives and is parsed again into fresh fields.
            unload();
            return initFromMultiPartContent(text);
        },
        kPartNoMemory);
}

} // namespace zelkit::parser
