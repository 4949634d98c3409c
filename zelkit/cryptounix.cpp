/*
 * POSIX versions of the file reference and the utilities used by the cipher code, with the local
 * clock and key file paths. TypFileRefUnix holds one descriptor, opened by OpenDF and released by
 * CloseDF or its destructor; Read and Write move every requested byte or fail. TypUtilsUnix reads
 * the time from its LocalTimeSource for the year text and time stamps. It finds key files under
 * the "Clefs/" folder of a key folder.
 */
#include "cryptounix.h"

#include "status.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zelkit {

std::tm systemLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm instead of a shared static one.
    localtime_r(&now, &local);
    return local;
}

TypFileRefUnix::TypFileRefUnix(std::string path) : m_path(std::move(path)) {}

TypFileRefUnix::~TypFileRefUnix()
{
    CloseDF();
}

int TypFileRefUnix::OpenDF(Mode mode)
{
    // An open descriptor is kept whatever mode is asked, so reopening in another mode needs
    // CloseDF first.
    if (m_fd >= 0)
        return kOk;
    int flags = O_CLOEXEC;
    switch (mode) {
    case ReadWrite: flags |= O_RDWR; break;
    case ReadOnly: flags |= O_RDONLY; break;
    // Create empties an existing file; the 0666 permissions are reduced by the process umask.
    case Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    m_fd = ::open(m_path.c_str(), flags, 0666);
    return m_fd >= 0 ? kOk : kFileError;
}

int TypFileRefUnix::GetLength(int64_t &length)
{
    // The length is found by seeking to the end, so the file position is moved there; callers set
    // it again before reading.
    const off_t end = m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_END) : -1;
    if (end < 0)
        return kFileError;
    length = end;
    return kOk;
}

int TypFileRefUnix::SetFilePos(int64_t position)
{
    if (m_fd < 0 || position < 0 || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return kFileError;
    return kOk;
}

int TypFileRefUnix::Read(void *buffer, std::size_t count)
{
    auto *bytes = static_cast<char *>(buffer);
    while (count > 0) {
        const ssize_t got = m_fd >= 0 ? ::read(m_fd, bytes, count) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before count bytes fails with kFileError, though the bytes read so far are
        // already in the buffer.
        if (got <= 0)
            return kFileError;
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
    return kOk;
}

int TypFileRefUnix::Write(const void *buffer, std::size_t count)
{
    auto *bytes = static_cast<const char *>(buffer);
    while (count > 0) {
        const ssize_t put = m_fd >= 0 ? ::write(m_fd, bytes, count) : -1;
        if (put < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop as an error rather than looping forever.
        if (put <= 0)
            return kFileError;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return kOk;
}

int TypFileRefUnix::CloseDF()
{
    if (m_fd < 0)
        return kOk;
    const int result = ::close(m_fd);
    // The descriptor is forgotten even when close fails, so a later CloseDF, as in the destructor,
    // returns kOk.
    m_fd = -1;
    return result == 0 ? kOk : kFileError;
}

int TypFileRefUnix::Exists()
{
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kFileError;
    ::close(fd);
    return kOk;
}

int TypFileRefUnix::Delete()
{
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    // A file that cannot be opened for reading and writing, a missing one included, is left and
    // reported as kOk.
    if (fd < 0)
        return kOk;
    ::close(fd);
    return ::unlink(m_path.c_str()) == 0 ? kOk : kFileError;
}

int TypFileRefUnix::IsOpend() const
{
    return m_fd >= 0 ? kOk : kFileNotOpen;
}

TypUtilsUnix::TypUtilsUnix(LocalTimeSource now) : m_now(std::move(now)) {}

std::unique_ptr<TypFileRef> TypUtilsUnix::GetFileRefForKeyName(const std::string &name) const
{
    return std::make_unique<TypFileRefUnix>(keyFilePath(m_keyFolderPath, name));
}

std::string TypUtilsUnix::GetYearAsText() const
{
    int year = m_now().tm_year;
    // tm_year counts from 1900: 125 stays 125, while 85 becomes 185.
    if (year <= 89)
        year += 100;
    return MyNumToString(year);
}

void TypUtilsUnix::MySignCharToHex(unsigned char byte, char digits[2])
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High nibble first, in capitals: byte 0x3C gives "3C".
    digits[0] = kDigits[byte >> 4];
    digits[1] = kDigits[byte & 0xF];
}

std::string TypUtilsUnix::Hexadecimalise(std::string_view data)
{
    std::string text(2 * data.size(), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        MySignCharToHex(static_cast<unsigned char>(data[i]), &text[2 * i]);
    return text;
}

std::string TypUtilsUnix::GetTimeStamp() const
{
    const std::tm now = m_now();
    char text[kMaxTimeStampLength + 1];
    // Fields are year-month-day hour:minute:second, two digits after the year, cut at
    // kMaxTimeStampLength.
    std::snprintf(text, sizeof text, "%d-%.2d-%.2d %.2d:%.2d:%.2d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                  now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

int TypUtilsUnix::GetCRC32(std::string_view user, std::string_view keyFolder, int32_t year, uint32_t &stored,
                           uint32_t &computed) const
{
    // Cleared first, so every failure leaves both at 0.
    stored = 0;
    computed = 0;
    const std::optional<std::string> path = UserKeyFilePath(user, keyFolder, year);
    if (!path)
        return kFileError;
    TypFileRefUnix file(*path);
    if (file.Exists() != kOk)
        return kFileError;
    return VerifyCRC(file, stored, computed);
}

std::optional<std::string> TypUtilsUnix::UserKeyFilePath(std::string_view user, std::string_view keyFolder,
                                                         int32_t year) const
{
    // A user name that isPlainKeyName refuses gives no path, and GetCRC32 then returns kFileError.
    if (!isPlainKeyName(user))
        return std::nullopt;
    // A year of 0 means the current year, from GetYearAsText.
    return keyFilePath(keyFolder, std::string(user) + "." + (year == 0 ? GetYearAsText() : yearText(year)));
}

std::string keyFilePath(std::string_view keyFolder, std::string_view fileName)
{
    // keyFolder is joined as it stands, so it must already end in "/".
    return std::string(keyFolder) + "Clefs/" + std::string(fileName);
}

} // namespace zelkit
