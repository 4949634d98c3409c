// The attachment container: decrypting a container of one 50 MiB document and extracting it, as a whole process
// calling RBDecrypterPieceJointe2 through the client's plug-in host (zelkit_text unpack),
// against openssl decrypting the same number of bytes with AES-256-CTR from a file into a file, runs interleaved.
// Printed beside the times: the peak memory of both processes, and ours as a multiple of the container's size.
#include "side_by_side.h"

#include "cryptopj.h"
#include "fixed_clock.h"
#include "key_folder.h"
#include "temp_dir.h"

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr std::size_t kDocumentSize = 50 << 20;
constexpr int32_t kYear = 2012;
const std::string kUser = "drmartin";

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string tool = ZEL_KIT_TEXT;
    zeltest::KeyFolder keys;
    keys.add(zeltest::KeySpec{.name = "Master", .year = kYear, .lenkey = 1 << 20, .seed = 1});
    keys.add(zeltest::KeySpec{.name = kUser, .year = kYear, .lenkey = 1 << 20, .seed = 2});
    const zeltest::TempDir dir;
    const std::string document = (dir.path() / "compte-rendu.pdf").string();
    const std::string container = (dir.path() / "pj.zqz").string();
    // Made by a child: this process stays small, and its children's peak memory is theirs alone.
    if (const pid_t maker = fork(); maker == 0) {
        std::string bytes(kDocumentSize, '\0');
        std::mt19937 generator(5);
        for (char &byte : bytes)
            byte = static_cast<char>(generator());
        zeltest::writeFile(document, bytes);
        _exit(zelkit::ZELCrypterPieceJointe2(document, container, kUser, keys.folder(), "dupont", false,
                                             zeltest::clockAt(kYear)) == 0 ? 0 : 1);
    } else if (int status = 0; maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) {
        std::fprintf(stderr, "packing failed\n");
        return 1;
    }
    const std::string out = (dir.path() / "PJ").string() + "/";
    const std::string decrypted = (dir.path() / "openssl.out").string();
    const std::vector<std::string> ours = {tool, "unpack", container, keys.folder(), out};
    const std::vector<std::string> openssl = {"openssl", "enc", "-d", "-aes-256-ctr", "-nosalt", "-K",
                                              std::string(64, '1'), "-iv", std::string(32, '2'), "-in", container,
                                              "-out", decrypted};
    long ourPeak = 0, anchorPeak = 0;
    bench::compare({.name = "container decryption, 50 MiB",
                    .anchorName = "openssl enc -d -aes-256-ctr",
                    .anchor = [&] { anchorPeak = std::max(anchorPeak, bench::runProcess(openssl)); },
                    .ours = [&] { ourPeak = std::max(ourPeak, bench::runProcess(ours)); },
                    // Extraction never replaces a file: every run starts from an empty folder.
                    .prepare = [&] {
                        std::filesystem::remove_all(out);
                        std::filesystem::create_directory(out);
                    }},
                   rounds);
    const double containerMiB = static_cast<double>(std::filesystem::file_size(container)) / (1 << 20);
    std::printf("container decryption, peak memory: ours %.1f MiB (%.2f x the %.1f MiB container), openssl %.1f MiB\n",
                ourPeak / 1024.0, ourPeak / 1024.0 / containerMiB, containerMiB, anchorPeak / 1024.0);
}
