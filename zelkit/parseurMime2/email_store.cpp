// The content file of a mailbox, where messages are appended as entries, and the table-of-contents records that
// describe a message without its text.
#include "email.h"

#include "status.h"
#include "typutils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <random>

#include <unistd.h>

namespace zelkit::parser {

namespace {

constexpr char kEntryMarker[14] = "****EMAIL****"; // with its NUL
constexpr std::size_t kIdentifierField = 256;
constexpr std::size_t kMailboxLimit = 249;
// Room is left for the index and ".abx" in a name of 255 characters.
constexpr std::size_t kStemLimit = 245;
constexpr std::size_t kTextSlot = 256;

// Offsets of a record; the common part, then those of each type.
enum Offset : std::size_t {
    From = 0, To = 256, Subject = 512, Date = 768, Hprim = 772, Nom = 774, Prenom = 1030, DateExam = 1286, Cp = 1297,
    Ville = 1303, Ligne11 = 1553, Ligne12 = 1798, Tail = 2043,
};

struct Layout {
    std::size_t size, birthDate, attachments, status, type, identifier, signature, index, start, end;
};
constexpr std::size_t kNone = 0;
constexpr Layout kLayouts[] = {
    { 2315, kNone, kNone, 2043, 2047, 2049, kNone, 2305, 2307, 2311 },
    { 2330, 2043, 2054, 2058, 2062, 2064, kNone, 2320, 2322, 2326 },
    { 2357, 2043, 2054, 2058, 2062, 2064, 2320, 2347, 2349, 2353 },
};

const Layout *layoutOf(int type)
{
    return type >= 1 && type <= 3 ? &kLayouts[type - 1] : nullptr;
}

// A text in its slot: its first bytes, NUL-padded (no NUL when it fills the slot).
void putText(std::string &record, std::size_t offset, std::size_t slot, const std::string &text)
{
    std::memcpy(record.data() + offset, text.data(), std::min(slot, text.size()));
}

std::string getText(std::string_view record, std::size_t offset, std::size_t slot)
{
    const std::string_view field = record.substr(offset, slot);
    return std::string(field.substr(0, field.find('\0')));
}

template <typename Number>
void putNumber(std::string &record, std::size_t offset, Number value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

template <typename Number>
Number getNumber(std::string_view record, std::size_t offset)
{
    Number value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The content file of email at path, opened in mode; none while the message has no content file name.
File openContent(const Email &email, const std::string &path, const char *mode)
{
    return File(email.getContentFileName().empty() ? nullptr : std::fopen(path.c_str(), mode));
}

long fileSize(std::FILE *file)
{
    return std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
}

// The bytes between two places of an entry, reckoned in 64 bits: places read from a record may be anything.
int64_t span(int32_t start, int32_t end)
{
    return static_cast<int64_t>(end) - start;
}

// Whether the places of an entry are ordered, with room for its identifier field, and end inside length bytes.
bool inside(int32_t start, int32_t end, int64_t length)
{
    return start >= 0 && span(start, end) >= static_cast<int64_t>(kIdentifierField) && end <= length;
}

using IdentifierField = std::array<char, kIdentifierField>;

// The identifier field as the store writes it: the identifier's first 255 bytes, NUL-padded.
IdentifierField identifierField(const std::string &identifier)
{
    IdentifierField field {};
    std::memcpy(field.data(), identifier.data(), std::min(identifier.size(), field.size() - 1));
    return field;
}

// The identifier a field carries, read as a text: up to its first NUL.
std::string identifierIn(const IdentifierField &field)
{
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

// The identifier field at start in file, when it lies in the file's first length bytes; the file is left after it.
std::optional<IdentifierField> fieldAt(std::FILE *file, int32_t start, int64_t length)
{
    IdentifierField field;
    if (start < 0 || start + static_cast<int64_t>(field.size()) > length || std::fseek(file, start, SEEK_SET) != 0
        || std::fread(field.data(), 1, field.size(), file) != field.size())
        return std::nullopt;
    return field;
}

// Whether file holds, between start and end, an entry that carries identifier; the file is left after its
// identifier field. The places must be ordered and inside the file before anything is read there.
bool holdsEntry(std::FILE *file, int32_t start, int32_t end, const std::string &identifier)
{
    const long size = fileSize(file);
    if (!inside(start, end, size))
        return false;
    const std::optional<IdentifierField> field = fieldAt(file, start, size);
    return field && identifierIn(*field) == identifier;
}

bool markerAt(std::FILE *file, int64_t offset)
{
    char bytes[sizeof kEntryMarker];
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes
        && std::memcmp(bytes, kEntryMarker, sizeof bytes) == 0;
}

// Whether no entry marker stands in file between start and end. Read a block at a time, the last bytes of one block
// kept before the next, so that a marker across two blocks is seen and a large entry needs no memory of its size.
bool markerFree(std::FILE *file, int64_t start, int64_t end)
{
    constexpr std::string_view marker(kEntryMarker, sizeof kEntryMarker);
    constexpr std::size_t kKept = marker.size() - 1;
    char block[kKept + 16 * 1024];
    std::size_t kept = 0;
    if (std::fseek(file, start, SEEK_SET) != 0)
        return false;
    for (int64_t left = end - start; left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<int64_t>(left, sizeof block - kKept));
        if (std::fread(block + kept, 1, count, file) != count)
            return false;
        const std::string_view seen(block, kept + count);
        if (seen.find(marker) != std::string_view::npos)
            return false;
        kept = std::min(kKept, seen.size());
        std::memmove(block, block + seen.size() - kept, kept);
        left -= static_cast<int64_t>(count);
    }
    return true;
}

// Zeroes the entry between start and end of file when the file's first length bytes hold there exactly one entry of
// the message that carries identifier, from its own marker: that marker just before start, an identifier field
// holding that identifier and nothing else, no other entry's marker from start to end, and the next one or the end
// of those bytes at end. -102 when another identifier stands at start, notWhole when the places hold no such entry
// (out of order, outside those bytes, without their marker, or over less or more than one entry): then nothing is
// written.
int zeroEntry(std::FILE *file, int32_t start, int32_t end, const std::string &identifier, int64_t length, int notWhole)
{
    const std::optional<IdentifierField> field = fieldAt(file, start, length);
    if (field && identifierIn(*field) != identifier)
        return kEmailOtherEntry;
    // The field is compared whole and searched for markers with the rest, and the entry's own marker must stand
    // before it: a field cut short after the identifier and followed by another message's entry still reads as
    // this identifier up to its first NUL, and so may bytes inside another message's text.
    if (!field || *field != identifierField(identifier) || !inside(start, end, length)
        || !markerAt(file, int64_t{start} - static_cast<int64_t>(sizeof kEntryMarker))
        || (end < length && !markerAt(file, end)) || !markerFree(file, start, end))
        return notWhole;
    if (std::fseek(file, start, SEEK_SET) != 0)
        return kEmailWriteFailed;
    // Zeros a block at a time: an entry may be as large as the file, and nothing of that size need be held.
    static const char kZeros[64 * 1024] = {};
    for (int64_t left = span(start, end); left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<int64_t>(left, sizeof kZeros));
        if (std::fwrite(kZeros, 1, count, file) != count)
            return kEmailWriteFailed;
        left -= static_cast<int64_t>(count);
    }
    return std::fflush(file) == 0 ? 0 : kEmailWriteFailed;
}

} // namespace

int Email::setNomFichier(std::string_view stem)
{
    m_nomFichier = stem.substr(0, kStemLimit);
    indexFichierContent = 0;
    m_lastError = 0;
    return generateContentFileName();
}

int Email::setNomBal(std::string_view name)
{
    m_nomBal = name.substr(0, kMailboxLimit);
    return m_nomFichier.empty() ? setNomFichier(m_nomBal) : 0;
}

int Email::generateContentFileName()
{
    m_contentFileName = m_nomFichier + std::to_string(indexFichierContent.load()) + ".abx";
    m_changed = true;
    return 0;
}

const std::string &Email::getIDUnique()
{
    if (m_idUnique.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        const uint32_t crc = m_raw.empty() ? 0 : TypUtils::Get_CRC(m_raw.data(), m_raw.size());
        char text[160];
        std::snprintf(text, sizeof text, "%d%d%d%d%d%d%u%zu.%X.M%d", local.tm_mday, local.tm_mon, local.tm_year + 1900,
                      local.tm_hour, local.tm_min, local.tm_sec, std::random_device()() % 32768u, m_subject.size(),
                      crc, m_mailNumber);
        m_idUnique = text;
    }
    return m_idUnique;
}

int Email::save()
{
    if (!m_changed || !m_loaded) {
        m_changed = false;
        return 0;
    }
    const std::string &identifier = getIDUnique();
    // One hold for the whole store: no other message of the mailbox appends between our entry and its removal.
    const ZelMutexHold hold(m_mutex);
    const std::string path = getContentFileCompletePath();
    // The new entry is written first and the old one retired only then, so that a write that fails (a full disk)
    // leaves the stored copy as it was. When the old one cannot be retired, the new one is taken back: an error
    // always means that nothing changed, and a caller that tries again stores one copy, not two.
    const int32_t oldStart = m_posDebut;
    const int32_t oldEnd = m_posFin;
    long sizeBefore = 0;
    if (const int status = appendEntry(path, identifier, sizeBefore))
        return m_lastError = status;
    // The old entry can only lie in the bytes the file held before: in a file that lost it (removed, or cut back)
    // the new entry may stand at its very place with the same identifier, and there is nothing to retire. Places
    // that do not hold exactly this message's one entry, from its marker on, are not zeroed either, since they may
    // run over another message's entry: the old copy is then left as it is. Another message's identifier at the
    // old place is refused.
    if (oldEnd != 0) {
        const File file = openContent(*this, path, "r+b");
        const int status =
            file ? zeroEntry(file.get(), oldStart, oldEnd, identifier, sizeBefore, 0) : kEmailNoContentFile;
        if (status != 0) {
            [[maybe_unused]] const int cut = truncate(path.c_str(), sizeBefore);
            m_posDebut = oldStart;
            m_posFin = oldEnd;
            return m_lastError = status;
        }
    }
    m_changed = false;
    return 0;
}

int Email::appendEntry(const std::string &path, const std::string &identifier, long &sizeBefore)
{
    const File file = openContent(*this, path, "ab");
    if (!file)
        return kEmailNoContentFile;
    // Unbuffered, so that nothing of a failed entry is left to be written when the file is closed.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const long before = fileSize(file.get());
    const IdentifierField field = identifierField(identifier);
    const bool written = before >= 0 && std::fwrite(kEntryMarker, 1, sizeof kEntryMarker, file.get()) == sizeof kEntryMarker
        && std::fwrite(field.data(), 1, field.size(), file.get()) == field.size()
        && std::fwrite(m_raw.data(), 1, m_raw.size(), file.get()) == m_raw.size() && std::fflush(file.get()) == 0;
    const long end = written ? std::ftell(file.get()) : -1;
    const long start = end - static_cast<long>(kIdentifierField + m_raw.size());
    // Places are 32-bit in the records: a content file beyond 2 GiB cannot be described.
    if (!written || end < 0 || end > std::numeric_limits<int32_t>::max()) {
        // A part of an entry is no entry: the file goes back to its length before, as far as it can.
        if (before >= 0) {
            [[maybe_unused]] const int cut = ftruncate(fileno(file.get()), before);
        }
        return kEmailWriteFailed;
    }
    sizeBefore = before;
    m_posDebut = static_cast<int32_t>(start);
    m_posFin = static_cast<int32_t>(end);
    return 0;
}

int Email::loadContent()
{
    const ZelMutexHold hold(m_mutex);
    const File file = openContent(*this, getContentFileCompletePath(), "rb");
    if (!file)
        return kEmailNoContentFile;
    m_raw.clear();
    // Loaded only once read: a failed load is tried again by the next accessor, never taken for an empty message.
    m_loaded = false;
    m_needsParse = true;
    if (m_posFin == m_posDebut) {
        m_loaded = true;
        return 0;
    }
    if (!holdsEntry(file.get(), m_posDebut, m_posFin, m_idUnique))
        return kEmailOtherEntry;
    return guarded(
        [&] {
            m_raw.resize(static_cast<std::size_t>(span(m_posDebut, m_posFin)) - kIdentifierField);
            if (std::fread(m_raw.data(), 1, m_raw.size(), file.get()) != m_raw.size()) {
                m_raw.clear();
                return kEmailOtherEntry;
            }
            m_loaded = true;
            // A text that does not parse is still the message: the accessors parse it again and report why.
            parseEmail(m_raw);
            m_changed = false;
            return 0;
        },
        kEmailNoMemory);
}

int Email::cleanOldContent(int32_t start, int32_t end)
{
    const ZelMutexHold hold(m_mutex);
    const File file = openContent(*this, getContentFileCompletePath(), "r+b");
    if (!file)
        return kEmailNoContentFile;
    return zeroEntry(file.get(), start, end, m_idUnique, fileSize(file.get()), kEmailOtherEntry);
}

std::size_t Email::getTocSize(int type)
{
    const Layout *layout = layoutOf(type);
    return layout ? layout->size : 0;
}

int Email::getTocContent(std::string &record, int type)
{
    const Layout *layout = layoutOf(type);
    if (!layout)
        return 0;
    record.assign(layout->size, '\0');
    if (m_changed)
        if (const int status = save())
            return status;
    putText(record, From, kTextSlot, m_from);
    putText(record, To, kTextSlot, m_to);
    putText(record, Subject, kTextSlot, m_subject);
    putNumber(record, Date, m_date);
    putNumber(record, Hprim, m_hprimState);
    putText(record, Nom, 255, m_nom);
    putText(record, Prenom, 255, m_prenom);
    putText(record, DateExam, 10, m_dateExam);
    putText(record, Cp, 5, m_cp);
    putText(record, Ville, 249, m_ville);
    putText(record, Ligne11, 244, m_ligne11);
    putText(record, Ligne12, 244, m_ligne12);
    if (layout->birthDate) {
        putText(record, layout->birthDate, 10, m_dateNaissance);
        putNumber(record, layout->attachments, static_cast<int32_t>(m_numberOfPj));
    }
    putNumber(record, layout->status, m_status);
    putNumber(record, layout->type, m_type);
    putText(record, layout->identifier, 255, getIDUnique());
    if (layout->signature) {
        putNumber(record, layout->signature, m_signatureState);
        std::memcpy(record.data() + layout->signature + 2, m_signatureData, sizeof m_signatureData);
    }
    putNumber(record, layout->index, indexFichierContent.load());
    putNumber(record, layout->start, m_posDebut);
    putNumber(record, layout->end, m_posFin);
    return 0;
}

int Email::initFromToc(std::string_view record, std::string_view mailbox, std::string_view stem, int type)
{
    clearObj();
    const Layout *layout = layoutOf(type);
    if (layout && record.size() < layout->size)
        return kEmailNoBuffer;
    if (layout) {
        m_from = getText(record, From, kTextSlot);
        m_to = getText(record, To, kTextSlot);
        m_subject = getText(record, Subject, kTextSlot);
        m_date = getNumber<int32_t>(record, Date);
        m_hprimState = getNumber<int16_t>(record, Hprim);
        m_nom = getText(record, Nom, 255);
        m_prenom = getText(record, Prenom, 255);
        m_dateExam = getText(record, DateExam, 10);
        m_cp = getText(record, Cp, 5);
        m_ville = getText(record, Ville, 249);
        m_ligne11 = getText(record, Ligne11, 244);
        m_ligne12 = getText(record, Ligne12, 244);
        if (layout->birthDate) {
            m_dateNaissance = getText(record, layout->birthDate, 10);
            m_numberOfPj = static_cast<std::size_t>(std::max(0, getNumber<int32_t>(record, layout->attachments)));
        }
        m_status = getNumber<int32_t>(record, layout->status);
        m_type = getNumber<int16_t>(record, layout->type);
        m_idUnique = getText(record, layout->identifier, 255);
        if (layout->signature) {
            m_signatureState = getNumber<int16_t>(record, layout->signature);
            std::memcpy(m_signatureData, record.data() + layout->signature + 2, sizeof m_signatureData);
        }
        indexFichierContent = getNumber<int16_t>(record, layout->index);
        m_posDebut = getNumber<int32_t>(record, layout->start);
        m_posFin = getNumber<int32_t>(record, layout->end);
        setNomBal(mailbox);
        if (type == 1) {
            m_nomFichier = stem.substr(0, kStemLimit);
            indexFichierContent = 0;
            generateContentFileName();
        }
    }
    m_lastError = 0;
    // A text that filled its slot is read whole from the message itself.
    if (m_from.size() == kTextSlot || m_to.size() == kTextSlot || m_subject.size() == kTextSlot)
        loadContent();
    return 0;
}

} // namespace zelkit::parser
