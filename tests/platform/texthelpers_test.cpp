/*
 * Pins down TextHelpers' string utilities through tables of examples: zero-padded numbers,
 * day/month/year dates turned into year-month-day, reply quoting, apostrophe doubling and
 * accent-folding uppercase. Several tests walk ExtractXMLBLock through repeated, nested and
 * truncated elements, using its in-out content and position arguments. extracthprim is checked on
 * a twelve-line header built by a helper, with CR LF, LF and CR line ends, and on texts it must
 * reject unchanged. Decodesubject is checked against a table of MIME encoded words and against
 * Python's email package run as a separate process.
 */
#include "platform/texthelpers.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QProcess>

TEST(TextHelpers, NumbersAsText)
{
    // mystr pads to two digits only; 123 stays whole and negatives keep their sign without
    // padding.
    EXPECT_EQ(TextHelpers::mystr(7), "07");
    EXPECT_EQ(TextHelpers::mystr(0), "00");
    EXPECT_EQ(TextHelpers::mystr(12), "12");
    EXPECT_EQ(TextHelpers::mystr(123), "123");
    EXPECT_EQ(TextHelpers::mystr(-1), "-1");
    EXPECT_EQ(TextHelpers::mystr(-3), "-3");

    // strNDigits pads with zeros up to n characters and never cuts: 20 still gives 15 characters,
    // and the minus sign counts as one character, with padding put before it, giving 0-5.
    EXPECT_EQ(TextHelpers::strNDigits(5, 4), "0005");
    EXPECT_EQ(TextHelpers::strNDigits(12345, 2), "12345");
    EXPECT_EQ(TextHelpers::strNDigits(5, 20), "000000000000005");
    EXPECT_EQ(TextHelpers::strNDigits(-5, 3), "0-5");
    EXPECT_EQ(TextHelpers::strNDigits(1962, 0), "1962");
}

