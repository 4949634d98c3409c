/*
 * Makes a path unwritable and restores it later: the permissions are recorded, then for root the
 * immutable attribute is set through FS_IOC ioctls, otherwise every write bit is removed.
 * release() undoes whichever was done, and the destructor calls it.
 */
#include "unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zeltest {

namespace {

// Reads or sets the attribute flags of a file or folder; false when the file system has none.
bool attributeFlags(const std::filesystem::path &path, unsigned long request, int &flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flags is both read into (GET) and read from (SET); a failed open or ioctl gives false.
    const bool done = ::ioctl(fd, request, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

Unwritable::Unwritable(std::filesystem::path path) : m_path(std::move(path))
{
    std::error_code error;
    const std::filesystem::perms perms = std::filesystem::status(m_path, error).permissions();
    // A path that cannot be stat'ed records nothing: ok stays false and release restores nothing.
    if (error)
        return;
    m_perms = perms;
    if (::geteuid() == 0) {
        int flags = 0;
        if (attributeFlags(m_path, FS_IOC_GETFLAGS, flags)) {
            int immutable = flags | FS_IMMUTABLE_FL;
            // The old flags are kept only when setting immutable succeeded; m_flags >= 0 is how
            // release knows to restore them.
            if (attributeFlags(m_path, FS_IOC_SETFLAGS, immutable))
                m_flags = flags;
        }
    } else {
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write
                                                 | std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, error);
    }
    // Checked, not assumed: true only when this process really cannot write.
    m_ok = ::access(m_path.c_str(), W_OK) != 0;
}

Unwritable::~Unwritable()
{
    release();
}

void Unwritable::release()
{
    if (m_flags >= 0) {
        int flags = static_cast<int>(m_flags);
        attributeFlags(m_path, FS_IOC_SETFLAGS, flags);
        // Reset so a later release, such as the destructor's after an explicit call, does not set
        // the flags again.
        m_flags = -1;
    }
    std::error_code error;
    if (m_perms)
        std::filesystem::permissions(m_path, *m_perms, error);
}

} // namespace zeltest
