/* A local delivery for fetchmail that does what a durable receive must: each message read from standard input
 * into a new file of the folder given as argument, the file synced to the disk before success is reported. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 75;
    char path[4096];
    if (snprintf(path, sizeof path, "%s/m.XXXXXX", argv[1]) >= (int)sizeof path)
        return 75;
    const int fd = mkstemp(path);
    if (fd < 0)
        return 75;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 75;
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, (size_t)(n - done));
            if (w < 0 && errno != EINTR)
                return 75;
            if (w > 0)
                done += w;
        }
    }
    return fsync(fd) == 0 && close(fd) == 0 ? 0 : 75;
}