TEST(TextHelpers, Conformerdate)
{
    // Two-digit years get 1900 added, so 62 and 12 both land in the 1900s; a missing or
    // non-numeric year becomes 1900 and other missing parts 00; spaces and letters after the
    // digits are ignored; and an oversized year clamps to 2147483647, the largest int.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"05/03/1962", "1962-03-05"}, {"5/3/62", "1962-03-05"}, {"05/03/12", "1912-03-05"},
        {"", "1900-00-00"},           {"31/12", "1900-12-31"},  {"5 /3x/2012 ", "2012-03-05"},
        {"aa/bb/cc", "1900-00-00"},   {"1/2/99999999999999999999", "2147483647-02-01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextHelpers::conformerdate(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, QuotemesageQuotesAfterEveryLineFeedOnly)
{
    // A '>' goes at the start and after each line end, so a trailing LF leaves a final lone '>'
    // and empty input gives '>'.
    EXPECT_EQ(TextHelpers::quotemesage(""), ">");
    EXPECT_EQ(TextHelpers::quotemesage("a\nb\n"), ">a\n>b\n>");
    // In CR LF the mark goes after the LF only; the next case shows a lone CR also gets one, and
    // an empty line between two LFs still gets its own '>'.
    EXPECT_EQ(TextHelpers::quotemesage("a\r\nb"), ">a\r\n>b");
    // Text written by older programs ends its lines with CR alone.
    EXPECT_EQ(TextHelpers::quotemesage("a\rb\r\n\nc"), ">a\r>b\r\n>\n>c");
}

TEST(TextHelpers, ReplaceapostropheDoublesStraightAndTypographicQuotes)
{
    // Both ’ and ‘ become two straight quotes and existing straight quotes are doubled, so two
    // become four.
    EXPECT_EQ(TextHelpers::Replaceapostrophe("l'avis"), "l''avis");
    EXPECT_EQ(TextHelpers::Replaceapostrophe(QStringLiteral("l’avis")), "l''avis");
    EXPECT_EQ(TextHelpers::Replaceapostrophe(QStringLiteral("‘x’ ''")), "''x'' ''''");
}

TEST(TextHelpers, MyUpperCaseFoldsFrenchAccents)
{
    // Accents are removed and œ splits into OE, while ñ and å are only uppercased and keep their
    // marks.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Cœur", "COEUR"},   {"Hélène", "HELENE"},       {"Müller", "MULLER"},     {"ŒUVRE Ùn Ça", "OEUVRE UN CA"},
        {"àâäÀÂÄ", "AAAAAA"}, {"éèêëÉÈÊË", "EEEEEEEE"}, {"ïîÏÎöôÖÔ", "IIIIOOOO"}, {"ùûüÛÜ", "UUUUU"},
        {"ñå", "ÑÅ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextHelpers::MyUpperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, ExtractXMLBLockWalksRepeatedElements)
{
    const QString source = QStringLiteral("<a>1</a><a>2</a>");
    QString content = QStringLiteral("old");
    // Positions count from 1: after the first call 6 is the '/' of the first closing tag, and
    // after the second, 14 is the '/' of the second.
    int position = 1;
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock(source, "a", 1, content, position));
    EXPECT_EQ(content, "1");
    EXPECT_EQ(position, 6); // inside "</a>" of the first element
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock(source, "a", 1, content, position));
    EXPECT_EQ(content, "2");
    EXPECT_EQ(position, 14);
    // A failed search clears content, unlike a start beyond the text below.
    EXPECT_FALSE(TextHelpers::ExtractXMLBLock(source, "a", 1, content, position));
    EXPECT_EQ(content, "");

    // n = 2 in one call reaches the second element.
    position = 1;
    // The tag matches in any case, so A finds a, and n = 2 skips the first match.
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock(source, "A", 2, content, position));
    EXPECT_EQ(content, "2");
}

TEST(TextHelpers, ExtractXMLBLockOnAnAddressDirectory)
{
    const QString directory = QStringLiteral(
        "<annuaire><utilisateur><nom>Durand</nom><email>d@x.fr</email></utilisateur>\n"
        "<UTILISATEUR><nom>Martin</nom><email>m@x.fr</email></UTILISATEUR></annuaire>");
    QStringList names;
    int position = 1;
    QString element;
    // Each outer call yields one user element in either case, and the inner search restarts from 1
    // within that element's text.
    while (TextHelpers::ExtractXMLBLock(directory, "utilisateur", 1, element, position)) {
        QString name;
        int inner = 1;
        ASSERT_TRUE(TextHelpers::ExtractXMLBLock(element, "nom", 1, name, inner));
        names << name;
    }
    EXPECT_EQ(names, (QStringList{"Durand", "Martin"}));
}

TEST(TextHelpers, ExtractXMLBLockEdgeCases)
{
    QString content = QStringLiteral("kept");
    int position = 1;
    // Attributes of the opening tag are skipped.
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock("<ERR code=\"3\">compte inconnu</ERR>", "ERR", 1, content, position));
    EXPECT_EQ(content, "compte inconnu");

    // An absent tag: false and empty content.
    content = "kept";
    position = 1;
    EXPECT_FALSE(TextHelpers::ExtractXMLBLock("<a>1</a>", "b", 1, content, position));
    EXPECT_EQ(content, "");

    // A start beyond the text: false, content untouched.
    content = "kept";
    position = 50;
    EXPECT_FALSE(TextHelpers::ExtractXMLBLock("<a>1</a>", "a", 1, content, position));
    EXPECT_EQ(content, "kept");
    EXPECT_EQ(position, 50);

    // n below 1: nothing searched, nothing changed.
    position = 1;
    EXPECT_FALSE(TextHelpers::ExtractXMLBLock("<a>1</a>", "a", 0, content, position));
    EXPECT_EQ(content, "kept");
    EXPECT_EQ(position, 1);

    // A truncated text: the opening is there, the closing tag is not.
    for (const char *truncated : {"<a>1</a><a>2", "<a>1</a><a", "<a"}) {
        position = 1;
        content = "kept";
        // Whatever the return value, content must come back empty for each truncation.
        TextHelpers::ExtractXMLBLock(truncated, "a", 2, content, position);
        EXPECT_EQ(content, "") << truncated;
    }

    // A closing tag ahead of the opening one gives an empty content.
    position = 1;
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock("</a><a>x", "a", 1, content, position));
    EXPECT_EQ(content, "");

    // The tag also matches a longer tag name.
    position = 1;
    EXPECT_TRUE(TextHelpers::ExtractXMLBLock("<ab>v</ab>", "a", 1, content, position));
    EXPECT_EQ(content, "v");
}

namespace {

// A patient header as the composer writes it, lines ending in CR LF.
QString header(const QString &surname, const QString &birthDate, const QStringList &extraLines = {})
{
    // Twelve lines in a fixed order, with the surname second and the birth date seventh;
    // extraLines follow the twelfth line, and every line, the last included, ends in CR LF.
    QStringList lines{"P001",   surname, "Jean", "1 rue des Lilas", "", "75001 Paris", birthDate, "1620375123456",
                      "20120305-143501-10000", "05/03/2012", ".......... dupont", ".......... martin"};
    lines += extraLines;
    return lines.join("\r\n") + "\r\n";
}

} // namespace

