// What a listing keeps of what a server lists: the highest numbers, however far apart, and the ids that name one
// message alone, those shared with a message outside the window included.
#include "platform/pop3listing.h"

#include "platform/bloomfilter.h"
#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

namespace {

constexpr qint64 kLargest = std::numeric_limits<int>::max();

// The window as "number:size:id", highest first, "-" for none; an id that names no message in brackets.
QStringList window(const Pop3Listing &listing)
{
    QStringList lines;
    for (int at = 0; at < listing.messages(); ++at) {
        const int number = listing.number(at);
        const QByteArray size = listing.sizeText(number);
        const QByteArray listed = listing.listedUniqueId(number);
        const QByteArray id = listing.uniqueId(number);
        lines << QStringLiteral("%1:%2:%3")
                     .arg(number)
                     .arg(size.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(size))
                     .arg(listed.isEmpty() ? QStringLiteral("-")
                          : id.isEmpty()   ? u'[' + QString::fromLatin1(listed) + u']'
                                           : QString::fromLatin1(id));
    }
    return lines;
}

// The window holds the highest numbers listed, each once as first listed, whatever their order and however far
// apart; the others count as listed below it. A number past any message's or a size that is no number lists nothing.
TEST(Pop3Listing, TheWindowIsTheHighestNumbersListed)
{
    const struct
    {
        const char *name;
        QList<std::pair<qint64, QByteArray>> sizes;
        int window;
        QStringList kept;
        qint64 listed;
    } cases[] = {
        {"sparse, in any order, some listed again",
         {{1, "10"}, {kLargest, "40"}, {1000000, "20"}, {5, "30"}, {1000000, "99"}, {70, "50"}, {kLargest, "41"},
          {0, "1"}, {kLargest + 1, "1"}, {-3, "1"}, {8, "-3"}, {9, "abc"}, {12, "0012"}},
         3, {"2147483647:40:-", "1000000:20:-", "70:50:-"}, 6},
        {"fewer than the window", {{3, "3"}, {1, "1"}, {2, "2"}}, 100000, {"3:3:-", "2:2:-", "1:1:-"}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pop3Listing listing(c.window);
        for (const auto &[number, size] : c.sizes)
            listing.addSize(number, size);
        listing.complete();
        EXPECT_EQ(window(listing), c.kept);
        EXPECT_EQ(listing.listed(), c.listed);
    }

    // Many more than the window, the numbers rising or falling: the highest stay.
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising" : "falling");
        Pop3Listing listing(1000);
        for (qint64 n = 1; n <= 300000; ++n)
            listing.addSize(rising ? n * 7 : (300001 - n) * 7, QByteArray::number(n));
        listing.complete();
        ASSERT_EQ(listing.messages(), 1000);
        EXPECT_EQ(listing.number(0), 2100000);
        EXPECT_EQ(listing.number(999), 2093007);
        EXPECT_EQ(listing.size(2093007), rising ? 299001 : 1000);
        EXPECT_EQ(listing.size(2093000), -1);
        EXPECT_EQ(listing.listed(), 300000);
    }
}

// An id names a message only when it was listed for that message alone: not when another message of the window has
// it, nor when a message below the window has it (the set of ids outside it may say so wrongly, never miss one), nor
// when it is not made of printable ASCII; a message listed again gives its second id to the outside. Whether the
// window was drawn by LIST or by UIDL.
TEST(Pop3Listing, AnIdNamesAMessageOnlyWhenListedForItAlone)
{
    const QList<std::pair<qint64, QByteArray>> ids{
        {1, "x"},        {2, "y"},        {3, "x"},        {4, "q"},     {5, "q"},   {6, "\xff-a"},
        {7, "\xef\xbf\xbd-a"}, {8, "z"}, {8, "w"},        {9, "w"},     {10, "k"},  {11, "m"}};
    const QStringList kept{"11:-:m", "10:-:k", "9:-:[w]", "8:-:z", "7:-:-", "6:-:-", "5:-:[q]", "4:-:[q]", "3:-:[x]"};
    for (const bool bySizes : {true, false}) {
        SCOPED_TRACE(bySizes ? "LIST, then UIDL" : "UIDL alone");
        Pop3Listing listing(9);
        if (bySizes) {
            for (qint64 n = 1; n <= 11; ++n)
                listing.addSize(n, "10");
            listing.complete();
        }
        for (const auto &[number, id] : ids)
            listing.addUniqueId(number, id);
        listing.complete();

        QStringList expected = kept;
        if (bySizes)
            expected.replaceInStrings(":-:", ":10:");
        EXPECT_EQ(window(listing), expected);
        EXPECT_TRUE(listing.mayListOutside("x"));
        EXPECT_TRUE(listing.mayListOutside("y"));
        EXPECT_TRUE(listing.mayListOutside("w"));
        EXPECT_FALSE(listing.mayListOutside("k"));
    }

    // Every message in the window: nothing is listed outside it.
    Pop3Listing whole(100000);
    whole.addUniqueId(1, "a");
    whole.addUniqueId(2, "b");
    whole.complete();
    EXPECT_EQ(window(whole), QStringList({"2:-:b", "1:-:a"}));
    EXPECT_FALSE(whole.mayListOutside("a"));
}

// Without a listing, the messages numbered 1 to STAT's count, held at the largest int; a count that is no number or
// below zero gives none. The count is kept as the server sent it.
TEST(Pop3Listing, WithoutAListingTheCountIsTakenAsFarAsItCanBe)
{
    const struct
    {
        QByteArray count;
        qint64 number;
        QStringList kept;
        qint64 listed;
    } cases[] = {
        {"3", 3, {"3:-:-", "2:-:-"}, 3},
        {"4294967295", 4294967295, {"2147483647:-:-", "2147483646:-:-"}, kLargest},
        {"99999999999999999999", std::numeric_limits<qint64>::max(), {"2147483647:-:-", "2147483646:-:-"}, kLargest},
        {"-5", -5, {}, 0},
        {"trois", -1, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        Pop3Listing listing(2);
        listing.setCount(c.count);
        listing.takeCount();
        EXPECT_EQ(listing.countText(), c.count);
        EXPECT_EQ(listing.count(), c.number);
        EXPECT_EQ(window(listing), c.kept);
        EXPECT_EQ(listing.listed(), c.listed);
        EXPECT_TRUE(listing.fromCount());
    }
}

// The set of ids outside the window never misses one it was given, and at a million ids of a few thousand it wrongly
// claims very few.
TEST(BloomFilter, NeverMissesAnIdAndRarelyClaimsOne)
{
    BloomFilter outside;
    for (int n = 0; n < 1000000; ++n)
        outside.add(QByteArray::number(n).rightJustified(60, '0'));
    int missed = 0;
    int claimed = 0;
    for (int n = 0; n < 1000000; ++n) {
        missed += outside.mayHold(QByteArray::number(n).rightJustified(60, '0')) ? 0 : 1;
        claimed += outside.mayHold(QByteArray::number(n).rightJustified(60, '1')) ? 1 : 0;
    }
    EXPECT_EQ(missed, 0);
    EXPECT_LT(claimed, 100) << "of a million ids never given";
}

} // namespace
