/*
 * Reads whole regular files under a size cap, and writes a result through a sibling file that is
 * renamed over the target only after it is written. ReplacementFile is used in order: Create makes
 * the empty sibling, Append opens it on first use and writes, and Commit closes and renames it.
 * The destructor deletes the sibling whenever Commit has not succeeded.
 */
#include "wholefile.h"

#include "cryptounix.h"
#include "large_buffer.h"
#include "status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelkit {

bool isRegularFile(const std::string &path)
{
    std::error_code ec;
    // The error_code overload reports a failure as false instead of throwing.
    return std::filesystem::is_regular_file(path, ec);
}

WholeFileRead readWholeFile(const std::string &path, int64_t maxLength, std::string &bytes)
{
    TypFileRefUnix file(path);
    if (!isRegularFile(path) || file.OpenDF(TypFileRef::ReadOnly) != kOk)
        return WholeFileRead::Missing;
    int64_t length = 0;
    if (file.GetLength(length) != kOk || file.SetFilePos(0) != kOk)
        return WholeFileRead::Unreadable;
    // This is checked before any buffer is reserved, so an oversized file costs no memory.
    if (length > maxLength)
        return WholeFileRead::TooLong;
    // Every byte is read over: the buffer needs no filling first.
    bytes.clear();
    reserveLarge(bytes, static_cast<std::size_t>(length));
    bytes.resize(static_cast<std::size_t>(length));
    return file.Read(bytes.data(), bytes.size()) == kOk ? WholeFileRead::Ok : WholeFileRead::Unreadable;
}

ReplacementFile::~ReplacementFile()
{
    m_file.reset();
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

int ReplacementFile::Create()
{
    // A target is needed, and a second Create is refused while a sibling already exists.
    if (m_target.empty() || !m_path.empty())
        return kFileError;
    // A name no one is likely to use; the exclusive creation below is what makes it safe.
    const auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      static_cast<unsigned long long>(::getpid());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        // Each attempt shifts the seed by a multiple of a fixed step and keeps its low 32 bits as
        // eight hexadecimal digits, followed by "~".
        std::snprintf(suffix, sizeof suffix, ".%08llx~", (seed + attempt * 0x9E3779B97F4A7C15ull) & 0xFFFFFFFFull);
        const std::string path = m_target + suffix;
        // Exclusive: never a file that someone else made. The mode lets the umask decide, as for any new file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = path;
            return kOk;
        }
        // Only a name that is already taken leads to another attempt. Any other error ends the
        // search.
        if (errno != EEXIST)
            return kFileError;
    }
    return kFileError;
}

int ReplacementFile::Append(std::string_view bytes)
{
    if (m_path.empty())
        return kFileError;
    if (!m_file) {
        m_file = std::make_unique<TypFileRefUnix>(m_path);
        if (m_file->OpenDF(TypFileRef::ReadWrite) != kOk)
            return kFileError;
    }
    return m_file->Write(bytes.data(), bytes.size()) == kOk ? static_cast<int>(kOk) : static_cast<int>(kFileError);
}

int ReplacementFile::Commit()
{
    // When nothing has been appended yet, an empty Append opens the file, so an empty result still
    // replaces the target.
    if (m_path.empty() || (!m_file && Append({}) != kOk))
        return kFileError;
    const int closed = m_file->CloseDF();
    m_file.reset();
    // After a failed close or rename, m_path is kept, so the destructor removes the sibling and
    // the target is left as it was.
    if (closed != kOk || ::rename(m_path.c_str(), m_target.c_str()) != 0)
        return kFileError;
    m_path.clear();
    return kOk;
}

int ReplacementFile::Commit(std::string_view bytes)
{
    return Append(bytes) == kOk ? Commit() : static_cast<int>(kFileError);
}

} // namespace zelkit
