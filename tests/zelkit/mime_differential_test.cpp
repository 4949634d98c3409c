// The splitter against Python's email package: both split the same real-looking messages, and every file must
// match byte for byte (body text in Windows-1252, HTML, attachment names and contents).
#include "mime_test_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

const fs::path kOracle = zeltest::testScript("mime_oracle.py");
const fs::path kGenerator = zeltest::testScript("mime_generate.py");

constexpr std::string_view kForwardedSuffix = ".parts";

// Whether the split agrees; each difference is reported.
bool expectSameSplit(const fs::path &expectedRoot, const std::string &message, const std::string &where)
{
    zeltest::TempDir actualDir;
    const zeltest::MessageFolder folder(actualDir.path());
    const int status = zeltest::splitInto(message, folder);
    EXPECT_EQ(status, 0) << where;
    bool same = status == 0;
    auto actual = zeltest::filesUnder(actualDir.path());

    // A forwarded message is expected as the split of the attachment that holds it.
    for (const auto &entry : fs::directory_iterator(expectedRoot / "PJBrutes")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || !name.ends_with(kForwardedSuffix))
            continue;
        const std::string attachment = "PJBrutes/" + name.substr(0, name.size() - kForwardedSuffix.size());
        if (!actual.count(attachment)) {
            ADD_FAILURE() << where << ": no attachment " << attachment;
            return false;
        }
        same = expectSameSplit(entry.path(), actual[attachment], where + " > " + attachment) && same;
        actual.erase(attachment);
    }
    auto expected = zeltest::filesUnder(expectedRoot);
    std::erase_if(expected, [](const auto &file) { return file.first.find(kForwardedSuffix) != std::string::npos; });
    EXPECT_EQ(actual, expected) << where;
    return same && actual == expected;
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

// Hundreds of generated messages in the shapes real mailers give (header spellings, folding, RFC 2231 names,
// charsets, nesting, broken structures, HTML-only bodies).
TEST(MimeDifferentialGenerated, RealWorldShapesSplitLikePythonEmail)
{
    zeltest::TempDir dir;
    const fs::path messages = dir.path() / "messages";
    const fs::path expected = dir.path() / "expected";
    const std::string command = "/usr/bin/python3 '" + kGenerator.string() + "' '" + messages.string()
        + "' && /usr/bin/python3 '" + kOracle.string() + "' --each '" + messages.string() + "' '" + expected.string()
        + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(messages))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 100u);
    size_t agreed = 0;
    for (const fs::path &file : files) {
        if (expectSameSplit(expected / file.stem(), zeltest::readFile(file), file.filename().string()))
            ++agreed;
    }
    std::cout << agreed << " of " << files.size() << " generated messages split like Python's email package\n";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MimeDifferential,
    ::testing::ValuesIn(zeltest::kMimeSamples),
    [](const auto &info) { return zeltest::mimeSampleTestName(info.param); });

} // namespace
