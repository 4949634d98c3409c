#pragma once

#include "callerBuffer.h"
#include "headerLines.h"
#include "listCursor.h"
#include "mailDecoderCodes.h"
#include "zelkit_visibility.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit::parser {

// Results of MailPart.
constexpr int kPartNoMemory = -201;
constexpr int kPartNoBuffer = -202;
constexpr int kPartNothing = -203; // no content to decode, or no such header line
constexpr int kCharsetNoMemory = -9;

// One MIME part of a parsed message: its raw text, its header lines, the values of its four MIME headers with
// their parameters, its body as transferred and as decoded. The first part of a multipart/alternative group owns
// the other alternatives of the group as its views.
class ZELKIT_API MailPart
{
public:
    // The raw text is text, parsed at once. 0 or -201.
    int initFromMultiPartContent(std::string_view text);
    // The body of a single-part message, whose MIME headers are the message's: the fields are set from the
    // three values, and the part has no header lines of its own.
    int initFromSinglePartContent(std::string_view text, std::string_view contentType,
                                  std::string_view transferEncoding, std::string_view disposition);
    // Reads text into header lines, MIME fields and encoded content.
    int parseContent(std::string_view text);
    // Back to the initial state, alternative views kept.
    void unload();
    // Rebuilds the raw text from the fields and the decoded content (encoded again by the transfer encoding;
    // any encoding but quoted-printable and Base64 becomes 8bit) and parses it again. 0 or -201.
    int generateEml();
    // Quoted-printable in lines of at most 76 characters, soft line breaks included; CR LF stays a line end.
    static std::string encodeQuotedPrintable(std::string_view bytes);
    // Base64 with a CR LF after every 75th character.
    static std::string encodeBase64(std::string_view bytes);
    // The body decoders, the message's own (Email says what each gives) but that "_" stays itself in
    // quoted-printable: a body holds no header words.
    static int decodeQuotedPrintable(std::string_view text, std::string &bytes);
    static int decodeBase64(std::string_view text, std::string &bytes);

    // Values as their headers give them; an empty value changes nothing.
    int setContentType(std::string_view value);
    int setContentDisposition(std::string_view value);
    int setContentID(std::string_view value);
    int setContentEncoding(std::string_view value);
    int setFileName(std::string_view value);
    int setCharset(std::string_view value);
    void setEncodedContent(std::string_view bytes);
    // Makes bytes the decoded content; a non-empty one counts as decoded.
    void setDecodedContent(std::string_view bytes);

    const std::string &getPartContent() const { return m_raw; }
    const std::string &getEncodedContent() const { return m_encoded; }
    const std::string &getContentType() const { return m_contentType; }
    const std::string &getTransferEncoding() const { return m_transferEncoding; }
    const std::string &getContentDisposition() const { return m_disposition; }
    // The whole values last given to setContentType and setContentDisposition, parameters included.
    const std::string &getContentTypeValue() const { return m_contentTypeValue; }
    const std::string &getContentDispositionValue() const { return m_dispositionValue; }
    const std::string &getFileName() const { return m_fileName; }
    const std::string &getPjName() const { return m_name; }
    const std::string &getCharset() const { return m_charset; }
    const std::string &getBoundary() const { return m_boundary; }
    const std::string &getContentID() const { return m_contentID; }