TEST(TextHelpers, ExtracthprimSplitsAfterTheHeader)
{
    const QString body = QStringLiteral("Compte rendu\r\nligne 2\r\n****FIN****\r\n****FINFICHIER****\r\n");
    // Lines after the twelfth join the head only when an AQS line leads them, and then the ADELI
    // and TYPE lines after it join too; a lone ADELI line stays in the rest.
    const struct {
        QString head;
        QString rest;
    } cases[] = {
        {header("Dupont", "05/03/1962"), body},
        {header("Dupont", "5/3/1962", {"AQS:123DMP1", "ADELI:987"}), body},
        {header("Dupont", "05/03/1962", {"AQS:1", "ADELI:2", "TYPE:31"}), body},
        // No "AQS" line: the "ADELI:" line stays in the body.
        {header("Dupont", "05/03/1962"), "ADELI:987\r\n" + body},
        // Decrypted network mail has LF line ends, older programs CR.
        {header("Dupont", "05/03/1962").replace("\r\n", "\n"), "Compte rendu\nligne 2\n"},
        {header("Dupont", "05/03/1962").replace("\r\n", "\r"), "Compte rendu\r"},
    };
    for (const auto &c : cases) {
        // head starts non-empty, so the check proves it is overwritten.
        QString head = "x", rest;
        // The input is head followed by rest, so the split must fall exactly at their boundary.
        EXPECT_TRUE(TextHelpers::extracthprim(c.head + c.rest, head, rest)) << c.head.toStdString();
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(TextHelpers, ExtracthprimWithCarriageReturnsOnly)
{
    QString text = header("Dupont", "05/03/1962") + "Bonjour\r";
    // Removing every LF leaves CR as the only line end, the header's lines included.
    text.remove('\n');
    QString head, rest;
    EXPECT_TRUE(TextHelpers::extracthprim(text, head, rest));
    EXPECT_EQ(rest, "Bonjour\r");
    // Nothing is lost or added: the two parts join back into the input.
    EXPECT_EQ(head + rest, text);
}

TEST(TextHelpers, ExtracthprimRejectsTextsWithoutAValidHeader)
{
    const QString cases[] = {
        header("Dupont", "1962-03-05") + "corps\r\n", // no "/" in the first three characters
        header("", "05/03/1962") + "corps\r\n",       // empty surname
        header("Dupont", "5/3/2") + "corps\r\n",      // birth date shorter than 6
        header("Dupont", "05/03/1962") + "corps",     // runs out of CRs on line 13
        header("Dupont", "05/03/1962").left(40),      // truncated
        "",
        "Une ligne\nsans CR",
    };
    for (const QString &text : cases) {
        QString head = "x", rest;
        // On rejection head is cleared and rest holds the whole input unchanged.
        EXPECT_FALSE(TextHelpers::extracthprim(text, head, rest)) << text.toStdString();
        EXPECT_EQ(head, "");
        EXPECT_EQ(rest, text);
    }
}

TEST(TextHelpers, DecodesubjectTable)
{
    // Encoded words take the form =?charset?Q or B?text?=, where the charset and the letter match
    // in any case; in Q text '_' becomes a space; whitespace between two adjacent encoded words is
    // dropped while text around them is kept.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Sans mot codé", "Sans mot codé"},
        {"=?iso-8859-1?Q?caf=E9?=", "café"},
        {"=?ISO-8859-1?q?caf=e9?=", "café"},
        {"=?utf-8?B?Y2Fmw6k=?=", "café"},
        {"=?utf-8?Q?a?= =?utf-8?Q?b?=", "ab"},
        {"Re: =?iso-8859-1?Q?caf=E9?=", "Re: café"},
        {"=?iso-8859-1?Q?Compte_rendu?=", "Compte rendu"},
        {"=?iso-8859-1?Q?caf=E9?= au lait", "café au lait"},
        {"a =?us-ascii?Q?b?=c=?us-ascii?Q?d?= e", "a bcd e"},
        // Malformed or incomplete words.
        {"prix =? 3", "prix =? 3"},
        {"=?utf-8?Q?caf", "=?utf-8?Q?caf"},
        {"=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"=?no-such-set?Q?caf=E9?=", "caf\xc3\xa9"}, // unknown set: one character per byte
        {"=?utf-8?Q?=ZZ=4?=", "=ZZ=4"},
        {"=?utf-8?B?###?=", ""},
    };
    // The malformed cases show the fallbacks: a lone =?, an unterminated word or an unknown letter
    // stays literal, bad Q escapes are kept as written, and invalid base64 decodes to nothing.
    for (const auto &c : cases)
        EXPECT_EQ(TextHelpers::Decodesubject(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, DecodesubjectAgreesWithPythonsEmailPackage)
{
    const QStringList subjects{
        "Re: =?iso-8859-1?Q?R=E9sultat_d'examen?=",
        "=?utf-8?B?Q29tcHRlIHJlbmR1IGRlIGNvbnN1bHRhdGlvbg==?=",
        "=?windows-1252?Q?l=92avis_du_Dr_=C9?= =?utf-8?Q?_et_c=C5=93ur?=",
        "Fwd: =?iso-8859-15?Q?=A4uros?= et suite",
    };
    for (const QString &subject : subjects) {
        // decode_header and make_header are the reference; the script writes the result as UTF-8
        // bytes, which fromUtf8 reads back here.
        QProcess python;
        python.start("/usr/bin/python3",
                     {"-c", "import sys; from email.header import decode_header, make_header;"
                            "sys.stdout.buffer.write(str(make_header(decode_header(sys.argv[1]))).encode())",
                      subject});
        // The test stops if the interpreter does not run to completion, since there would be no
        // reference to compare.
        ASSERT_TRUE(python.waitForFinished());
        EXPECT_EQ(TextHelpers::Decodesubject(subject), QString::fromUtf8(python.readAllStandardOutput()))
            << subject.toStdString();
    }
}
