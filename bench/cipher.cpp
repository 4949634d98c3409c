// One key-stream layer in memory, Crypt (reads the stream, rewrites the key header) and UnCrypt (finds the key file
// its block names, reads the stream), against its floor: a plain loop over the same key file that reads the header
// and the same stretch of stream with pread straight into the block, XORs the data in, and writes the header back.
// Runs interleaved; the ratio is floor time / our time. The key is 1 MiB, so larger data wraps its stream.
#include "side_by_side.h"

#include "crypto.h"
#include "cryptounix.h"
#include "key_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t kKeyLength = 1 << 20;
constexpr std::size_t kHeader = 224;
constexpr std::size_t kOffsetField = 92; // big-endian, after the version, year, id, name and key length fields
// Each timed run repeats the work, so that a small size still takes long enough to time.
constexpr std::size_t kWorkPerRun = 64 << 20;

// The floor: the stream read with pread in pieces that stay in cache and XORed into the output eight bytes at a time. Only
// its reads and writes count: the header's fields are written back as they were read.
class PlainLayer
{
public:
    explicit PlainLayer(const std::string &keyPath) : m_fd(open(keyPath.c_str(), O_RDWR))
    {
        if (m_fd < 0)
            throw std::runtime_error("cannot open " + keyPath);
    }
    ~PlainLayer() { close(m_fd); }

    // data into a block: the header, then the data XORed with the stream from the key's position, which advances.
    void crypt(std::string_view data, std::string &block)
    {
        block.assign(kHeader, ' ').append(data);
        readAt(block.data(), kHeader, 0);
        applyStream(block.data() + kHeader, data.size(), m_position);
        m_position = (m_position + data.size()) % kKeyLength;
        if (pwrite(m_fd, block.data(), kHeader, 0) != static_cast<ssize_t>(kHeader))
            throw std::runtime_error("pwrite");
    }
    // A block back into its data, with the stream from the position its header gives.
    void uncrypt(std::string_view block, std::string &data)
    {
        char header[kHeader];
        readAt(header, kHeader, 0);
        const auto *offset = reinterpret_cast<const unsigned char *>(block.data()) + kOffsetField;
        const std::size_t position = std::size_t(offset[0]) << 24 | offset[1] << 16 | offset[2] << 8 | offset[3];
        data.assign(block.substr(kHeader));
        applyStream(data.data(), data.size(), position);
    }

private:
    void readAt(char *to, std::size_t count, std::size_t at) const
    {
        if (pread(m_fd, to, count, static_cast<off_t>(at)) != static_cast<ssize_t>(count))
            throw std::runtime_error("pread");
    }
    void applyStream(char *to, std::size_t count, std::size_t position) const
    {
        char piece[64 << 10];
        position %= kKeyLength;
        while (count > 0) {
            const std::size_t k = std::min({count, kKeyLength - position, sizeof piece});
            readAt(piece, k, kHeader + position);
            std::size_t i = 0;
            for (; i + 8 <= k; i += 8) {
                uint64_t a, b;
                std::memcpy(&a, to + i, 8);
                std::memcpy(&b, piece + i, 8);
                a ^= b;
                std::memcpy(to + i, &a, 8);
            }
            for (; i < k; ++i)
                to[i] = static_cast<char>(to[i] ^ piece[i]);
            to += k;
            count -= k;
            position = (position + k) % kKeyLength;
        }
    }

    int m_fd;
    std::size_t m_position = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    // Each side its own key file: both advance their key.
    zeltest::KeyFolder ours, floors;
    ours.add({.name = "Master", .year = 2012, .lenkey = kKeyLength});
    floors.add({.name = "Master", .year = 2012, .lenkey = kKeyLength});
    zelkit::TypUtilsUnix utils;
    utils.SetKeyFolderPath(ours.folder());
    const zelkit::TypCrypto crypto(utils);
    zelkit::TypFileRefUnix keyFile(ours.keyPath("Master", 2012).string());
    PlainLayer plain(floors.keyPath("Master", 2012).string());

    for (const std::size_t size : {std::size_t(1) << 20, std::size_t(16) << 20}) {
        const std::string data(size, 'x');
        const std::size_t repeats = kWorkPerRun / size;
        std::string block, clear, plainBlock, plainClear;
        const std::string label = std::to_string(size >> 20) + " MiB";
        bench::compare({.name = "key-stream layer, Crypt, " + label,
                        .anchorName = "pread + XOR loop",
                        .anchor = [&] {
                            for (std::size_t i = 0; i < repeats; ++i)
                                plain.crypt(data, plainBlock);
                        },
                        .ours = [&] {
                            for (std::size_t i = 0; i < repeats; ++i) {
                                if (crypto.Crypt(data, block, keyFile) != 0)
                                    throw std::runtime_error("Crypt failed");
                            }
                        }},
                       rounds);
        bench::compare({.name = "key-stream layer, UnCrypt, " + label,
                        .anchorName = "pread + XOR loop",
                        .anchor = [&] {
                            for (std::size_t i = 0; i < repeats; ++i)
                                plain.uncrypt(plainBlock, plainClear);
                        },
                        .ours = [&] {
                            for (std::size_t i = 0; i < repeats; ++i) {
                                if (crypto.UnCrypt(block, clear) != 0)
                                    throw std::runtime_error("UnCrypt failed");
                            }
                        }},
                       rounds);
    }
    return 0;
}