    // The same texts copied into a caller's buffer of their length plus one byte; -202 without a buffer.
    int getPartContent(char *destination) const { return copyToCaller(m_raw, destination, kPartNoBuffer); }
    int getEncodedContent(char *destination) const { return copyToCaller(m_encoded, destination, kPartNoBuffer); }
    int getContentType(char *destination) const { return copyToCaller(m_contentType, destination, kPartNoBuffer); }
    int getTransferEncoding(char *destination) const
    {
        return copyToCaller(m_transferEncoding, destination, kPartNoBuffer);
    }
    int getContentDisposition(char *destination) const
    {
        return copyToCaller(m_disposition, destination, kPartNoBuffer);
    }
    int getFileName(char *destination) const { return copyToCaller(m_fileName, destination, kPartNoBuffer); }
    int getPjName(char *destination) const { return copyToCaller(m_name, destination, kPartNoBuffer); }
    int getCharset(char *destination) const { return copyToCaller(m_charset, destination, kPartNoBuffer); }
    int getBoundary(char *destination) const { return copyToCaller(m_boundary, destination, kPartNoBuffer); }
    int getContentID(char *destination) const { return copyToCaller(m_contentID, destination, kPartNoBuffer); }
    std::size_t getPartContentLenght() const { return m_raw.size(); }
    std::size_t getEncodedContentLenght() const { return m_encoded.size(); }
    std::size_t getContentTypeLenght() const { return m_contentType.size(); }
    std::size_t getTransferEncodingLenght() const { return m_transferEncoding.size(); }
    std::size_t getContentDispositionLenght() const { return m_disposition.size(); }
    std::size_t getFileNameLenght() const { return m_fileName.size(); }
    std::size_t getPjNameLenght() const { return m_name.size(); }
    std::size_t getCharsetLenght() const { return m_charset.size(); }
    std::size_t getBoundaryLenght() const { return m_boundary.size(); }
    std::size_t getContentIDLenght() const { return m_contentID.size(); }

    // The body decoded from its transfer encoding, a text/plain body in UTF-8 or ISO-8859-2 then converted to
    // ISO-8859-1 (its charset then reads "ISO8859-1"). -203 when the part never had a content, -9 when memory
    // fails in the conversion. content stays valid until the part changes.
    int getDecodedContent(std::string_view &content);
    int getDecodedContentLenght(std::size_t &length);
    // The decoded content into a buffer of the decoded length plus one byte: -202 without a buffer, else as above.
    int getDecodedContent(char *destination);

    // Header lines; each parses the raw text first when it has not been read.
    int addHeader(std::string_view line);
    std::size_t getNumberOfHeader();
    int getHeaderAt(std::size_t index, std::string_view &line);
    // A cursor over the header lines: the first, the one after the cursor, the last; -203 and no line past the
    // last one or in an empty list.
    int getFirstHeader(std::string_view &line);
    int getNextHeader(std::string_view &line);
    int getLastHeader(std::string_view &line);
    // Every header line followed by CR LF; its length, and the copy into a buffer of that length plus one (-202).
    std::string getAllHeader();
    std::size_t getAllHeaderLenght();
    int getAllHeader(char *destination);

    // Alternative views: only a part that heads an alternative group hands them out.
    void addAlternativeView(MailPart view);
    void asAlternativeView(bool heads) { m_headsAlternatives = heads; }
    bool headsAlternativeGroup() const { return m_headsAlternatives; }
    std::size_t getNumberOfAlternativeView() const { return m_views.size(); }
    MailPart *getAlternativeViewAt(std::size_t index);
    // A cursor over the views; no view when the part heads no group or past the last one.
    MailPart *getFirstAlternativeView();
    MailPart *getNextAlternativeView();
    MailPart *getLastAlternativeView();

    // "=" and the byte in two upper-case hexadecimal digits, with a NUL: four bytes at destination.
    static void convertCharToHexaString(unsigned char byte, char *destination);

    // The message's text helpers, offered with the part as well (Email says what each does).
    static std::string myTrim(std::string_view text);
    static int myStrcasecmp(const char *a, const char *b);
    static int myStrncasecmp(const char *a, const char *b, std::size_t n);
    static const char *myStrcasestr(const char *text, const char *pattern);
    static void myFree(char *&block);
    static void disposePtr(char *&block) { myFree(block); }

private:
    void parseIfNeeded();
    int makeDecodedCurrent();

    std::string m_raw;
    std::string m_decoded;
    std::string m_encoded;
    bool m_hasEncoded = false;
    std::string m_contentType;
    std::string m_contentTypeValue;
    bool m_decodedCurrent = false;
    bool m_needsParse = true;
    std::string m_transferEncoding;
    std::string m_disposition;
    std::string m_dispositionValue;
    std::string m_fileName;
    std::string m_name;
    std::string m_charset;
    std::string m_boundary;
    std::string m_contentID;
    HeaderLines m_headerLines { kPartNothing };
    bool m_headsAlternatives = false;
    std::vector<MailPart> m_views;
    ListCursor m_viewCursor;
};

} // namespace zelkit::parser
