#pragma once

#include "callerBuffer.h"
#include "headerBlock.h"
#include "headerLines.h"
#include "listCursor.h"
#include "mailDecoderCodes.h"
#include "mailpart.h"
#include "zelkit_visibility.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit::parser {

// Results of Email.
constexpr int kEmailNoPart = -5;          // nothing to generate
constexpr int kEmailNoContentFile = -101; // the content file cannot be opened
constexpr int kEmailOtherEntry = -102;    // the entry there does not carry the message's identifier
constexpr int kEmailWriteFailed = -105;
constexpr int kEmailFieldTooLong = -106; // a patient field longer than its limit
constexpr int kEmailNoText = -107;      // an empty text to parse, or a date that cannot be read
constexpr int kEmailNoBoundary = -108;  // a multipart Content-Type without a boundary value
constexpr int kEmailNoMemory = -109;
constexpr int kEmailNoBuffer = -111;    // no destination buffer, or a record shorter than its type
constexpr int kEmailNoSuchEntry = -112; // header or part index out of range
constexpr int kEmailNoBasicHeader = -113; // no basic header to copy, or no buffer for it

// The buffer that the text form of a message's date needs, NUL included.
constexpr std::size_t kEmailDateTextSize = 32;

// Serialises what several messages share, when the caller gives one.
class ZelMutex
{
public:
    virtual ~ZelMutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Holds a message's mutex, when it has one, for the life of the object.
class ZelMutexHold
{
public:
    explicit ZelMutexHold(ZelMutex *mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~ZelMutexHold()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    ZelMutexHold(const ZelMutexHold &) = delete;
    ZelMutexHold &operator=(const ZelMutexHold &) = delete;

private:
    ZelMutex *m_mutex;
};

class Email;

// Decryption and encryption of a message, when the caller gives them.
class EmailCryptUtils
{
public:
    virtual ~EmailCryptUtils() = default;
    virtual void setEmail(Email &email) = 0;
    // The message's type code, 0 for none.
    virtual void getTypeEmail(int16_t &type) = 0;
    // 0 when the message has been decrypted.
    virtual int isDecrypted() = 0;
    virtual int crypt(int16_t type) = 0;
};

// HPRIM states of a message's first part.
enum HprimState : int16_t {
    kNotHprim = 0,
    kHprimComplete = 1,       // both end markers
    kHprimWithoutFileEnd = 2, // "****FIN****" without "****FINFICHIER****"
    kHprimFromNetwork = 3,    // no marker, but the Reply-To is an address of the secure network
};

// One mail message: its raw text, its main header fields, its header lines and the flat list of its leaf parts
// (nested multiparts flattened, one entry for each multipart/alternative group). The list holds at most 10,000
// parts and flattens 32 levels: a nested multipart deeper down, or one without a delimiter that opens a part, and
// the parts beyond the count (from the last one counted to the end of its level) are each one attachment, kept
// whole and named "suite.txt" when they carry no name.
class ZELKIT_API Email
{
public:
    Email();
    explicit Email(ZelMutex *mutex);

    // Back to an empty message that needs parsing; the mail number, names, hooks and type stay.
    void clearObj();
    // Drops the parts and header lines; the next accessor parses again.
    void unload();
    // Stores the message when it changed (its error is returned, and nothing is dropped), then drops its texts too:
    // the next accessor reads it back from its content file.
    int unloadAll();

    // Clears the message, keeps a copy of text, parses it and completes an HPRIM first part (uncrypt). 0 or the
    // parse error.
    int initFromEml(std::string_view text);
    int initFromEmlNoUncrypt(std::string_view text);
    // An encrypted message is read by initFromEml, whose crypt hook decrypts it; this entry does nothing and gives 0.
    int initFromCryptEml(std::string_view text);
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
    // Parses first when the message needs it; empty when it cannot be loaded or parsed.
    const std::string &getReplyTo();

