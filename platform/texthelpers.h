#pragma once

#include <QString>

// The text operations the whole client shares. They keep no state and touch no file, so the engine and
// the windows call them as TextHelpers::mystr and the like, without an application object or a running GUI.
// Positions start at 1, 0 means "not found", and every comparison ignores letter case.
class TextHelpers
{
public:
    // Decimal text of at least two characters: 7 gives "07", -3 gives "-3".
    static QString mystr(int n);
    // Decimal text with zeros put in front up to the width, never more than 14 of them.
    static QString strNDigits(qint64 n, int width);
    // "DD/MM/YY" or "DD/MM/YYYY" to "YYYY-MM-DD"; two-digit years are in the 1900s.
    static QString conformerdate(const QString &date);
    // Reply quoting: ">" in front and after every LF.
    static QString quotemesage(const QString &text);
    // "'", "’" and "‘" each become "''" (SQL text literal quoting).
    static QString Replaceapostrophe(const QString &text);
    // Upper case with the French accented letters folded to plain ones ("Cœur" gives "COEUR").
    static QString MyUpperCase(const QString &text);
    // The content of the n-th element <tag ...>content</tag> at or after position; position comes back
    // just inside that element's closing tag, so passing it in again walks repeated elements.
    static bool ExtractXMLBLock(const QString &source, const QString &tag, int n, QString &content, int &position);
    // Splits a patient (HPRIM) header off the front of a message text; false, with the whole text as the
    // body, when the text carries none.
    static bool extracthprim(const QString &text, QString &header, QString &body);
    // Decodes the RFC 2047 encoded words of a one-line header value such as a subject.
    static QString Decodesubject(const QString &text);
};
