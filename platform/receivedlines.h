#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class QIODevice;

// The bytes received from a mail server (POP3, SMTP) and not handled yet, taken off line by line. Each byte is looked
// at once, however many reads a long line takes to arrive.
class ReceivedLines
{
public:
    // Up to that many bytes from the device, into the room the bytes taken off left.
    void readFrom(QIODevice &device, qint64 most);
    void clear() { *this = {}; }
    // Once nothing more can be taken: the start of a line not complete yet.
    qsizetype size() const { return m_bytes.size(); }

    // The next complete line, without its line end (CR LF or a bare LF); false while none is complete.
    bool takeLine(QByteArray &line);
    enum class MultiLine {
        Incomplete, // more is to come
        Complete,   // the terminating line has come, and is taken off too
        Full,       // the bytes in hand would take the text past its bound: they stay in hand
    };
    // Moves the lines of a POP3 multi-line reply (RFC 1939, 3) into text as they come, a line not complete yet
    // included, without the byte-stuffing of lines that begin with ".", as long as the text stays within `most`
    // bytes. The text grows as the bytes come, so that a large reply, or a long line, is held only once.
    MultiLine takeMultiLineText(QByteArray &text, qsizetype most);
    // Passes over the lines of a multi-line reply as takeMultiLineText would take them, holding none of them: the
    // bytes of their text are added to `count`. True once the terminating line has come.
    bool skipMultiLineText(qsizetype &count);
    // Hands each line of a multi-line reply to `each` once it is complete, unstuffed and without its line end; a line
    // longer than `most` bytes is passed over, never held, its bytes added to `passedOver` as they come. True once
    // the terminating line has come.
    bool takeMultiLineLines(qsizetype most, qsizetype &passedOver, const std::function<void(QByteArrayView)> &each);

private:
    // Hands the lines to `take` piece by piece (a line, or as much of it as has come), unstuffed, until the
    // terminating line has come or `take` refuses a piece, which stays in hand.
    template <typename Take>
    MultiLine walkMultiLine(Take take);
    // The first line end; -1 when none has come.
    qsizetype lineEnd();
    void drop(qsizetype count);

    QByteArray m_bytes;
    qsizetype m_searched = 0; // the bytes at the front known to hold no line end
    bool m_inLine = false;    // the start of the line in hand has gone into the text already
    // takeMultiLineLines: the start of a line that came in pieces, unless it is past its bound.
    QByteArray m_lineStart;
    bool m_lineTooLong = false;
};