    // The fields copied into a caller's buffer of their length plus one byte; -111 without a buffer.
    int getEmailFrom(char *destination) const { return copyToCaller(m_from, destination, kEmailNoBuffer); }
    int getEmailTo(char *destination) const { return copyToCaller(m_to, destination, kEmailNoBuffer); }
    int getEmailCC(char *destination) const { return copyToCaller(m_cc, destination, kEmailNoBuffer); }
    int getEmailBCC(char *destination) const { return copyToCaller(m_bcc, destination, kEmailNoBuffer); }
    int getSubject(char *destination) const { return copyToCaller(m_subject, destination, kEmailNoBuffer); }
    // The load or parse error when the message cannot be read.
    int getReplyTo(char *destination);
    std::size_t getEmailFromLenght() const { return m_from.size(); }
    std::size_t getEmailToLenght() const { return m_to.size(); }
    std::size_t getEmailCCSize() const { return m_cc.size(); }
    std::size_t getEmailBCCSize() const { return m_bcc.size(); }
    std::size_t getSubjectLenght() const { return m_subject.size(); }
    std::size_t getReplyToLenght() { return getReplyTo().size(); }

    // A Date value; -107 when it cannot be read (the date is then unchanged).
    int setDateEmail(std::string_view value);
    int32_t getDateEmail() const { return m_date; }
    // The date as local time with its offset, as a Date header writes it ("Tue, 03 Mar 2009 14:05:06 +0100"); the
    // buffer form needs kEmailDateTextSize bytes (-111 without a buffer).
    std::string getDateEmailText() const;
    int getDateEmail(char *destination) const;

    // Loading and parsing on demand: a message that cannot be read counts no header line, part or attachment
    // (getLastError() tells why), and the accessors below return that error rather than read it as empty. Of
    // the parts, the failure is -112, as for a part that does not exist.
    int addHeader(std::string_view line);
    std::size_t getNumberOfHeader();
    int getHeaderAt(std::size_t index, std::string_view &line);
    // A cursor over the header lines: the first, the one after the cursor, the last; -112 and no line past the
    // last one or in an empty list.
    int getFirstHeader(std::string_view &line);
    int getNextHeader(std::string_view &line);
    int getLastHeader(std::string_view &line);

    std::size_t getNumberOfPart();
    // The part itself (the message owns it), or nothing and -112.
    int getMailPartAt(std::size_t index, MailPart *&part);
    // A cursor over the parts, as getMailPartAt: the first; the one after the cursor (the first right after a
    // parse); the last.
    int getFirstPart(MailPart *&part);
    int getNextPart(MailPart *&part);
    int getLastPart(MailPart *&part);
    // The same parts as deep copies that the caller owns; nothing when there is no such part.
    std::unique_ptr<MailPart> getCopyMailPartAt(std::size_t index);
    std::unique_ptr<MailPart> getCopyFirstPart();
    std::unique_ptr<MailPart> getCopyNextPart();
    std::unique_ptr<MailPart> getCopyLastPart();
    void addMailPart(const MailPart &part);
    int removeMailPart(std::size_t index);
    int removeMailPart(const MailPart *part);
    std::size_t getNumberOfPj();

    const std::string &getMailContent() const { return m_raw; }
    // The raw message, read back from the content file when it is not in memory, or the load error; its length
    // is 0 when it cannot be read.
    int getMailContent(char *destination);
    std::size_t getMailContentLenght();
    void setEncodedContent(std::string_view bytes) { m_encoded = bytes; }
    const std::string &getEncodedContent() const { return m_encoded; }
    int getEncodedContent(char *destination) const { return copyToCaller(m_encoded, destination, kEmailNoBuffer); }
    std::size_t getEncodedContentLenght() const { return m_encoded.size(); }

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

    // The crypt hook: when a raw message is held, uncrypt runs at once.
    int setEmailCryptUtils(EmailCryptUtils *hook);
    // Gives the hook its chance to decrypt, then reads the first part as an HPRIM text: its state, its patient
    // fields, and the end markers it lacks. 0, or the first part's decoding error.
    int uncrypt();
    // The hook's encryption of the message as type; 0 without a hook or parts.
    int crypt(int16_t type);
    bool isDecrypted() const { return m_decrypted; }

