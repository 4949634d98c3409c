// The HPRIM patient fields of a parsed message: recognising a medical result text in its first part, completing
// its end markers and reading its patient header.
#include "email.h"

#include "mimeText.h"
#include "network_domains.h"
#include "status.h"

namespace zelkit::parser {

namespace {

// The leading newline means a marker is found only at the start of a line. Either spelling of the
// file-end marker is accepted.
constexpr std::string_view kEndMarker = "\n****FIN****";
constexpr std::string_view kFileEndMarkers[] = { "\n****FINFICHIER****", "\n****FIN FICHIER****" };
// The patient header is the first twelve lines of the text.
constexpr std::size_t kHeaderLines = 12;
// A line this long means the text is no patient header.
constexpr std::size_t kLongestLine = 254;
// Lines are read while at least this many bytes follow their CR.
constexpr std::size_t kTailBytes = 10;
constexpr std::size_t kNameLimit = 255;
constexpr std::size_t kAccuseLimit = 4095;

// A result text is text: a part without a type is plain text, any other type than text/... is a document
// (a PDF, a picture) whose bytes the end markers would corrupt.
bool isTextPart(const MailPart &part)
{
    const std::string &type = part.getContentType();
    // An empty or all-blank type counts as text. Otherwise the type must begin with text/,
    // compared without case.
    return type.find_first_not_of(" \t") == std::string::npos || mime::beginsNoCase(type, "text/");
}

std::string_view withoutTrailingBlanks(std::string_view text)
{
    // Only spaces are trimmed, not tabs. A value of spaces alone becomes empty.
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

} // namespace

int Email::setEmailCryptUtils(EmailCryptUtils *hook)
{
    m_cryptUtils = hook;
    // The hook is stored in every case. Decryption runs at once only for a loaded message;
    // otherwise 0 is returned.
    return m_loaded ? uncrypt() : 0;
}

int Email::uncrypt()
{
    if (m_cryptUtils && !m_parts.empty()) {
        // The hook is consulted under the message mutex. A reported type of 0 leaves m_type as it
        // was, and isDecrypted returning 0 marks the message decrypted.
        const ZelMutexHold hold(m_mutex);
        m_cryptUtils->setEmail(*this);
        int16_t type = 0;
        m_cryptUtils->getTypeEmail(type);
        if (type != 0)
            m_type = type;
        if (m_cryptUtils->isDecrypted() == 0)
            m_decrypted = true;
    }
    if (m_parts.empty())
        return 0;
    MailPart &first = m_parts.front();
    if (!isTextPart(first)) {
        m_hprimState = kNotHprim;
        return 0;
    }
    std::string_view text;
    if (const int status = first.getDecodedContent(text))
        return status;
    // A complete text is parsed as it stands, a non-HPRIM text is left alone, and the other two
    // states are completed first.
    m_hprimState = checkIfHPRIM(text);
    if (m_hprimState == kHprimComplete)
        return parseHPRIM(text);
    if (m_hprimState == kNotHprim)
        return 0;
    return guarded(
        [&] {
            // Each marker must begin a line to be found again.
            std::string completed(text);
            // A text ending in "abc" gets CRLF first. The network state then adds ****FIN**** and
            // both states add ****FINFICHIER****, each followed by CRLF.
            if (!completed.empty() && completed.back() != '\n' && completed.back() != '\r')
                completed += "\r\n";
            if (m_hprimState == kHprimFromNetwork)
                completed += "****FIN****\r\n";
            completed += "****FINFICHIER****\r\n";
            // The completed text is parsed before it replaces the part's content. The parse status
            // is returned even though the content has already changed.
            const int status = parseHPRIM(completed);
            first.setDecodedContent(completed);
            return status;
        },
        kEmailNoMemory);
}

int Email::crypt(int16_t type)
{
    // Without a hook or without parts, 0 is returned and m_type stays unchanged.
    if (!m_cryptUtils || m_parts.empty())
        return 0;
    m_type = type;
    m_cryptUtils->setEmail(*this);
    return m_cryptUtils->crypt(type);
}

HprimState Email::checkIfHPRIM(std::string_view text)
{
    // When the end marker is present, either file-end marker makes the text complete. Without it,
    // a reply-to in the network domain alone marks the text as HPRIM.
    if (mime::LongPosFrom(kEndMarker, text) != mime::npos) {
        for (const std::string_view marker : kFileEndMarkers)
            if (mime::LongPosFrom(marker, text) != mime::npos)
                return kHprimComplete;
        return kHprimWithoutFileEnd;
    }
    return mime::LongPosFrom(kNetworkMailDomain, getReplyTo()) != mime::npos ? kHprimFromNetwork : kNotHprim;
}

int Email::parseHPRIM(std::string_view text)
{
    size_t start = 0;
    for (size_t number = 1; number <= kHeaderLines; ++number) {
        const size_t cr = text.find("\r\n", start);
        // Lines must end in CRLF. In a 100-byte text, a CR at 92 leaves 8 bytes, fewer than 10, so
        // reading stops and the fields read so far are kept.
        if (cr == std::string_view::npos || text.size() - cr < kTailBytes)
            return 0;
        const std::string_view line = text.substr(start, cr - start);
        start = cr + 2;
        // One over-long line discards the whole header: the state becomes not HPRIM and every
        // patient field read so far is cleared.
        if (line.size() > kLongestLine) {
            m_hprimState = kNotHprim;
            clearPatientFields();
            return 0;
        }
        int status = 0;
        switch (number) {
        case 2:
            status = setNomPatient(line);
            break;
        case 3:
            status = setPrenomPatient(line);
            break;
        case 6:
            // For "75001 PARIS", the first five characters become the postcode and the text from
            // index 6 the city. Lines shorter than 8 characters are skipped.
            if (line.size() >= 8) {
                status = setCp(line.substr(0, 5));
                if (status == 0)
                    status = setVille(line.substr(6));
            }
            break;
        case 7:
            if (line.size() >= 8 && line.size() <= 10)
                setDateNaissancePatient(line);
            break;
        case 10:
            setDateExam(line); // an exam date that does not fit stays empty
            break;
        case 11:
        case 12:
            // The first 11 characters are skipped, so at least 13 are needed.
            if (line.size() >= 13)
                status = number == 11 ? setIDLigne11(line.substr(11)) : setIDLigne12(line.substr(11));
            break;
        default:
            break;
        }
        // The first setter that fails stops the loop, and its status is also stored in
        // m_lastError.
        if (status != 0)
            return m_lastError = status;
    }
    return 0;
}

void Email::setEnteteHprim(int16_t state)
{
    m_hprimState = state;
    m_changed = true;
}

int Email::setPatientField(std::string &field, std::string_view value, std::size_t limit)
{
    // The field is cleared before the length check. A value that is too long therefore leaves it
    // empty, and m_changed is not set.
    field.clear();
    if (value.size() > limit)
        return kEmailFieldTooLong;
    field = value;
    m_changed = true;
    return 0;
}

int Email::setNomPatient(std::string_view value)
{
    return setPatientField(m_nom, withoutTrailingBlanks(value), kNameLimit);
}

int Email::setPrenomPatient(std::string_view value)
{
    return setPatientField(m_prenom, withoutTrailingBlanks(value), kNameLimit);
}

void Email::setMessageAccuse(std::string_view text)
{
    // An empty text keeps the previous message. A longer text is cut to 4095 bytes.
    if (!text.empty())
        m_messageAccuse = text.substr(0, kAccuseLimit);
}

void Email::clearPatientFields()
{
    for (std::string *field : { &m_nom, &m_prenom, &m_dateExam, &m_cp, &m_ville, &m_ligne11, &m_ligne12 })
        field->clear();
}

} // namespace zelkit::parser
