// Writing a message back as MIME text.
#include "email.h"

#include "status.h"

#include <ctime>
#include <random>

namespace zelkit::parser {

namespace {

struct Multipart {
    std::string header; // the Content-Type line
    std::string body;
};

// "mpart_" with the local date and time and a random number; drawn again while any text holds it.
std::string generateUniqueBoundary(const std::vector<std::string> &texts)
{
    // A new random_device is made on each call, and every draw below takes one value from it.
    std::random_device random;
    while (true) {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // The date fields are joined without padding or separators, and tm_mon counts from 0. The
        // modulo keeps the random part below 2147483648.
        const std::string candidate = "mpart_" + std::to_string(local.tm_mday) + std::to_string(local.tm_mon)
            + std::to_string(local.tm_year + 1900) + std::to_string(local.tm_hour) + std::to_string(local.tm_min)
            + std::to_string(local.tm_sec) + std::to_string(random() % 2147483648u);
        // Every text is scanned for the candidate. A hit loops back for a fresh time and random
        // value, so the returned boundary occurs in none of the texts.
        bool used = false;
        for (const std::string &text : texts)
            used = used || text.find(candidate) != std::string::npos;
        if (!used)
            return candidate;
    }
}

// getMultiPartFromPartList: a part heading an alternative group becomes a nested multipart/alternative body of
// itself and its views, unless the list is that group already.
int getMultiPartFromPartList(std::vector<MailPart *> parts, bool alternative, Multipart &result)
{
    // Each part's full text is collected before the boundary is chosen, because the boundary must
    // not occur inside any of them.
    std::vector<std::string> texts;
    for (MailPart *part : parts) {
        // The part is regenerated first so that its headers and encoded content are current. A
        // nonzero status returns at once and leaves result unset.
        if (const int status = part->generateEml())
            return status;
        // At the top level, an alternative head and its views are wrapped together. The recursive
        // call passes true, so there each part is written as a leaf and groups never nest twice.
        if (part->headsAlternativeGroup() && !alternative) {
            std::vector<MailPart *> group { part };
            for (std::size_t i = 0; i < part->getNumberOfAlternativeView(); ++i)
                group.push_back(part->getAlternativeViewAt(i));
            Multipart nested;
            if (const int status = getMultiPartFromPartList(group, true, nested))
                return status;
            // The nested header already ends in CRLF; the added CRLF is the blank line between
            // that header and its body.
            texts.push_back(nested.header + "\r\n" + nested.body);
        } else {
            texts.push_back(part->getAllHeader() + "\r\n" + part->getEncodedContent());
        }
    }
    const std::string boundary = generateUniqueBoundary(texts);
    // Boundary "mpart_X" gives the line Content-Type: multipart/mixed;boundary="mpart_X" followed
    // by CRLF.
    result.header = std::string("Content-Type: multipart/") + (alternative ? "alternative;" : "mixed;") + "boundary=\""
        + boundary + "\"\r\n";
    result.body.clear();
    // With texts A and B, the body becomes "--b CRLF A CRLF --b CRLF B CRLF --b--", with no CRLF
    // after the closing delimiter.
    for (const std::string &text : texts)
        result.body += "--" + boundary + "\r\n" + text + "\r\n";
    result.body += "--" + boundary + "--";
    return 0;
}

} // namespace

// Wraps the free function in guarded. Body and header are assigned only when every part
// regenerated.
int Email::getMultiPartFromPartList(const std::vector<MailPart *> &parts, bool alternative, std::string &body,
                                    std::string &header)
{
    return guarded(
        [&] {
            Multipart multipart;
            // A part fails to regenerate only for want of memory.
            if (parser::getMultiPartFromPartList(parts, alternative, multipart) != 0)
                return kEmailNoMemory;
            body = std::move(multipart.body);
            header = std::move(multipart.header);
            return 0;
        },
        kEmailNoMemory);
}

int Email::generateUniqueBoundary(const std::vector<std::string> &texts, std::string &boundary)
{
    return guarded([&] { boundary = parser::generateUniqueBoundary(texts); return 0; }, kEmailNoMemory);
}

int Email::generateEml()
{
    return guarded(
        [&] {
            // To, From, Subject and Date are always written, even when their values are empty. Cc,
            // Bcc and Reply-to are written only when set.
            std::string header = "Mime-Version: 1.0\r\nTo: " + m_to + "\r\nFrom: " + m_from + "\r\nSubject: " + m_subject
                + "\r\nDate: " + getDateEmailText() + "\r\n";
            if (!m_cc.empty())
                header += "Cc: " + m_cc + "\r\n";
            if (!m_bcc.empty())
                header += "Bcc: " + m_bcc + "\r\n";
            if (!m_replyTo.empty())
                header += "Reply-to: " + m_replyTo + "\r\n";
            // Types 1 and 2 always get one marker line, chosen by m_decrypted. Types 3 and 4 get
            // one only when decrypted. Other types get none.
            if (m_type == 1 || m_type == 2)
                header += m_decrypted ? "X-ZELVARON-DECRYPTED\r\n" : "X-ZELVARON : 1\r\n";
            else if ((m_type == 3 || m_type == 4) && m_decrypted)
                header += "X-SMIME-DECRYPTED\r\n";
            // The basic header is kept even when kEmailNoPart is returned just below.
            m_basicHeader = header;
            if (m_parts.empty())
                return kEmailNoPart;
            std::string other;
            std::string body;
            // A multipart body is built when there are several parts, or when the single part
            // heads an alternative group. The top level is always multipart/mixed.
            if (m_parts.size() > 1 || m_parts.front().headsAlternativeGroup()) {
                std::vector<MailPart *> parts;
                for (MailPart &part : m_parts)
                    parts.push_back(&part);
                Multipart multipart;
                if (const int status = parser::getMultiPartFromPartList(parts, false, multipart))
                    return status;
                other = std::move(multipart.header);
                body = std::move(multipart.body);
            } else {
                MailPart &part = m_parts.front();
                if (const int status = part.generateEml())
                    return status;
                other = part.getAllHeader();
                body = part.getEncodedContent();
            }
            // The message text is the basic header, then the content header lines, a blank line
            // and the body.
            const std::string text = header + other + "\r\n" + body;
            // Parsing the new text clears the message; what places it in its mailbox stays, so that saving it
            // replaces its stored entry in its own content file.
            const int32_t status = m_status;
            const std::string identifier = getIDUnique();
            const std::string workFolder = m_workFolder;
            const int32_t start = m_posDebut;
            const int32_t end = m_posFin;
            initFromEml(text);
            // These are set after initFromEml so that the reparse cannot overwrite the headers and
            // body just generated.
            m_otherHeader = std::move(other);
            m_encoded = std::move(body);
            m_status = status;
            m_idUnique = identifier;
            m_workFolder = workFolder;
            m_posDebut = start;
            m_posFin = end;
            return 0;
        },
        kEmailNoMemory);
}

int Email::saveParsedEmail()
{
    // With nothing changed or nothing loaded, the last stored error is returned as it is.
    if (!m_changed || !m_loaded)
        return m_lastError;
    // A generation failure is returned without being recorded in m_lastError. Only the result of
    // save() is recorded.
    if (const int status = generateEml())
        return status;
    m_lastError = save();
    return m_lastError;
}

} // namespace zelkit::parser