    // The state of an HPRIM text: by its end markers, else by the message's Reply-To.
    HprimState checkIfHPRIM(std::string_view text);
    // Reads the patient fields from the first 12 CR LF lines of text.
    int parseHPRIM(std::string_view text);
    int16_t getEnteteHprim() const { return m_hprimState; }
    void setEnteteHprim(int16_t state);

    // Patient fields: a value longer than the field's limit leaves it empty and gives -106.
    int setNomPatient(std::string_view value);
    int setPrenomPatient(std::string_view value);
    int setDateExam(std::string_view value) { return setPatientField(m_dateExam, value, 10); }
    int setCp(std::string_view value) { return setPatientField(m_cp, value, 5); }
    int setVille(std::string_view value) { return setPatientField(m_ville, value, 249); }
    int setIDLigne11(std::string_view value) { return setPatientField(m_ligne11, value, 244); }
    int setIDLigne12(std::string_view value) { return setPatientField(m_ligne12, value, 244); }
    int setDateNaissancePatient(std::string_view value) { return setPatientField(m_dateNaissance, value, 10); }
    const std::string &getNomPatient() const { return m_nom; }
    const std::string &getPrenomPatient() const { return m_prenom; }
    const std::string &getDateExam() const { return m_dateExam; }
    const std::string &getCp() const { return m_cp; }
    const std::string &getVille() const { return m_ville; }
    const std::string &getIDLigne11() const { return m_ligne11; }
    const std::string &getIDLigne12() const { return m_ligne12; }
    const std::string &getDateNaissancePatient() const { return m_dateNaissance; }
    // The patient fields copied into a caller's buffer of the field's width; -111 without a buffer.
    int getNomPatient(char *destination) const { return copyToCaller(m_nom, destination, kEmailNoBuffer); }
    int getPrenomPatient(char *destination) const { return copyToCaller(m_prenom, destination, kEmailNoBuffer); }
    int getDateExam(char *destination) const { return copyToCaller(m_dateExam, destination, kEmailNoBuffer); }
    int getCp(char *destination) const { return copyToCaller(m_cp, destination, kEmailNoBuffer); }
    int getVille(char *destination) const { return copyToCaller(m_ville, destination, kEmailNoBuffer); }
    int getIDLigne11(char *destination) const { return copyToCaller(m_ligne11, destination, kEmailNoBuffer); }
    int getIDLigne12(char *destination) const { return copyToCaller(m_ligne12, destination, kEmailNoBuffer); }
    int getDateNaissancePatient(char *destination) const
    {
        return copyToCaller(m_dateNaissance, destination, kEmailNoBuffer);
    }
    // An empty text keeps the previous one; a text is kept up to 4095 characters.
    void setMessageAccuse(std::string_view text);
    const std::string &getMessageAccuse() const { return m_messageAccuse; }
    int getMessageAccuse(char *destination) const { return copyToCaller(m_messageAccuse, destination, kEmailNoBuffer); }
    // Unlike the other lengths, the NUL is counted.
    std::size_t getMessageAccuseLenght() const { return m_messageAccuse.size() + 1; }

