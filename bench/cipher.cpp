// Throughput of one key-stream layer: Crypt (reads the stream, rewrites the key header) and UnCrypt (finds the key
// file the block names, reads the stream) on a key of 1 MiB.
#include "crypto.h"
#include "cryptounix.h"
#include "key_folder.h"

#include <benchmark/benchmark.h>

#include <iomanip>
#include <string>
#include <vector>

namespace {

constexpr int32_t kKeyLength = 1 << 20;

struct Setup {
    Setup()
    {
        zeltest::KeySpec keySpec;
        keySpec.lenkey = kKeyLength;
        keys.add(keySpec);
        utils.SetKeyFolderPath(keys.folder());
    }
    zelkit::TypFileRefUnix keyFile() const { return zelkit::TypFileRefUnix(keys.keyPath("Master", 2012).string()); }

    zeltest::KeyFolder keys;
    zelkit::TypUtilsUnix utils;
    zelkit::TypCrypto crypto{utils};
};

void reportThroughput(benchmark::State &state, std::size_t size)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// The console table, then each run's throughput in MB/s (10^6 bytes per second).
class MegabytesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            const bool measured = run.run_type == Run::RT_Iteration || run.aggregate_name == "mean";
            if (measured && !run.error_occurred && rate != run.counters.end())
                GetOutputStream() << "  " << run.benchmark_name() << ": " << std::fixed << std::setprecision(1)
                                  << rate->second.value / 1e6 << " MB/s\n";
        }
    }
};

void BM_Crypt(benchmark::State &state)
{
    Setup setup;
    const std::string data(static_cast<std::size_t>(state.range(0)), 'x');
    auto file = setup.keyFile();
    std::string block;
    for (auto _ : state) {
        if (setup.crypto.Crypt(data, block, file) != 0)
            state.SkipWithError("Crypt failed");
        benchmark::DoNotOptimize(block.data());
    }
    reportThroughput(state, data.size());
}

void BM_UnCrypt(benchmark::State &state)
{
    Setup setup;
    const std::string data(static_cast<std::size_t>(state.range(0)), 'x');
    auto file = setup.keyFile();
    std::string block, clear;
    if (setup.crypto.Crypt(data, block, file) != 0)
        state.SkipWithError("Crypt failed");
    for (auto _ : state) {
        if (setup.crypto.UnCrypt(block, clear) != 0)
            state.SkipWithError("UnCrypt failed");
        benchmark::DoNotOptimize(clear.data());
    }
    reportThroughput(state, data.size());
}

} // namespace

BENCHMARK(BM_Crypt)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnCrypt)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MegabytesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
