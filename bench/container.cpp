// Throughput of the attachment container: packing and encrypting 10 files of 1 MiB into one container file, and
// decrypting it and extracting the 10 files, with real files in a temp folder and a key folder of 1 MiB keys. The
// rates are in wall-clock time: file writes are part of the work.
#include "cryptopj.h"
#include "fixed_clock.h"
#include "key_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kFiles = 10;
constexpr std::size_t kFileSize = 1 << 20;
constexpr int32_t kYear = 2012;
const std::string kUser = "drmartin";

const zelkit::LocalTimeSource inMarch2012 = zeltest::clockAt(kYear);

struct Setup {
    Setup()
    {
        keys.add(zeltest::KeySpec{.name = "Master", .year = kYear, .lenkey = 1 << 20, .seed = 1});
        keys.add(zeltest::KeySpec{.name = kUser, .year = kYear, .lenkey = 1 << 20, .seed = 2});
        std::mt19937 generator(5);
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kFileSize, '\0');
            for (char &byte : bytes)
                byte = static_cast<char>(generator());
            const std::string path = files.folder() + "document" + std::to_string(i) + ".pdf";
            zeltest::writeFile(path, bytes);
            paths += (i ? "|" : "") + path;
        }
        container = files.folder() + "pj.zqz";
        outFolder = files.folder() + "PJ/";
    }

    int pack() const
    {
        return zelkit::ZELCrypterPieceJointe2(paths, container, kUser, keys.folder(), "dupont", false, inMarch2012);
    }

    zeltest::KeyFolder keys;
    zeltest::TempDir files;
    std::string paths, container, outFolder;
};

void setThroughput(benchmark::State &state)
{
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(kFiles * kFileSize) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PackAndEncrypt(benchmark::State &state)
{
    const Setup setup;
    for (auto _ : state) {
        if (setup.pack() != 0)
            state.SkipWithError("packing failed");
    }
    setThroughput(state);
}

void BM_DecryptAndExtract(benchmark::State &state)
{
    const Setup setup;
    if (setup.pack() != 0)
        state.SkipWithError("packing failed");
    for (auto _ : state) {
        // Extraction never replaces a file, so every run starts from an empty folder.
        state.PauseTiming();
        std::filesystem::remove_all(setup.outFolder);
        std::filesystem::create_directory(setup.outFolder);
        state.ResumeTiming();
        if (zelkit::ZELDecrypterPJ(setup.container, setup.outFolder, setup.keys.folder(), false) != 0)
            state.SkipWithError("extraction failed");
    }
    setThroughput(state);
}

} // namespace

BENCHMARK(BM_PackAndEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecryptAndExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
