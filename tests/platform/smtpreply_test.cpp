#include "platform/smtpreply.h"

#include "platform/server_text.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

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

// The stream in reads of readSize bytes, replies taken after each read as the socket takes them; each line goes to
// eachLine.
Taken takeInReads(const QByteArray &stream, qsizetype readSize,
                  const std::function<void(const QByteArray &)> &eachLine = {})
{
    ReceivedLines received;
    SmtpReplyLines lines;
    Taken taken;
    for (qsizetype at = 0; at < stream.size() && taken.last == SmtpReplyState::Incomplete; at += readSize) {
        QByteArray read = stream.mid(at, readSize);
        QBuffer device(&read);
        device.open(QIODevice::ReadOnly);
        received.readFrom(device, read.size());
        SmtpReply reply;
        while ((taken.last = takeSmtpReply(received, lines, reply, eachLine)) == SmtpReplyState::Complete) {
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
         {{"250 " + QStringLiteral("250-hi\n").repeated(SmtpReplyLines::kShownLines) + "…"}, SmtpReplyState::Incomplete}},
        {"a reply of a line more", "220 hello\r\n" + many + "250-more\r\n250 last\r\n",
         {{"220 220 hello"}, SmtpReplyState::ReplyTooLong}},
        {"1,501 lines", "220 hello\r\n" + QByteArray("250-hi\r\n").repeated(1500) + "250 last\r\n",
         {{"220 220 hello"}, SmtpReplyState::ReplyTooLong}},
        {"a line as long as may be", lineOf(kMaxSmtpReplyLineBytes) + "\r\n",
         {{"250 " + QString::fromLatin1(lineOf(servertext::kReadableChars)) + "…"}, SmtpReplyState::Incomplete}},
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

// Of a reply's text only what a person reads is kept, whatever its length; every line still goes whole to the one who
// reads the extensions of an EHLO reply.
TEST(SmtpReplies, OnlyTheReadableStartOfTheTextIsKept)
{
    // A 550 reply of `count` numbered lines of `bytes` bytes each.
    const auto lines = [](int count, qsizetype bytes) {
        QByteArray stream;
        for (int i = 1; i <= count; ++i) {
            QByteArray line = QByteArray("550") + (i < count ? '-' : ' ') + QByteArray::number(i) + ' ';
            stream += line + QByteArray(bytes - line.size(), 'x') + "\r\n";
        }
        return stream;
    };
    // Each of the first lines of the longest reply, cut, then a line that says more came.
    QString longest;
    for (int i = 1; i <= SmtpReplyLines::kShownLines; ++i)
        longest += QStringLiteral("550-%1 ").arg(i) + QString(servertext::kReadableChars - 6, u'x') + "…\n";
    longest += "…";
    const struct
    {
        const char *name;
        QByteArray stream;
        QString kept;
    } cases[] = {
        {"a refusal as servers give it", "550-5.1.1 <jean@example.org>: unknown\r\n550 5.1.1 see the help page\r\n",
         "550-5.1.1 <jean@example.org>: unknown\n550 5.1.1 see the help page"},
        {"accents", "550 Adresse refus\xc3\xa9\x65\r\n", "550 Adresse refusée"},
        {"control characters", "550 tab\tbell\x07 cr\r esc\x1b del\x7f nul" + QByteArray(1, '\0') + "\r\n",
         "550 tab?bell? cr? esc? del? nul?"},
        {"as many lines as are shown", lines(SmtpReplyLines::kShownLines, 20),
         QString::fromLatin1(lines(SmtpReplyLines::kShownLines, 20)).replace("\r\n", "\n").chopped(1)},
        {"a line more", "550-first\r\n550-2\r\n550-3\r\n550-4\r\n550-5\r\n550 sixth\r\n",
         "550-first\n550-2\n550-3\n550-4\n550-5\n…"},
        {"a line as long as is shown", "550 " + QByteArray(servertext::kReadableChars - 4, 'x') + "\r\n",
         "550 " + QString(servertext::kReadableChars - 4, u'x')},
        {"a character longer", "550 " + QByteArray(servertext::kReadableChars - 3, 'x') + "\r\n",
         "550 " + QString(servertext::kReadableChars - 4, u'x') + "…"},
        {"the longest reply read", lines(kMaxSmtpReplyLines, 65'000), longest},
    };
    for (const auto &[name, stream, kept] : cases) {
        SCOPED_TRACE(name);
        QList<qsizetype> seen;
        EXPECT_EQ(takeInReads(stream, 64 << 10, [&](const QByteArray &line) { seen << line.size(); }),
                  (Taken{{"550 " + kept}, SmtpReplyState::Incomplete}));
        QList<qsizetype> whole;
        for (const QByteArray &line : stream.chopped(1).split('\n'))
            whole << line.size() - 1; // without its CR
        EXPECT_EQ(seen, whole);
    }
}

} // namespace
