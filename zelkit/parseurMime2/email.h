#pragma once

#include "headerBlock.h"
#include "mailpart.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit::parser {

// Results of Email.
constexpr int kEmailNoText = -107;      // an empty text to parse, or a date that cannot be read
constexpr int kEmailNoBoundary = -108;  // a multipart Content-Type without a boundary value
constexpr int kEmailNoMemory = -109;
constexpr int kEmailNoSuchEntry = -112; // header or part index out of range

// Serialises what several messages share, when the caller gives one.
class ZelMutex
{
public:
    virtual ~ZelMutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// One mail message: its raw text, its main header fields, its header lines and the flat list of its leaf parts
// (nested multiparts flattened, one entry for each multipart/alternative group).
class Email
{
public:
    Email();
    explicit Email(ZelMutex *mutex);

    // Back to an empty message that needs parsing; the mail number, names, hooks and type stay.
    void clearObj();
    // Drops the parts and header lines; the next accessor parses again.
    void unload();

    // Clears the message, keeps a copy of text and parses it. 0 or the parse error.
    int initFromEml(std::string_view text);
    int initFromEmlNoUncrypt(std::string_view text);
    int setMailContent(std::string_view text);
    // Parses text into the header fields and the part list (it does not keep text).
    int parseEmail(std::string_view text);

    void setEmailFrom(std::string_view value) { setField(m_from, value); }
    void setEmailTo(std::string_view value) { setField(m_to, value); }
    void setEmailCC(std::string_view value) { setField(m_cc, value); }
    void setEmailBCC(std::string_view value) { setField(m_bcc, value); }
    void setSubject(std::string_view value) { setField(m_subject, value); }
    void setReplyTo(std::string_view value) { setField(m_replyTo, value); }
    const std::string &getEmailFrom() const { return m_from; }
    const std::string &getEmailTo() const { return m_to; }
    const std::string &getEmailCC() const { return m_cc; }
    const std::string &getEmailBCC() const { return m_bcc; }
    const std::string &getSubject() const { return m_subject; }
    // Parses first when the message needs it.
    const std::string &getReplyTo();

    // A Date value; -107 when it cannot be read (the date is then unchanged).
    int setDateEmail(std::string_view value);
    int32_t getDateEmail() const { return m_date; }
    // The date as local time with its offset, as a Date header writes it.
    std::string getDateEmailText() const;

    int addHeader(std::string_view line);
    std::size_t getNumberOfHeader();
    int getHeaderAt(std::size_t index, std::string_view &line);

    std::size_t getNumberOfPart();
    // The part itself (the message owns it), or nothing and -112.
    int getMailPartAt(std::size_t index, MailPart *&part);
    void addMailPart(const MailPart &part);
    void removeMailPart(std::size_t index);
    void removeMailPart(const MailPart *part);
    std::size_t getNumberOfPj();

    const std::string &getMailContent() const { return m_raw; }
    void setEncodedContent(std::string_view bytes) { m_encoded = bytes; }
    const std::string &getEncodedContent() const { return m_encoded; }

    int16_t getTypeEmail() const { return m_type; }
    void setTypeEmail(int16_t type) { m_type = type; }
    int32_t getEmailStatus() const { return m_status; }
    void setEmailStatus(int32_t status) { m_status = status; }
    int32_t getMboxIndex() const { return m_mboxIndex; }
    void setMboxIndex(int32_t index) { m_mboxIndex = index; }
    int16_t getEtatSignatureZelvaron() const { return m_signatureState; }
    void setEtatSignatureZelvaron(int16_t state) { m_signatureState = state; }
    bool isSaveNeeded() const { return m_changed; }
    void setAsChanged(bool changed) { m_changed = changed; }
    int32_t getMailNumber() const { return m_mailNumber; }
    int getLastError() const { return m_lastError; }
    void setZelMutex(ZelMutex *mutex);

private:
    void setField(std::string &field, std::string_view value);
    int ensureParsed();
    int applyHeaders(const std::vector<HeaderField> &fields, std::string &boundary);
    int cutParts(std::string_view body, const std::string &boundary);

    static std::atomic<int32_t> numberOfMail;

    int32_t m_mailNumber;
    std::string m_from, m_to, m_cc, m_bcc, m_subject, m_replyTo;
    std::string m_raw;
    std::string m_encoded;
    ZelMutex *m_mutex = nullptr;
    int32_t m_date = 0;
    int16_t m_type = 0;
    int16_t m_signatureState = -1;
    int32_t m_status = 0;
    int32_t m_mboxIndex = 0;
    std::size_t m_numberOfPj = 0;
    int m_lastError = 0;
    std::string m_contentType;
    std::string m_contentDisposition;
    std::string m_transferEncoding;
    bool m_changed = false;
    bool m_loaded = false;
    bool m_multipart = false;
    bool m_needsParse = true;
    std::vector<MailPart> m_parts;
    std::vector<std::string> m_headers;
};

} // namespace zelkit::parser
