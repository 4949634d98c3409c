#pragma once

#include "typfileref.h"
#include "typutils.h"

#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelkit {

// The local time; a parameter so that years and time stamps can be tested on any date.
using LocalTimeSource = std::function<std::tm()>;
std::tm systemLocalTime();

// A file on a POSIX path, read and written as a byte stream. Every failure of the layer reads -1.
class TypFileRefUnix : public TypFileRef
{
public:
    explicit TypFileRefUnix(std::string path);
    ~TypFileRefUnix() override;
    TypFileRefUnix(const TypFileRefUnix &) = delete;
    TypFileRefUnix &operator=(const TypFileRefUnix &) = delete;

    const std::string &path() const { return m_path; }

    int OpenDF(Mode mode) override;
    int GetLength(int64_t &length) override;
    int SetFilePos(int64_t position) override;
    int Read(void *buffer, std::size_t count) override;
    int Write(const void *buffer, std::size_t count) override;
    int CloseDF() override;
    int Exists() override;
    int Delete() override;
    int IsOpend() const override;

private:
    std::string m_path;
    int m_fd = -1;
};

inline constexpr std::size_t kMaxTimeStampLength = 63;

// The POSIX services: key files under a key folder, the year text and time stamps of the local clock.
class TypUtilsUnix : public TypUtils
{
public:
    explicit TypUtilsUnix(LocalTimeSource now = systemLocalTime);

    std::unique_ptr<TypFileRef> GetFileRefForKeyName(const std::string &name) const override;

    // The current year minus 1900 in decimal ("112" in 2012).
    std::string GetYearAsText() const;
    // The folder that holds "Clefs", ending in "/": names are appended to it as they are.
    void SetKeyFolderPath(std::string path) { m_keyFolderPath = std::move(path); }
    const std::string &keyFolderPath() const { return m_keyFolderPath; }

    // 2 x data.size() upper-case hexadecimal digits, high nibble first.
    static std::string Hexadecimalise(std::string_view data);
    static void MySignCharToHex(unsigned char byte, char digits[2]);
    // The local time as "2012-03-04 05:06:07"; never longer than kMaxTimeStampLength.
    std::string GetTimeStamp() const;
    // The message identifier: SHA-1 of the envelope and the local time, 40 upper-case hexadecimal digits.
    std::string GetNewMessageID(std::string_view envelope) const;
    // The same for an envelope given in pieces.
    std::string GetNewMessageID(std::initializer_list<std::string_view> envelope) const;

    // The path of a user's key file: keyFolder + "Clefs/" + user + "." + year text (year 0: the current year, else a
    // full year). None when user is not a plain key name: such a name could reach outside the key folder.
    std::optional<std::string> UserKeyFilePath(std::string_view user, std::string_view keyFolder, int32_t year) const;

    // Checks a user's key file (UserKeyFilePath) with VerifyCRC; -1 with both outputs 0 when the file does not exist
    // or the name is not a plain key name.
    int GetCRC32(std::string_view user, std::string_view keyFolder, int32_t year, uint32_t &stored,
                 uint32_t &computed) const;

private:
    LocalTimeSource m_now;
    std::string m_keyFolderPath;
};

// keyFolder + "Clefs/" + fileName.
std::string keyFilePath(std::string_view keyFolder, std::string_view fileName);

} // namespace zelkit
