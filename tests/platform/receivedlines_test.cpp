#include "platform/receivedlines.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QList>

#include <algorithm>

namespace {

void deliver(ReceivedLines &received, QByteArray bytes)
{
    QBuffer read(&bytes);
    read.open(QIODevice::ReadOnly);
    received.readFrom(read, bytes.size());
}

// The bytes in reads of readSize, each read followed by what the socket takes off: the reply's text until its end
// has come, then the lines that follow it.
struct Taken
{
    QByteArray text;
    qsizetype completeAfter = -1; // bytes delivered when the end of the reply was seen
    QList<QByteArray> linesAfter;
    qsizetype leftOver = 0;
};

Taken takeInReads(const QByteArray &stream, qsizetype readSize)
{
    ReceivedLines received;
    Taken taken;
    for (qsizetype at = 0; at < stream.size(); at += readSize) {
        deliver(received, stream.mid(at, readSize));
        if (taken.completeAfter < 0 && received.takeMultiLineText(taken.text))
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
