#pragma once

#include "cryptounix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelkit {

// Whether path names a regular file (through links). Folders and pipes are not read as files: a folder has no
// length to speak of, and opening a pipe waits for a writer.
bool isRegularFile(const std::string &path);

enum class WholeFileRead { Ok, Missing, Unreadable, TooLong };

// Reads a whole regular file, opened read-only: sources may well be read-only on disk. The length is tested before
// anything is read. Missing: not a regular file, or it cannot be opened.
WholeFileRead readWholeFile(const std::string &path, int64_t maxLength, std::string &bytes);

// A result that takes the place of its target file only once it is written whole. It is written beside the target,
// so that a failure never leaves a partial target, the target may be the very file the result was made from, and a
// link in the target's place is replaced rather than written through.
class ReplacementFile
{
public:
    explicit ReplacementFile(std::string target) : m_target(std::move(target)) {}
    // Removes the file when it has not taken the target's place.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Creates the file beside the target, with the permissions of any new file; -1 when it cannot be created.
    int Create();
    // Writes the next bytes into the created file; -1 on failure.
    int Append(std::string_view bytes);
    // Puts the created file, with all that was appended, in the target's place; -1 on failure.
    int Commit();
    // Append, then Commit.
    int Commit(std::string_view bytes);

private:
    std::string m_target;
    std::string m_path;
    std::unique_ptr<TypFileRefUnix> m_file;
};

} // namespace zelkit
