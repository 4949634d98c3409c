// A small command around the library's paths, so that they can be timed (and their memory read) as whole
// processes beside the tools they are compared with:
//   zelkit_cli encode FILE | decode FILE                      the armour alone, streamed as the file is read
//   zelkit_cli encrypt FILE KEYFOLDER | decrypt FILE KEYFOLDER  the text encryption (key "drmartin", 2012)
//   zelkit_cli unpack CONTAINER KEYFOLDER FOLDER/             decrypts an attachment container into FOLDER
// Texts go to standard output.
#include "binascii.h"
#include "cryptinterface.h"
#include "cryptopj.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool writeOut(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads into buffer after its first `kept` bytes, up to its capacity; the bytes now held, fewer only at the end of
// the file. -1 on a read error.
ssize_t fill(int fd, std::string &buffer, std::size_t kept)
{
    buffer.resize(buffer.capacity());
    std::size_t have = kept;
    while (have < buffer.size()) {
        const ssize_t n = read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    buffer.resize(have);
    return static_cast<ssize_t>(have);
}

// Pieces of a size that stays in cache, as a streaming tool reads them.
constexpr std::size_t kPiece = 96 << 10;

// The armour of a file, written as the file is read.
int encodeStream(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return 1;
    zelkit::ArmourEncoder encoder(static_cast<std::size_t>(info.st_size));
    std::string in, out;
    in.reserve(kPiece);
    out.reserve(zelkit::armourLength(kPiece));
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = fill(fd, in, 0);
        if (n < 0)
            return 1;
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
        out.clear();
        encoder.add(in, out);
        if (!writeOut(out))
            return 1;
    }
    if (total != static_cast<std::size_t>(info.st_size)) {
        std::fprintf(stderr, "the file changed while it was read\n");
        return 1;
    }
    out.clear();
    encoder.finish(out);
    return writeOut(out) ? 0 : 1;
}

// The bytes of the first armour block of a file, decoded as the file is read.
int decodeStream(int fd)
{
    zelkit::ArmourDecoder decoder;
    std::string in, out;
    in.reserve(kPiece);
    out.reserve(kPiece);
    std::size_t kept = 0;
    while (!decoder.finished()) {
        const ssize_t n = fill(fd, in, kept);
        if (n < 0)
            return 1;
        const bool last = static_cast<std::size_t>(n) < in.capacity();
        out.clear();
        const std::size_t used = decoder.decode(in, last, out);
        if (!writeOut(out))
            return 1;
        in.erase(0, used);
        kept = in.size();
    }
    if (decoder.status() != 0) {
        std::fprintf(stderr, "decode failed: %d\n", decoder.status());
        return 1;
    }
    return 0;
}

std::tm in2012()
{
    std::tm when{};
    when.tm_year = 112;
    when.tm_mday = 1;
    return when;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s encode|decode|encrypt|decrypt FILE [KEYFOLDER] | unpack CONTAINER KEYFOLDER FOLDER/\n", argv[0]);
        return 2;
    }
    const std::string verb = argv[1];
    if (verb == "unpack" && argc > 4) {
        const int status = zelkit::ZELDecrypterPJ(argv[2], argv[4], argv[3], false);
        if (status != 0)
            std::fprintf(stderr, "unpack failed: %d\n", status);
        return status == 0 ? 0 : 1;
    }
    if (verb == "encode" || verb == "decode") {
        const int fd = open(argv[2], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[2]);
            return 1;
        }
        const int status = verb == "encode" ? encodeStream(fd) : decodeStream(fd);
        close(fd);
        return status;
    }
    // The text is in memory for the library, as the client's texts are: mapped, so that holding it costs no copy.
    const int fd = open(argv[2], O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    void *mapped = length > 0 ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    close(fd);
    if (mapped == MAP_FAILED) {
        std::perror(argv[2]);
        return 1;
    }
    const std::string_view input(static_cast<const char *>(mapped), mapped ? length : 0);
    std::string output;
    int status = 0;
    if (verb == "encrypt" && argc > 3) {
        // With the message identifier, as the plug-in method asks for it; the text goes out as it is made.
        std::string identifier;
        status = zelkit::crypterMem4(input, writeOut, "drmartin", argv[3], "dr.dupont@exemple.fr", "", "", "",
                                     &identifier, in2012);
    } else if (verb == "decrypt" && argc > 3) {
        std::string tail;
        status = zelkit::decrypterMem3(input, output, argv[3], tail);
    } else {
        std::fprintf(stderr, "unknown command\n");
        return 2;
    }
    if (status != 0) {
        std::fprintf(stderr, "%s failed: %d\n", verb.c_str(), status);
        return 1;
    }
    return writeOut(output) ? 0 : 1;
}
