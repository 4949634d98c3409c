/*
 * Tests the flat form of TypPieceJointe: a ZELC-200 magic, a 32-bit version, a 64-byte sender
 * field, a length-prefixed recipient text and an entry count. Each entry has a 48-byte information
 * block, a name length, the name and the data, and the form ends with a 32-bit zero. Containers
 * built with the setters and AddBlock are flattened with GetStruct and compared with bytes laid
 * out by hand. Forms built with the containerbytes helpers are loaded with LoadStruct, read back
 * with GetDataN and flattened again. Truncated and malformed forms must load nothing, and the
 * limits on fields and entries return error codes.
 */
#include "container_bytes.h"
#include "typpiecejointe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace zelkit;
using namespace containerbytes;

namespace {

// The expected LoadStruct result defaults to 0. The container is returned whatever the result, so
// tests can check what a failed load left behind.
TypPieceJointe loaded(std::string_view flat, int expectedResult = 0)
{
    TypPieceJointe container;
    EXPECT_EQ(container.LoadStruct(flat), expectedResult);
    return container;
}

std::string flattened(const TypPieceJointe &container)
{
    std::string flat;
    container.GetStruct(flat);
    return flat;
}

// Calls GetDataN from index 0 until it returns nonzero, so the result lists the indexes that
// succeed in a row.
std::vector<std::pair<std::string, std::string>> entriesOf(const TypPieceJointe &container)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string_view name, data;
    for (std::size_t i = 0; container.GetDataN(i, name, data) == 0; ++i)
        entries.emplace_back(name, data);
    return entries;
}

TEST(TypPieceJointe, EmptyContainerIs88BytesAndTheRecipientText)
{
    TypPieceJointe container;
    ASSERT_EQ(container.SetExpediteur("drmartin"), 0);
    ASSERT_EQ(container.SetDestinataire("dupont"), 0);
    // 8 bytes of magic, version 1, the sender padded with NULs to 64 bytes, the recipient length 6
    // and its text, then 8 zero bytes for an entry count of 0 and the closing zero. That is 88
    // bytes plus 6.
    const std::string expected = std::string("ZELC-200") + std::string("\0\0\0\1", 4) + "drmartin" +
                                 std::string(56, '\0') + std::string("\0\0\0\6", 4) + "dupont" +
                                 std::string(8, '\0');
    EXPECT_EQ(flattened(container), expected);
    EXPECT_EQ(expected.size(), 88u + 6u);

    EXPECT_EQ(flattened(TypPieceJointe()).size(), 88u);
}

TEST(TypPieceJointe, EntriesAreLaidOutInTheOrderAdded)
{
    TypPieceJointe container;
    ASSERT_EQ(container.SetExpediteur("drmartin"), 0);
    ASSERT_EQ(container.SetDestinataire("dupont"), 0);
    // AddBlock takes the data first and the name second.
    ASSERT_EQ(container.AddBlock(TypInfo{}, std::string("AB\0C", 4), "b.pdf"), 0);
    ASSERT_EQ(container.AddBlock(TypInfo{}, "", "vide/"), 0);

    // The first entry written out field by field: information block (type and creator "????", data length 4 at
    // offset 40), name length, name, data.
    const std::string firstEntry = std::string(24, '\0') + "????????" + std::string(8, '\0') +
                                   std::string("\0\0\0\4", 4) + std::string(4, '\0') + std::string("\0\0\0\5", 4) +
                                   "b.pdf" + std::string("AB\0C", 4);
    // 48 bytes of information block, then 4 for the name length, 5 for the name and 4 for the
    // data.
    ASSERT_EQ(firstEntry.size(), 48u + 4 + 5 + 4);
    // A file of 0 bytes has a data length of 0 and no data; a name with "/" is carried as it is.
    const std::string secondEntry = std::string(24, '\0') + "????????" + std::string(16, '\0') +
                                    std::string("\0\0\0\5", 4) + "vide/";
    // head covers the form up to the recipient text. Then come the count 2, the entries in the
    // order added and the closing zero.
    const std::string expected = head("drmartin", "dupont") + std::string("\0\0\0\2", 4) + firstEntry +
                                 secondEntry + std::string(4, '\0');
    EXPECT_EQ(flattened(container), expected);
}

