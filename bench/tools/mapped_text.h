// A file held whole in memory, as the client holds a text, mapped rather than read so that holding it costs no
// copy: a zero byte follows the text, as one follows every string the client hands the plug-in, on a page of its
// own when the text fills its last page.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string_view>

class MappedText
{
public:
    explicit MappedText(const char *path)
    {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) {
            std::perror(path);
            if (fd >= 0)
                close(fd);
            return;
        }
        m_size = static_cast<std::size_t>(info.st_size);
        m_mapped = ((m_size + 1 + kPage - 1) / kPage) * kPage;
        void *area = mmap(nullptr, m_mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED && m_size > 0 &&
            mmap(area, m_size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) {
            munmap(area, m_mapped);
            area = MAP_FAILED;
        }
        close(fd);
        if (area == MAP_FAILED) {
            std::perror(path);
            return;
        }
        m_area = area;
    }
    ~MappedText()
    {
        if (m_area)
            munmap(m_area, m_mapped);
    }
    MappedText(const MappedText &) = delete;
    MappedText &operator=(const MappedText &) = delete;

    bool isValid() const { return m_area != nullptr; }
    // The text; a zero byte follows it.
    std::string_view text() const { return {static_cast<const char *>(m_area), m_area ? m_size : 0}; }

private:
    static constexpr std::size_t kPage = 4096;
    void *m_area = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

// Writes all of bytes to standard output; false when it cannot.
inline bool writeOut(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