    // The content file that the messages of one mailbox share: work folder + stem + index + ".abx".
    void setWorkFolder(std::string_view folder) { m_workFolder = folder; }
    int setNomFichier(std::string_view stem);
    int setNomBal(std::string_view name);
    const std::string &getNomFichier() const { return m_nomFichier; }
    int getNomFichier(char *destination) const { return copyToCaller(m_nomFichier, destination, kEmailNoBuffer); }
    std::size_t getNomFichierLenght() const { return m_nomFichier.size(); }
    int generateContentFileName();
    const std::string &getContentFileName() const { return m_contentFileName; }
    int getContentFileName(char *destination) const
    {
        return copyToCaller(m_contentFileName, destination, kEmailNoBuffer);
    }
    std::string getContentFileCompletePath() const { return m_workFolder + m_contentFileName; }
    int32_t getPosDebut() const { return m_posDebut; }
    int32_t getPosFin() const { return m_posFin; }
    void setPosDebut(int32_t position) { m_posDebut = position; m_changed = true; }
    void setPosFin(int32_t position) { m_posFin = position; m_changed = true; }
    // Reckoned in 64 bits: the places of a damaged record may be anything.
    int32_t getMailSize() const { return static_cast<int32_t>(static_cast<int64_t>(m_posFin) - m_posDebut); }
    // The identifier of the message's entry, made when it has none.
    const std::string &getIDUnique();
    int getIDUnique(char *destination) { return copyToCaller(getIDUnique(), destination, kEmailNoBuffer); }
    int setIDUnique(std::string_view identifier) { return setPatientField(m_idUnique, identifier, 255); }

    // Appends the raw message to the content file when it changed, then erases its old entry when the file still
    // holds it whole (places that run past the file's end, lack the entry's marker, or lie over less or more than
    // one entry are left alone); when another identifier stands at the old place (-102), or that entry cannot be
    // erased, the new one is taken back and the error returned, the message still to be saved.
    int save();
    // Reads the raw message back from its entry and parses it.
    int loadContent();
    // Zeroes the entry between start and end when it is the message's one entry whole: its marker just before
    // start, an identifier field holding its identifier and nothing else, no other entry's marker from start on,
    // and the next one or the end of the file at end; else -102 and nothing written (-101 without a content file).
    int cleanOldContent(int32_t start, int32_t end);
    int erase() { return cleanOldContent(m_posDebut, m_posFin); }

    // Table-of-contents records of types 1, 2 and 3 (other types have none): the main fields, the patient fields
    // and the entry's place, at fixed offsets in host byte order.
    static std::size_t getTocSize(int type);
    int getTocContent(std::string &record, int type);
    int initFromToc(std::string_view record, std::string_view mailbox, std::string_view stem, int type);

    // Writes the message back as MIME text from its fields and parts (one part as it is, several as a
    // multipart/mixed body with a fresh boundary) and parses that text again. 0, -5 without parts, -109.
    int generateEml();
    // When changed: generateEml, then save. The last error.
    int saveParsedEmail();
    // A multipart body of parts, each regenerated first (MailPart::generateEml): "--" boundary, CR LF, a part's
    // header lines, CR LF and its content, CR LF, for each part, then the closing delimiter without a line end; a
    // part that heads an alternative group becomes a nested multipart/alternative body of itself and its views,
    // unless the list is that group (alternative). header is the Content-Type line of the body, CR LF included.
    // 0 or -109.
    static int getMultiPartFromPartList(const std::vector<MailPart *> &parts, bool alternative, std::string &body,
                                        std::string &header);
    // "mpart_" followed by the local date and time and a random number, none of texts holding it. 0 or -109.
    static int generateUniqueBoundary(const std::vector<std::string> &texts, std::string &boundary);
    const std::string &getBasicHeader() const { return m_basicHeader; }
    // -113 when no header was generated, or without a buffer.
    int getBasicHeader(char *destination) const
    {
        return m_basicHeader.empty() ? kEmailNoBasicHeader
                                     : copyToCaller(m_basicHeader, destination, kEmailNoBasicHeader);
    }
    std::size_t getBasicHeaderLenght() const { return m_basicHeader.size(); }
    const std::string &getOtherHeader() const { return m_otherHeader; }
    int getOtherHeader(char *destination) const { return copyToCaller(m_otherHeader, destination, kEmailNoBuffer); }
    std::size_t getOtherHeaderLenght() const { return m_otherHeader.size(); }
    void setOtherHeader(std::string_view text) { m_otherHeader = text; }

