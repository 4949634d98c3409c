// Message text encryption throughput, and coreutils' base64 on the same bytes in the same run:
// the armour is meant to keep up with a plain Base64 encoder.
#include "binascii.h"
#include "cryptinterface.h"
#include "key_folder.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int64_t kMiB = 1 << 20;

// A French letter in Windows-1252 with LF line ends, repeated to the size asked.
const std::string &sampleText(int64_t size)
{
    static std::map<int64_t, std::string> texts;
    std::string &text = texts[size];
    if (text.empty()) {
        const std::string paragraph =
            "Cher confr\xE8re,\nJe vous adresse le compte rendu de l'examen pratiqu\xE9 le 12 mars. "
            "R\xE9sultats : h\xE9moglobine 13,2 g/dl ; plaquettes 245 000/mm3.\n"
            "Bien confraternellement, \x80 250 r\xE9gl\xE9s.\n";
        text.reserve(size);
        while (static_cast<int64_t>(text.size()) < size)
            text += paragraph;
        text.resize(size);
    }
    return text;
}

void setThroughput(benchmark::State &state, int64_t bytes)
{
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ArmourEncode(benchmark::State &state)
{
    const std::string &text = sampleText(state.range(0));
    std::string armour;
    for (auto _ : state) {
        armour.clear();
        zelkit::BinToASCII(text, armour);
        benchmark::DoNotOptimize(armour.data());
    }
    setThroughput(state, state.range(0));
}

void BM_ArmourDecode(benchmark::State &state)
{
    const std::string &text = sampleText(state.range(0));
    std::string armour;
    zelkit::BinToASCII(text, armour);
    std::string data;
    for (auto _ : state) {
        if (zelkit::ASCIIToBin(armour, data) != 0)
            state.SkipWithError("armour does not decode");
        benchmark::DoNotOptimize(data.data());
    }
    setThroughput(state, state.range(0));
}

// A key folder with the 2012 keys, 8 MiB of key stream each, and a clock in that year.
struct Keys {
    static constexpr int32_t kYear = 2012;
    zeltest::KeyFolder folder;
    Keys()
    {
        folder.add({.name = "Master", .year = kYear, .lenkey = 8 << 20, .seed = 1});
        folder.add({.name = "drmartin", .year = kYear, .lenkey = 8 << 20, .seed = 2});
    }
    static std::tm now()
    {
        std::tm when{};
        when.tm_year = kYear - 1900;
        when.tm_mday = 1;
        return when;
    }
    int encrypt(const std::string &text, std::string &armoured, std::string &identifier) const
    {
        return zelkit::crypterMem4(text, armoured, "drmartin", folder.folder(), "dr.dupont@exemple.fr", "", "", "",
                                   &identifier, now);
    }
};

void BM_EncryptText(benchmark::State &state)
{
    const std::string &text = sampleText(state.range(0));
    const Keys keys;
    std::string armoured, identifier;
    for (auto _ : state) {
        if (keys.encrypt(text, armoured, identifier) != 0)
            state.SkipWithError("encryption failed");
        benchmark::DoNotOptimize(armoured.data());
    }
    setThroughput(state, state.range(0));
}

void BM_DecryptText(benchmark::State &state)
{
    const std::string &text = sampleText(state.range(0));
    const Keys keys;
    std::string armoured, identifier, clear;
    if (keys.encrypt(text, armoured, identifier) != 0)
        state.SkipWithError("encryption failed");
    for (auto _ : state) {
        if (zelkit::decrypterMem4(armoured, clear, keys.folder.folder(), identifier) != 0)
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(clear.data());
    }
    setThroughput(state, state.range(0));
}

// Runs coreutils' base64 on a file, output discarded; the whole process is timed, as a user would.
bool runBase64(const std::vector<std::string> &args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Base64Encode(benchmark::State &state)
{
    zeltest::TempDir dir;
    const auto file = dir.path() / "text.bin";
    zeltest::writeFile(file, sampleText(state.range(0)));
    for (auto _ : state) {
        if (!runBase64({"base64", "-w", "60", file.string()}))
            state.SkipWithError("base64 failed");
    }
    setThroughput(state, state.range(0));
}

BENCHMARK(BM_ArmourEncode)->Arg(kMiB)->Arg(16 * kMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmourDecode)->Arg(kMiB)->Arg(16 * kMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptText)->Arg(kMiB)->Arg(16 * kMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptText)->Arg(kMiB)->Arg(16 * kMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Arg(kMiB)->Arg(16 * kMiB)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints, after the table, each measurement's ratio against base64 -w 60 on the same size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &run : runs) {
            const auto counter = run.counters.find("MB/s");
            // With repetitions the median stands for the benchmark.
            const bool counts = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
            if (counts && !run.error_occurred && counter != run.counters.end())
                m_rates[run.run_name.str()] = counter->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, rate] : m_rates) {
            const auto slash = name.find('/');
            const std::string size = name.substr(slash);
            const auto base = m_rates.find("BM_Base64Encode" + size);
            if (base == m_rates.end() || name.rfind("BM_Base64", 0) == 0)
                continue;
            std::printf("%-36s %8.1f MB/s  ratio to base64 -w 60: %.2f\n", name.c_str(), rate,
                        rate / base->second);
        }
    }

private:
    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
