#include "platform/smtpreply.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// What the replies of a stream come to: each reply's code and text, then where the taking stands once the stream is
// exhausted or a bound is passed.
struct Taken
{
    QStringList replies;
    SmtpReplyState last = SmtpReplyState::Incomplete;

    bool operator==(const Taken &) const = default;
};

void PrintTo(const Taken &taken, std::ostream *out)
{
    *out << taken.replies.size() << " replies (" << taken.replies.join(u'|').left(200).toStdString() << "), then "
         << static_cast<int>(taken.last);
}

// The stream in reads of readSize bytes, replies taken after each read as the socket takes them.
Taken takeInReads(const QByteArray &stream, qsizetype readSize)
{
    ReceivedLines received;
    QStringList lines;
    Taken taken;
    for (qsizetype at = 0; at < stream.size() && taken.last == SmtpReplyState::Incomplete; at += readSize) {
        QByteArray read = stream.mid(at, readSize);
        QBuffer device(&read);
        device.open(QIODevice::ReadOnly);
        received.readFrom(device, read.size());
        SmtpReply reply;
        while ((taken.last = takeSmtpReply(received, lines, reply)) == SmtpReplyState::Complete) {
            taken.replies << QString::number(reply.code) + u' ' + reply.text;
            lines.clear();
        }
    }
    return taken;
}

QByteArray lineOf(qsizetype bytes)
{
    return "250 " + QByteArray(bytes - 4, 'x');
}

// Each bound holds line by line: a stream gives the same replies, and meets the same bound at the same reply,
// whether it comes in one read or byte by byte.
TEST(SmtpReplies, TheBoundsHoldHoweverTheBytesAreCutIntoReads)
{
    const QByteArray many = QByteArray("250-hi\r\n").repeated(kMaxSmtpReplyLines - 1);
    const struct
    {
        const char *name;
        QByteArray stream;
        Taken taken;
    } cases[] = {
        {"a multi-line reply and a bare code", "250-hi\r\n250-SIZE 10\r\n250 AUTH LOGIN\r\n354\n",
         {{"250 250-hi\n250-SIZE 10\n250 AUTH LOGIN", "354 354"}, SmtpReplyState::Incomplete}},
        {"no code", "hello\r\n", {{"0 hello"}, SmtpReplyState::Incomplete}},
        {"a reply of as many lines as may be", many + "250 last\r\n",
         {{"250 " + QString::fromLatin1(many).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + "250 last"},
          SmtpReplyState::Incomplete}},
        {"a reply of a line more", "220 hello\r\n" + many + "250-more\r\n250 last\r\n",
         {{"220 220 hello"}, SmtpReplyState::ReplyTooLong}},
        {"1,501 lines", "220 hello\r\n" + QByteArray("250-hi\r\n").repeated(1500) + "250 last\r\n",
         {{"220 220 hello"}, SmtpReplyState::ReplyTooLong}},
        {"a line as long as may be", lineOf(kMaxSmtpReplyLineBytes) + "\r\n",
         {{"250 " + QString::fromLatin1(lineOf(kMaxSmtpReplyLineBytes))}, SmtpReplyState::Incomplete}},
        {"a line as long as may be, unfinished", lineOf(kMaxSmtpReplyLineBytes) + "\r",
         {{}, SmtpReplyState::Incomplete}},
        {"a byte longer", "220 hello\r\n" + lineOf(kMaxSmtpReplyLineBytes + 1) + "\r\n",
         {{"220 220 hello"}, SmtpReplyState::LineTooLong}},
        {"a byte longer, unfinished", lineOf(kMaxSmtpReplyLineBytes + 1) + "\r", {{}, SmtpReplyState::LineTooLong}},
        {"100 KB on one line", "220 " + QByteArray(100'000, 'x') + "\r\n250 ok\r\n", {{}, SmtpReplyState::LineTooLong}},
    };
    for (const auto &[name, stream, taken] : cases) {
        SCOPED_TRACE(name);
        for (const qsizetype readSize : {stream.size(), qsizetype(4096), qsizetype(7), qsizetype(1)}) {
            SCOPED_TRACE(readSize);
            EXPECT_EQ(takeInReads(stream, readSize), taken);
        }
    }
}

} // namespace
