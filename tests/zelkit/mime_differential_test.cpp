// The splitter against Python's email package: both split the same real-looking messages, and every file must
// match byte for byte (body text in Windows-1252, HTML, attachment names and contents).
#include "mime_test_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const fs::path kOracle = fs::path(__FILE__).parent_path() / "mime_oracle.py";

constexpr std::string_view kForwardedSuffix = ".parts";

void expectSameSplit(const fs::path &expectedRoot, const std::string &message, const std::string &where)
{
    zeltest::TempDir actualDir;
    const zeltest::MessageFolder folder(actualDir.path());
    EXPECT_EQ(zeltest::splitInto(message, folder), 0) << where;
    auto actual = zeltest::filesUnder(actualDir.path());

    // A forwarded message is expected as the split of the attachment that holds it.
    for (const auto &entry : fs::directory_iterator(expectedRoot / "PJBrutes")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || !name.ends_with(kForwardedSuffix))
            continue;
        const std::string attachment = "PJBrutes/" + name.substr(0, name.size() - kForwardedSuffix.size());
        ASSERT_TRUE(actual.count(attachment)) << where << ": no attachment " << attachment;
        expectSameSplit(entry.path(), actual[attachment], where + " > " + attachment);
        actual.erase(attachment);
    }
    auto expected = zeltest::filesUnder(expectedRoot);
    std::erase_if(expected, [](const auto &file) { return file.first.find(kForwardedSuffix) != std::string::npos; });
    EXPECT_EQ(actual, expected) << where;
}

class MimeDifferential : public ::testing::TestWithParam<std::string> { };

TEST_P(MimeDifferential, SplitsLikePythonEmail)
{
    const fs::path message = zeltest::mimeSamplePath(GetParam());
    zeltest::TempDir expectedDir;
    const std::string command = "/usr/bin/python3 '" + kOracle.string() + "' '" + message.string() + "' '"
        + expectedDir.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    expectSameSplit(expectedDir.path(), zeltest::readFile(message), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MimeDifferential,
    ::testing::ValuesIn(zeltest::kMimeSamples),
    [](const auto &info) { return zeltest::mimeSampleTestName(info.param); });

} // namespace