TEST(TypPieceJointe, LoadsWhatItFlattened)
{
    const std::string binary("\0\x01\xFF\0", 4);
    // Names are carried as given, including ../x, non-ASCII bytes and an empty name; the data
    // holds NUL and 0xFF.
    const std::string flat = container({entry("../x", binary), entry("compte rendu é.pdf", "%PDF"), entry("", "")},
                                       "drmartin", "dupont,durand");
    const TypPieceJointe back = loaded(flat);
    EXPECT_EQ(back.GetExpediteur(), "drmartin");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entriesOf(back), (Entries{{"../x", binary}, {"compte rendu é.pdf", "%PDF"}, {"", ""}}));
    // For this input, loading and flattening again gives back the same bytes.
    EXPECT_EQ(flattened(back), flat);
}

TEST(TypPieceJointe, InformationFieldsAreKeptAndFillersCleared)
{
    // Every byte of the block set; the fillers at 6 and 18 come back as 0, the rest as read.
    std::string block;
    // The block bytes rise from 0x41, so any byte that is moved or cleared shows as a different
    // value.
    for (int i = 0; i < 40; ++i)
        block += static_cast<char>(0x41 + i);
    // Bytes 40 to 43 hold the data length, 3, which matches the three data bytes "abc" that follow
    // the one-byte name.
    block += be32(3) + "wxyz";
    const std::string flat = container({block + be32(1) + "n" + "abc"});
    std::string expected = flat;
    // The block starts after the header and the 4-byte entry count.
    const std::size_t blockAt = head("drmartin", "dupont,durand").size() + 4;
    expected.replace(blockAt + 6, 2, std::string(2, '\0'));
    expected.replace(blockAt + 18, 2, std::string(2, '\0'));
    EXPECT_EQ(flattened(loaded(flat)), expected);
}

// The magic may start at any offset from 0 to 64, so a prefix of 65 bytes hides it. The match is
// case-sensitive, and input of 72 bytes or less is not searched at all.
TEST(TypPieceJointe, MagicIsLookedForInTheFirst72Bytes)
{
    const std::string flat = container({entry("a", "1")});
    EXPECT_EQ(entriesOf(loaded("8 bytes!" + flat)).size(), 1u);
    EXPECT_EQ(entriesOf(loaded(std::string(64, 'x') + flat)).size(), 1u);
    EXPECT_EQ(entriesOf(loaded(std::string(65, 'x') + flat)).size(), 0u);
    EXPECT_EQ(entriesOf(loaded("zelc-200" + flat.substr(8))).size(), 0u);
    // A string of at most 72 bytes is not searched.
    EXPECT_EQ(entriesOf(loaded(flat.substr(0, 72))).size(), 0u);
}

// Any cut short of the whole form minus 4 bytes loads no entries, even a cut that keeps the
// complete first entry. Only the closing zero may be missing, wholly or in part.
TEST(TypPieceJointe, EveryTruncationLoadsNothing)
{
    const std::string flat = container({entry("a.txt", "premier"), entry("b.txt", std::string(300, 'b'))});
    // Only the final 32-bit 0 may be missing.
    for (std::size_t length = 0; length < flat.size() - 4; ++length)
        ASSERT_EQ(entriesOf(loaded(flat.substr(0, length))).size(), 0u) << length;
    for (std::size_t length = flat.size() - 4; length <= flat.size(); ++length)
        EXPECT_EQ(entriesOf(loaded(flat.substr(0, length))).size(), 2u) << length;
}

struct HostileCase
{
    const char *label;
    std::string flat;
};

// Lets gtest print a case by its label rather than its bytes, which can run to thousands.
void PrintTo(const HostileCase &hostile, std::ostream *out)
{
    *out << hostile.label;
}

class HostileFlatForm : public testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileFlatForm, LoadsNothing)
{
    // A rejected form also leaves the sender empty, so nothing from its header is kept either.
    const TypPieceJointe container = loaded(GetParam().flat);
    EXPECT_EQ(container.GetNbFiles(), 0u);
    EXPECT_EQ(container.GetExpediteur(), "");
}

// A well-formed header with a freely chosen count, so the count can disagree with the entries that
// follow.
std::string withCount(uint32_t count, const std::string &entries)
{
    return head("drmartin", "dupont") + be32(count) + entries + be32(0);
}

std::string manyEntries(int count)
{
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += entry("f", "");
    return entries;
}

