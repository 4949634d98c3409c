#pragma once

#include <filesystem>
#include <optional>

namespace zeltest {

// A file or folder that cannot be written while the object lives: its write permissions taken away, or, for the
// superuser whom permissions do not stop, marked immutable. Given back as it was when the object goes (or at
// release()). ok() is false where neither holds (a file system without the flag): there is nothing to test then.
class Unwritable
{
public:
    explicit Unwritable(std::filesystem::path path);
    ~Unwritable();
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    bool ok() const { return m_ok; }
    void release();

private:
    std::filesystem::path m_path;
    std::optional<std::filesystem::perms> m_perms; // the permissions it had
    long m_flags = -1; // the attribute flags it had, when they were changed
    bool m_ok = false;
};

} // namespace zeltest
