/*
 * Tests TextLineReader, which opens a file in a given encoding and hands out one line per call to
 * next() until it returns nullopt. Any of CR, LF and CRLF ends a line, a last line end adds no
 * empty line, and a missing file reads as closed with no lines. It also tests readHeaderLines,
 * which returns the lines before the first empty line and, when asked, joins folded continuation
 * lines onto their field.
 */
#include "engine/text_lines.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qtest::qpath;

// Calls next() until it returns nullopt and keeps every line, in file order.
QStringList allLines(TextLineReader &reader)
{
    QStringList lines;
    while (const std::optional<QString> line = reader.next())
        lines.append(*line);
    return lines;
}

struct LineCase
{
    const char *name;
    std::string content;
    QStringList lines;
};

// Files are read in blocks of 4,096 bytes: lines and line ends that straddle a block are among the cases.
const std::string kBlockOfX(4095, 'x');
// In "un\r\r\ndeux" the first CR ends "un" and the following CRLF ends an empty line. The 4,095
// x's put the CR of a CRLF on the last byte of the first block and its LF on the first byte of the
// next, and that pair must still count as one line end.
const LineCase kLineCases[] = {
    {"CrLf", "un\r\ndeux\r\n", {"un", "deux"}},
    {"LfWithoutAFinalEnd", "un\ndeux", {"un", "deux"}},
    {"CrOnly", "un\rdeux\r", {"un", "deux"}},
    {"CrCrLfLeavesAnEmptyLine", "un\r\r\ndeux", {"un", "", "deux"}},
    {"EmptyLines", "\n\n", {"", ""}},
    {"EmptyFile", "", {}},
    {"Windows1252", "\x80 \xe9t\xe9\r\n", {QString::fromUtf8("€ été")}},
    {"LongLineOverSeveralBlocks", std::string(9000, 'y') + "\r\nfin", {QString(9000, u'y'), "fin"}},
    {"CrLfAcrossTwoBlocks", kBlockOfX + "\r\nfin", {QString::fromStdString(kBlockOfX), "fin"}},
    {"LfLastByteOfABlock", kBlockOfX + "\nfin\n", {QString::fromStdString(kBlockOfX), "fin"}},
};

class TextLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(TextLines, EveryLineEndEndsALine)
{
    zeltest::TempDir dir;
    zeltest::writeFile(dir.path() / "file.txt", GetParam().content);
    // Windows-1252 decoding makes 0x80 read as € and 0xE9 as é.
    TextLineReader reader(qpath(dir.path() / "file.txt"), TextEncoding::Windows1252);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(allLines(reader), GetParam().lines);
    // Once the lines are exhausted, next() keeps returning nullopt.
    EXPECT_EQ(reader.next(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Files, TextLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST(TextLineReader, AMissingFileHasNoLines)
{
    zeltest::TempDir dir;
    TextLineReader reader(qpath(dir.path() / "missing.txt"), TextEncoding::Windows1252);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(TextLineReader, AHeaderEndsAtItsFirstEmptyLineWithItsFoldedFieldsJoined)
{
    zeltest::TempDir dir;
    zeltest::writeFile(dir.path() / "brut.txt",
                       "Subject: =?ISO-8859-1?Q?R=E9sultats?=\r\n =?ISO-8859-1?Q?_bilan?=\r\n\tsuite\r\nTo: a@x.fr\r\n"
                       "\r\nSubject: body\r\n");
    // With joining, each continuation line is appended with its leading blank or tab kept and its
    // line end removed, and encoded words are left undecoded.
    EXPECT_EQ(readHeaderLines(qpath(dir.path() / "brut.txt"), true),
              QStringList({"Subject: =?ISO-8859-1?Q?R=E9sultats?= =?ISO-8859-1?Q?_bilan?=\tsuite", "To: a@x.fr"}));
    // Without joining, the three pieces of the Subject and the To line come back as four lines,
    // and the body after the blank line is still not read.
    EXPECT_EQ(readHeaderLines(qpath(dir.path() / "brut.txt"), false).size(), 4);
}

} // namespace