    // Text helpers offered with the class. The text without its leading and trailing blanks and TABs.
    static std::string myTrim(std::string_view text);
    // Comparisons that ignore the case of ASCII letters (both texts upper-cased, then compared bytewise), below,
    // at or above 0 as strcmp; myStrncasecmp looks at the first n bytes of each at most, a NUL ending a text. A
    // null text reads as the empty one.
    static int myStrcasecmp(const char *a, const char *b);
    static int myStrncasecmp(const char *a, const char *b, std::size_t n);
    // Where pattern first stands in text, ignoring the case of ASCII letters; nullptr when it does not.
    static const char *myStrcasestr(const char *text, const char *pattern);
    // Frees a block that was allocated with malloc (as the library's C functions hand them out) and clears the
    // reference; nothing for nullptr. disposePtr does the same.
    static void myFree(char *&block);
    static void disposePtr(char *&block) { myFree(block); }
    // The CRC-32 of ISO 3309 (reflected polynomial 0xEDB88320, all ones first, complemented at the end): 0 for
    // no bytes. Its table of 256 entries, built when first asked.
    static uint32_t chksum_crc32(const void *bytes, std::size_t length);
    static const uint32_t *chksum_crc32gentab();

    // The decoders of the header fields, offered with the class. The encoded words (RFC 2047) of a header value
    // decoded in place and brought to ISO-8859-1; -1 when a word has no end, -9 when memory fails: the value is
    // then as it came.
    static int decodeMailHeader(std::string &value);
    // The text of one encoded word by its letter (B or b Base64, Q or q the Q encoding) and its charset into
    // decoded; -1 for another letter and -9 when memory fails, decoded then empty.
    static int convertMailHeader(std::string_view charset, char letter, std::string_view encoded,
                                 std::string &decoded);
    // Quoted-printable as header words write it, every "_" a blank: always 0 (no bytes when memory fails).
    static int decodeQuotedPrintable(std::string_view text, std::string &bytes);
    // Base64 up to the first "=", bytes outside the alphabet skipped; -202 for a null text (a string_view without
    // data) or when memory fails.
    static int decodeBase64(std::string_view text, std::string &bytes);

private:
    int setPatientField(std::string &field, std::string_view value, std::size_t limit);
    void clearPatientFields();
    void setField(std::string &field, std::string_view value);
    int ensureLoaded();
    int ensureParsed();
    // Appends the raw message as a new entry of the content file at path (the caller holds the mutex); the
    // positions then name it, and sizeBefore is the file's length before it.
    int appendEntry(const std::string &path, const std::string &identifier, long &sizeBefore);
    int applyHeaders(const std::vector<HeaderField> &fields, std::string &boundary);
    int cutParts(std::string_view body, const std::string &boundary);

    static std::atomic<int32_t> numberOfMail;
    // The index in the name of the content file, shared by all messages.
    static std::atomic<int16_t> indexFichierContent;

    int32_t m_mailNumber;
    std::string m_from, m_to, m_cc, m_bcc, m_subject, m_replyTo;
    std::string m_raw;
    std::string m_encoded;
    ZelMutex *m_mutex = nullptr;
    EmailCryptUtils *m_cryptUtils = nullptr;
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
    int16_t m_hprimState = kNotHprim;
    std::string m_nom, m_prenom, m_dateExam, m_cp, m_ville, m_ligne11, m_ligne12, m_dateNaissance;
    std::string m_messageAccuse;
    std::string m_idUnique;
    std::string m_basicHeader, m_otherHeader;
    std::string m_nomBal, m_nomFichier, m_contentFileName;
    std::string m_workFolder = "./";
    int32_t m_posDebut = 0;
    int32_t m_posFin = 0;
    // Carried between records of type 3 only.
    char m_signatureData[25] = {};
    bool m_decrypted = false;
    bool m_changed = false;
    bool m_loaded = false;
    bool m_multipart = false;
    bool m_needsParse = true;
    std::vector<MailPart> m_parts;
    ListCursor m_partCursor; // before the first part after a parse
    HeaderLines m_headerLines { kEmailNoSuchEntry };
};

} // namespace zelkit::parser
