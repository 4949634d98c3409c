#pragma once

#include <QByteArray>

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
    // Moves the lines of a POP3 multi-line reply (RFC 1939, 3) into text as they come, a line not complete yet
    // included, without the byte-stuffing of lines that begin with "."; true once the terminating line has come, which
    // is taken off too. The text grows as the bytes come, so that a large reply, or a long line, is held only once.
    bool takeMultiLineText(QByteArray &text);

private:
    // The first line end; -1 when none has come.
    qsizetype lineEnd();
    void drop(qsizetype count);

    QByteArray m_bytes;
    qsizetype m_searched = 0; // the bytes at the front known to hold no line end
    bool m_inLine = false;    // the start of the line in hand has gone into the text already
};
