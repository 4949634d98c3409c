#include "mimeOutputFiles.h"

#include "mimeAttachmentNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkit::mime {

namespace {

// The longest output path and the longest attachment name.
constexpr size_t kPathLimit = 499;
constexpr size_t kNameLimit = 255;

// Extensions longer than this are taken as part of the name when a name must be shortened.
constexpr size_t kLongestExtension = 16;

// The splitter's own outputs, which no attachment may replace.
constexpr const char *kTextName = "corps.txt";
constexpr const char *kHtmlName = "corps.html";
constexpr const char *kRtfName = "message.rtf";
constexpr const char *kSMimeName = "smime.p7m";

FileNameRules attachmentNameRules(const std::string &folder)
{
    const size_t room = folder.size() >= kPathLimit ? 0 : std::min(kNameLimit, kPathLimit - folder.size());
    return { .maxBytes = room, .longestExtension = kLongestExtension, .unnamedExtension = ".txt" };
}

OutputFiles::Result writeWholeFile(const std::string &path, const OutputFiles::ByteSource &bytes)
{
    OutputFiles::Result result;
    if (path.empty() || path.size() > kPathLimit)
        return result;
    // Never through a link, and only into a plain file: a name in the folder must not send the bytes elsewhere.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        return result;
    // A file made just now is not truncated: on some file systems a truncation marks the file to be written out
    // as soon as it is closed, which would cost every message's new files a disk write of their own.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return result;
    }
    const bool complete = bytes([&](std::string_view piece) {
        for (size_t done = 0; done < piece.size();) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        result.length += piece.size();
        return true;
    });
    const bool closed = ::close(fd) == 0;
    result.closeFailed = complete && !closed;
    result.fileWritten = complete && closed;
    result.status = result.fileWritten ? kPartWritten : kPartNotWritten;
    return result;
}

} // namespace

OutputFiles::OutputFiles(std::string mailfolder, std::string htmlfolder, std::string pjfolder, bool foldersAreFiles)
    : m_mailfolder(std::move(mailfolder))
    , m_htmlfolder(std::move(htmlfolder))
    , m_pjfolder(std::move(pjfolder))
    , m_foldersAreFiles(foldersAreFiles)
    , m_attachmentNames(m_pjfolder, attachmentNameRules(m_pjfolder))
{
    for (const char *own : { kTextName, kHtmlName, kRtfName, kSMimeName })
        m_attachmentNames.reserve(own);
}

// The first text wins, as mail readers show it: the plain version of an alternative comes first, and a later text
// part is a forwarded note or an attached log that must not take the message's place; it stays, as an attachment.
PartKind OutputFiles::settle(PartKind wanted)
{
    bool *taken = wanted == PartKind::Text ? &m_textTaken
        : wanted == PartKind::Html         ? &m_htmlTaken
        : wanted == PartKind::Rtf          ? &m_rtfTaken
                                           : nullptr;
    if (!taken)
        return wanted;
    if (*taken)
        return PartKind::Attachment;
    *taken = true;
    return wanted;
}

OutputFiles::Result OutputFiles::write(PartKind kind, std::string_view nameFromMail, std::string_view bytes)
{
    return write(kind, nameFromMail, [bytes](const ByteSink &sink) { return sink(bytes); });
}

OutputFiles::Result OutputFiles::write(PartKind kind, std::string_view nameFromMail, const ByteSource &bytes)
{
    if (m_foldersAreFiles) {
        const std::string &target = kind == PartKind::Text ? m_mailfolder
            : kind == PartKind::Html                       ? m_htmlfolder
                                                           : m_pjfolder;
        if (target.empty() && (kind == PartKind::Text || kind == PartKind::Html))
            return { kPartWritten, false, false, 0 };
        return writeWholeFile(target, bytes);
    }
    switch (kind) {
    case PartKind::Text:
        return writeWholeFile(m_mailfolder + kTextName, bytes);
    case PartKind::Html:
        return writeWholeFile(m_htmlfolder + kHtmlName, bytes);
    case PartKind::Rtf:
        return writeWholeFile(m_pjfolder + kRtfName, bytes);
    case PartKind::SMime:
        // We are given the attachment folder, not a file: the envelope gets its usual name there, and the split
        // succeeds, so that the message is stored and its envelope can be opened.
        return writeWholeFile(m_pjfolder + kSMimeName, bytes);
    case PartKind::Attachment:
        break;
    }
    const std::string path = m_attachmentNames.claim(fileNameFromMail(nameFromMail));
    return path.empty() ? Result {} : writeWholeFile(path, bytes);
}

} // namespace zelkit::mime