// Each form below must be rejected: a count above 1000, a 64-byte sender with no NUL, recipient
// text above 9999 bytes, a length that is negative as a signed 32-bit value, a length that runs
// past the end, or a second entry that is cut short.
INSTANTIATE_TEST_SUITE_P(
    Forms, HostileFlatForm,
    testing::Values(
        HostileCase{"MoreThan1000Files", withCount(1001, manyEntries(1001))},
        HostileCase{"HugeCount", withCount(0x7FFFFFFF, manyEntries(2))},
        HostileCase{"SenderWithoutNul", "ZELC-200" + be32(1) + std::string(64, 'S') + be32(0) + be32(1) +
                                            entry("a", "1") + be32(0)},
        HostileCase{"RecipientTextAbove9999", "ZELC-200" + be32(1) + senderField("drmartin") + be32(10000) +
                                                  std::string(10000, 'r') + be32(1) + entry("a", "1") + be32(0)},
        HostileCase{"NegativeRecipientLength", "ZELC-200" + be32(1) + senderField("drmartin") + be32(0xFFFFFFFF) +
                                                   be32(1) + entry("a", "1") + be32(0)},
        HostileCase{"NegativeNameLength", withCount(1, infoBlock(1) + be32(0xFFFFFFF0) + "a1")},
        HostileCase{"NameLongerThanTheRest", withCount(1, infoBlock(1) + be32(0x7FFFFFFF) + "a1")},
        HostileCase{"NegativeDataLength", withCount(1, infoBlock(0xFFFFFFFF) + be32(1) + "a1")},
        HostileCase{"DataLongerThanTheRest", withCount(1, infoBlock(0x7FFFFFFF) + be32(1) + "a1")},
        HostileCase{"SecondEntryTruncated", withCount(2, entry("a", "1") + infoBlock(10) + be32(1) + "b")}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.label); });

// A count of 0, or one negative as a signed value, loads no file. Unlike the forms above, it keeps
// the sender.
TEST(TypPieceJointe, CountOfZeroOrLessLoadsNoFile)
{
    const std::string recipients = "dupont";
    for (const uint32_t count : {0u, 0xFFFFFFFFu}) {
        const TypPieceJointe container = loaded(head("drmartin", recipients) + be32(count) + be32(0));
        EXPECT_EQ(container.GetNbFiles(), 0u);
        EXPECT_EQ(container.GetExpediteur(), "drmartin");
    }
}

TEST(TypPieceJointe, ExactlyAThousandFilesLoad)
{
    EXPECT_EQ(loaded(withCount(1000, manyEntries(1000))).GetNbFiles(), 1000u);
}

TEST(TypPieceJointe, Version2IsReportedWithItsFiles)
{
    // A version 2 form still loads its entries, but LoadStruct returns -16.
    TypPieceJointe version2 = loaded(container({entry("a", "1")}, "drmartin", "dupont", 2), -16);
    EXPECT_EQ(version2.GetNbFiles(), 1u);
    // AddBlock on such a container also returns -16, yet index 1 then reads back with empty data.
    EXPECT_EQ(version2.AddBlock(TypInfo{}, "data", "b"), -16);
    std::string_view name, data;
    ASSERT_EQ(version2.GetDataN(1, name, data), 0);
    EXPECT_EQ(data, "");
}

// A sender may have up to 63 bytes, leaving room for its NUL in the 64-byte field. The recipient
// text may have up to 9999 bytes, and there may be up to 1000 entries. Past these limits the
// setters return -50 and AddBlock returns -33, and the container keeps 1000 entries.
TEST(TypPieceJointe, FieldsAndTablesAreBounded)
{
    TypPieceJointe container;
    EXPECT_EQ(container.SetExpediteur(std::string(63, 'k')), 0);
    EXPECT_EQ(container.GetExpediteur(), std::string(63, 'k'));
    EXPECT_EQ(container.SetExpediteur(std::string(64, 'k')), -50);
    EXPECT_EQ(container.SetDestinataire(std::string(9999, 'r')), 0);
    EXPECT_EQ(container.SetDestinataire(std::string(10000, 'r')), -50);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(container.AddBlock(TypInfo{}, "", "f"), 0);
    EXPECT_EQ(container.AddBlock(TypInfo{}, "", "f"), -33);
    EXPECT_EQ(container.GetNbFiles(), 1000u);

    std::string_view name, data;
    EXPECT_EQ(container.GetDataN(999, name, data), 0);
    // GetDataN returns -1 for an index past the last entry.
    EXPECT_EQ(container.GetDataN(1000, name, data), -1);
}

} // namespace
