#include "platform/receivedlines.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>

#include <algorithm>
#include <limits>

namespace {

void deliver(ReceivedLines &received, QByteArray bytes)
{
    QBuffer read(&bytes);
    read.open(QIODevice::ReadOnly);
    received.readFrom(read, bytes.size());
}

// The bytes in reads of readSize, each read followed by what the socket takes off: the reply's text until its end
// has come (held up to `most` bytes, then only counted), then the lines that follow it.
struct Taken
{
    QByteArray text;
    bool full = false;     // the text reached its bound; the rest was passed over
    qsizetype skipped = 0; // bytes of text passed over
    qsizetype completeAfter = -1; // bytes delivered when the end of the reply was seen
    QList<QByteArray> linesAfter;
    qsizetype leftOver = 0;
};

bool takeText(ReceivedLines &received, Taken &taken, qsizetype most)
{
    if (!taken.full) {
        const ReceivedLines::MultiLine end = received.takeMultiLineText(taken.text, most);
        taken.full = end == ReceivedLines::MultiLine::Full;
        if (!taken.full)
            return end == ReceivedLines::MultiLine::Complete;
    }
    return received.skipMultiLineText(taken.skipped);
}

Taken takeInReads(const QByteArray &stream, qsizetype readSize, qsizetype most = std::numeric_limits<qsizetype>::max())
{
    ReceivedLines received;
    Taken taken;
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        deliver(received, stream.mid(at, readSize));
        if (taken.completeAfter < 0 && takeText(received, taken, most))
            taken.completeAfter = std::min(at + readSize, stream.size());
        QByteArray line;
        while (taken.completeAfter >= 0 && received.takeLine(line))
            taken.linesAfter << line;
    }
    taken.leftOver = received.size();
    return taken;
}

TEST(ReceivedLines, AMultiLineReplyEndsAtItsTerminatingLineHoweverTheBytesAreCutIntoReads)
{
    struct Case
    {
        QByteArray reply; // up to and with its terminating line
        QByteArray text;
    };
    const QByteArray longLine = QByteArray(300000, 'L') + "\r\n";
    const Case cases[] = {
        {"Texte\r\n.\r\n", "Texte\r\n"},
        {".\r\n", ""},
        {"\r\n.\r\n", "\r\n"},
        {"a\n.\n", "a\n"},
        {"..point\r\n...\r\n.\r\n", ".point\r\n..\r\n"},
        {"fin.\r\n.\r\n", "fin.\r\n"},
        // A point and a carriage return that does not end the line are a stuffed point, not the end.
        {".\rx\r\n.\r\r\n.\r\n", "\rx\r\n\r\r\n"},
        {QByteArray(".\0\r\n.\r\n", 7), QByteArray("\0\r\n", 3)},
        {longLine + ".\r\n", longLine},
        {"x\r\n" + longLine + "..\r\n.\r\n", "x\r\n" + longLine + ".\r\n"},
    };
    const QByteArray next = "+OK 1 2\r\n-ERR";
    for (const Case &c : cases) {
        for (const qsizetype readSize : {1, 2, 3, 4, 5, 7, 4096, 1 << 20}) {
            const QByteArray stream = c.reply + next;
            const Taken taken = takeInReads(stream, readSize);
            const std::string where = c.reply.left(20).toStdString() + ", reads of " + std::to_string(readSize);
            EXPECT_EQ(taken.text, c.text) << where;
            // Seen with the read that brought the last byte of the terminating line, not before, not after.
            const qsizetype readsToTheEnd = (c.reply.size() + readSize - 1) / readSize;
            EXPECT_EQ(taken.completeAfter, std::min(readsToTheEnd * readSize, stream.size())) << where;
            EXPECT_EQ(taken.linesAfter, QList<QByteArray>({"+OK 1 2"})) << where;
            EXPECT_EQ(taken.leftOver, 4) << where;
        }
    }
}

// A text is never held past its bound: up to it, it is taken as it is; past it, the pieces that would cross it are
// passed over to the end of the reply, counted, and what follows the reply is read as before.
TEST(ReceivedLines, AMultiLineTextPastItsBoundIsPassedOverToItsEnd)
{
    const QByteArray text = "a\r\n.b\r\n" + QByteArray(5000, 'L') + "\r\nfin\r\n";
    const QByteArray reply = "a\r\n..b\r\n" + QByteArray(5000, 'L') + "\r\nfin\r\n.\r\n";
    const QByteArray stream = reply + "+OK 1 2\r\n";
    for (const qsizetype most : {text.size(), text.size() - 1, qsizetype(4), qsizetype(0)}) {
        for (const qsizetype readSize : {1, 3, 7, 4096, 1 << 20}) {
            const std::string where = "bound " + std::to_string(most) + ", reads of " + std::to_string(readSize);
            const Taken taken = takeInReads(stream, readSize, most);
            EXPECT_EQ(taken.full, most < text.size()) << where;
            EXPECT_LE(taken.text.size(), most) << where;
            EXPECT_TRUE(text.startsWith(taken.text)) << where;
            EXPECT_EQ(taken.text.size() + taken.skipped, text.size()) << where;
            EXPECT_EQ(taken.completeAfter, std::min((reply.size() + readSize - 1) / readSize * readSize, stream.size()))
                << where;
            EXPECT_EQ(taken.linesAfter, QList<QByteArray>({"+OK 1 2"})) << where;
        }
    }
}

TEST(ReceivedLines, ALineEndsWithCrLfOrALineFeedAndAnUnfinishedOneWaits)
{
    ReceivedLines received;
    QByteArray line;
    deliver(received, "+OK pr");
    EXPECT_FALSE(received.takeLine(line));
    deliver(received, "et\r");
    EXPECT_FALSE(received.takeLine(line));
    deliver(received, "\n+OK nu\nsuite");
    ASSERT_TRUE(received.takeLine(line));
    EXPECT_EQ(line, "+OK pret");
    ASSERT_TRUE(received.takeLine(line));
    EXPECT_EQ(line, "+OK nu");
    EXPECT_FALSE(received.takeLine(line));
    EXPECT_EQ(received.size(), 5);
    deliver(received, "\r\n");
    ASSERT_TRUE(received.takeLine(line));
    EXPECT_EQ(line, "suite");
    EXPECT_EQ(received.size(), 0);
}

} // namespace
