// Outgoing messages as a mail reader sees them: Python's email package reads what compose() writes.
#include "platform/outgoingmail.h"
#include "platform/quotedprintable.h"

#include "platform/testing/mailoracle.h"
#include "platform/testing/qtprinters.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <tuple>

namespace {

// Offset 3600 s, so Date headers read "+0100" (see the single-part test).
const QDateTime kDate(QDate(2012, 3, 5), QTime(10, 4, 5), QTimeZone(3600));

struct WordCase
{
    const char *name;
    QString text;
    QString encoded;
    // Characters already on the line before the first encoded word; 1 is the blank before a folded
    // continuation.
    qsizetype lead = 1;
    // Characters that must fit after each word, such as a closing quote.
    qsizetype trail = 0;
};

class EncodedWords : public ::testing::TestWithParam<WordCase>
{
};

TEST_P(EncodedWords, Encodes)
{
    EXPECT_EQ(quotedprintable::encodedWords(GetParam().text, GetParam().lead, GetParam().trail), GetParam().encoded);
}

// Each case is encoded and compared whole. Limits add up to 76 per line: the ISO word overhead
// "=?iso-8859-1?Q?" + "?=" is 17 characters and the UTF-8 one is 12. With lead 1, that leaves 58
// or 63 characters of data. AfterAFieldName: 9 + 17 + 50 = 76. BeforeAClosingQuote: 11 + 17 + 47 +
// 1 = 76, then 1 + 17 + 57 + 1 = 76, then the remaining 6 of 110.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodedWords,
    ::testing::Values(WordCase{"Plain", "abc", "=?iso-8859-1?Q?abc?="}, WordCase{"Empty", "", ""},
                      WordCase{"BlanksAndSpecials", "a b?c=d_e\"f", "=?iso-8859-1?Q?a=20b=3Fc=3Dd=5Fe=22f?="},
                      WordCase{"Latin1", QString::fromUtf8("résultat"), "=?iso-8859-1?Q?r=E9sultat?="},
                      WordCase{"OutsideLatin1", QString::fromUtf8("é œ €"), "=?UTF-8?Q?=C3=A9=20=C5=93=20=E2=82=AC?="},
                      WordCase{"LineBreaks", "a\r\nBcc: x", "=?iso-8859-1?Q?a=0D=0ABcc=3A=20x?="},
                      // 58 characters fill an ISO-8859-1 word, 63 a UTF-8 one; a character never straddles two.
                      WordCase{"SplitLatin1", QString(57, u'x') + QString::fromUtf8("é"),
                               "=?iso-8859-1?Q?" + QString(57, u'x') + "?= =?iso-8859-1?Q?=E9?="},
                      WordCase{"SplitUtf8", QString(62, u'x') + QString::fromUtf8("€"),
                               "=?UTF-8?Q?" + QString(62, u'x') + "?= =?UTF-8?Q?=E2=82=AC?="},
                      // What stands before the first word on its line and after any word shortens them.
                      WordCase{"AfterAFieldName", QString(60, u'x'),
                               "=?iso-8859-1?Q?" + QString(50, u'x') + "?= =?iso-8859-1?Q?" + QString(10, u'x') + "?=",
                               9},
                      WordCase{"BeforeAClosingQuote", QString(110, u'x'),
                               "=?iso-8859-1?Q?" + QString(47, u'x') + "?= =?iso-8859-1?Q?" + QString(57, u'x')
                                   + "?= =?iso-8859-1?Q?" + QString(6, u'x') + "?=",
                               11, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The header fields of a composed message with their folding undone.
QString unfoldedHead(const QByteArray &message)
{
    // The head ends at the first empty line.
    QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    // Folding is a line end followed by a blank; removing only the line end keeps the blank, as
    // unfolding requires.
    head.replace("\r\n ", " ").replace("\r\n\t", "\t");
    return QString::fromLatin1(head);
}

QString headerValue(const QString &head, const QString &name)
{
    // MultilineOption makes ^ and $ match at each line, so the first line of that field is
    // captured.
    const QRegularExpression field("^" + QRegularExpression::escape(name) + ": (.*)$",
                                   QRegularExpression::MultilineOption);
    // $ matches before the \n of a CR LF line end, so the captured value still ends in \r and it
    // is removed here.
    return field.match(head).captured(1).remove(u'\r');
}

struct TypedCase
{
    const char *name;
    QString text;
};

class TypedText : public ::testing::TestWithParam<TypedCase>
{
};

// A subject or an attachment name goes out on header lines of at most 76 characters, so that the client's own
// reader, Python's email package and the members' programs that keep "_" as it is and drop the blank before every
// encoded word all read the text typed.
TEST_P(TypedText, SubjectsAndNamesStayWithinTheLineAndReadTheSameByEveryReader)
{
    const QString text = GetParam().text;
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.AddRecipient("a@example.org");
    mail.Subject = OutgoingMail::encodedSubject(text);
    OutgoingAttachment attachment;
    attachment.Name = OutgoingMail::encodedName(text);
    attachment.data = "x";
    mail.Attachments = {attachment};
    const QByteArray message = mail.compose(kDate);
    const QString head = unfoldedHead(message);
    const QString subject = headerValue(head, "Subject");
    // Finds the attachment's name parameter; the section call below takes the text between its
    // first pair of quotes after unfolding.
    const qsizetype partStart = message.indexOf("name=\"");
    const QString name = unfoldedHead(message.mid(partStart)).section(u'"', 1, 1);

    const QList<QByteArray> lines = headerLines(message);
    // Checks that the head was found at all, so the length loop below has lines to test.
    EXPECT_GE(lines.size(), 12);
    for (const QByteArray &line : lines)
        EXPECT_LE(line.size(), 76) << line.constData();
    // Each encoded word, split at blanks, must stay within the 75 characters RFC 2047 allows.
    for (const QString &word : (mail.Subject + u' ' + attachment.Name).split(u' ', Qt::SkipEmptyParts))
        EXPECT_LE(word.size(), 75) << qPrintable(word);
    const ParsedMail parsed = parseMail(message);
    EXPECT_EQ(parsed.defects, QStringList());
    // Both readers must give back the typed text. decodeWordsKeepingUnderscores does not turn "_"
    // into a blank, so blanks have to go out as =20.
    for (const QString &sent : {subject, name}) {
        EXPECT_EQ(TextHelpers::Decodesubject(sent), text) << sent.toStdString();
        EXPECT_EQ(decodeWordsKeepingUnderscores(sent), text) << sent.toStdString();
    }
    EXPECT_EQ(parsed.subject, text);
    EXPECT_EQ(parsed.modernSubject, text);
    ASSERT_EQ(parsed.parts.size(), 2);
    EXPECT_EQ(parsed.parts[1].filename, text);
    EXPECT_EQ(parsed.parts[1].name, text);
    // Python's get_filename() trims the blanks around a name, whatever was sent.
    EXPECT_EQ(parsed.parts[1].modernFilename, text.trimmed());
}

// The first word of a subject holds 50 ISO-8859-1 or 55 UTF-8 characters of data after "Subject: ", that of a
// name 47 or 52 after ` filename="` and before the closing quote: the boundary cases fill them exactly, or by one
// more.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedText,
    ::testing::Values(
        TypedCase{"Ascii", "Bilan du jour"},
        TypedCase{"AsciiLong", "Compte rendu de consultation du patient suite a l'hospitalisation en cardiologie, "
                               "avec les resultats complets du bilan sanguin et de l'echographie"},
        TypedCase{"Accented", QString::fromUtf8("Résultats d'examen: Hélène Müller")},
        TypedCase{"AllAccented", QString::fromUtf8("éèêëàâäîïôöùûüçÉÈÊËÀÂÄÎÏÔÖÙÛÜÇéèêëàâäîïôöùûüçÉÈÊËÀÂ")},
        TypedCase{"Mixed", QString::fromUtf8("Bilan du jour — résultats")},
        TypedCase{"MixedLong", QString::fromUtf8("Compte rendu de consultation du patient, suite à l'hospitalisation "
                                                 "en cardiologie, avec œdème et résultats")},
        TypedCase{"Latin1Long", QString::fromUtf8("Compte rendu de consultation du patient, suite à "
                                                  "l'hospitalisation en cardiologie, avec les résultats complets")},
        TypedCase{"OutsideLatin1", QString::fromUtf8("€ œ —")},
        TypedCase{"FourByteCharacters", QString::fromUtf8("Résultats 🩺🧪💉 — 𝄞𝄞𝄞𝄞𝄞𝄞𝄞𝄞 fin 😀😀😀😀😀😀")},
        TypedCase{"Blanks", "  deux blancs devant et derrière  "},
        TypedCase{"Specials", "a_b = c ? d"},
        TypedCase{"LooksEncoded", "=?iso-8859-1?Q?pas_un_mot?="},
        TypedCase{"NameWordFull", QString(47, u'n')},
        TypedCase{"NameWordFullByOne", QString(48, u'n')},
        TypedCase{"SubjectWordFull", QString(50, u's')},
        TypedCase{"SubjectWordFullByOne", QString(51, u's')},
        TypedCase{"Utf8NameWordFull", QString::fromUtf8("€€€€€nnnnnnn")},
        TypedCase{"Utf8SubjectWordFull", QString::fromUtf8("€€€€€€s")},
        TypedCase{"Utf8SubjectWordFullByOne", QString::fromUtf8("€€€€€€ss")}),
    [](const auto &info) { return std::string(info.param.name); });

// Every line of a composed message, without its line end.
QList<QByteArray> linesOf(const QByteArray &text)
{
    // Splitting on LF and dropping a trailing CR also catches a bare LF if one were written.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Long subjects and names, long recipient lists and long body lines go out within the limits of SMTP, and a
// reader gets back what was written.
TEST(OutgoingMail, LongFieldsAndLinesStayWithinTheLimits)
{
    QString subject;
    // Twelve copies mix Latin-1, characters outside it, a four-byte character and the "_", "=",
    // "?" specials, making a subject that folds over many lines.
    for (int i = 0; i < 12; ++i)
        subject += QString::fromUtf8("Œdème, coût 45 € — fin ? _=x 𝄞 ");
    QString paragraph;
    // The body paragraph grows to at least 1200 characters on one line, longer than the 998
    // allowed, which forces quoted-printable.
    while (paragraph.size() < 1200)
        paragraph += QString::fromUtf8("Compte rendu: œdème, coût 45 € — fin. ");
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.Subject = OutgoingMail::encodedSubject(subject);
    QStringList recipients;
    // Twenty recipients make a To field that must fold; the parsed value is compared with its CR
    // LF removed.
    for (int i = 0; i < 20; ++i) {
        recipients << QStringLiteral("destinataire.numero%1@example.org").arg(i);
        mail.AddRecipient(recipients.last());
    }
    mail.AppendHeader("Content-Transfer-Encoding", "8bit");
    mail.BodyPlainText = "Bonjour,\n" + paragraph + "\nFin\n";
    OutgoingAttachment attachment;
    const QString name = QString::fromUtf8("résultat n°2 de l'examen du ") + QString(60, u'x') + ".pdf";
    attachment.Name = OutgoingMail::encodedName(name);
    attachment.data = "x";
    mail.Attachments = {attachment};

    const QByteArray text = mail.compose(kDate);
    const ParsedMail parsed = parseMail(text);

    // Header lines are folded between words and encoded words sized to their lines; body lines are cut at 76 by
    // the quoted-printable encoding.
    for (const QByteArray &line : linesOf(text))
        EXPECT_LE(line.size(), 76) << line.constData();
    for (const QString &word : mail.Subject.split(u' '))
        EXPECT_LE(word.size(), 75);
    EXPECT_EQ(parsed.defects, QStringList());
    EXPECT_EQ(parsed.subject, subject);
    EXPECT_EQ(parsed.values("To").value(0).remove("\r\n"), recipients.join(", "));
    ASSERT_EQ(parsed.parts.size(), 2);
    EXPECT_EQ(parsed.parts[0].transferEncoding, "quoted-printable");
    // Decoded, the body is its Windows-1252 bytes with every line end as CR LF.
    EXPECT_EQ(parsed.parts[0].payload, textcodec::encode("Bonjour,\r\n" + paragraph + "\r\nFin\r\n", TextEncoding::Windows1252));
    EXPECT_EQ(parsed.parts[1].filename, name);
}

// Short lines keep the transfer encoding given; encoded data is never encoded again.
TEST(OutgoingMail, OnlyALongLineOfTextChangesTheTransferEncoding)
{
    // 998 characters fit a line and keep "8bit". 999 characters force quoted-printable. Base64
    // data is left as given even at 1200 characters.
    for (const auto &[given, body, expected] :
         {std::tuple<QString, QString, QString>{"8bit", QString(998, u'x'), "8bit"},
          {"7bit", QString(999, u'x'), "quoted-printable"},
          {"base64", QString(1200, u'A'), "base64"}}) {
        OutgoingMail mail;
        mail.FromAddress = "cabinet@example.org";
        mail.AddRecipient("a@example.org");
        mail.AppendHeader("Content-Transfer-Encoding", given);
        mail.BodyPlainText = body;
        const ParsedMail parsed = parseMail(mail.compose(kDate));
        ASSERT_EQ(parsed.parts.size(), 1);
        EXPECT_EQ(parsed.parts[0].transferEncoding, expected) << qPrintable(given);
    }
}

QByteArray toBytes(const QString &text)
{
    return textcodec::encode(text, TextEncoding::Windows1252);
}

TEST(OutgoingMail, SinglePartMessage)
{
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    // A subject already in encoded-word form goes out as it is and decodes to the accented text.
    mail.Subject = "=?UTF-8?Q?R=C3=A9sultats?=";
    mail.AddRecipient("a@example.org");
    mail.AddRecipient("b@example.org");
    mail.AddCCRecipient("c@example.org");
    mail.AddBCCRecipient("hidden@example.org");
    mail.AppendHeader("X-Priority", "3");
    // The body mixes a bare CR, a bare LF and CR LF line ends, and has a line starting with ".";
    // all of them are checked below.
    mail.BodyPlainText = QString::fromUtf8("Première ligne\rdeuxième\ntroisième\r\n.point");

    const QByteArray text = mail.compose(kDate);
    const ParsedMail parsed = parseMail(text);

    EXPECT_EQ(parsed.defects, QStringList());
    // BCC never appears among the header names; it is absent from the whole text (checked below).
    EXPECT_EQ(parsed.names().mid(0, 7),
              QStringList({"Date", "Subject", "From", "To", "CC", "Message-ID", "X-Priority"}));
    EXPECT_EQ(parsed.values("Date"), QStringList({"05 Mar 2012 10:04:05 +0100"}));
    EXPECT_EQ(parsed.subject, QString::fromUtf8("Résultats"));
    EXPECT_EQ(parsed.values("To"), QStringList({"a@example.org, b@example.org"}));
    EXPECT_EQ(parsed.values("CC"), QStringList({"c@example.org"}));
    EXPECT_FALSE(text.contains("hidden"));
    ASSERT_EQ(parsed.parts.size(), 1);
    EXPECT_EQ(parsed.parts[0].type, "text/plain");
    EXPECT_EQ(parsed.parts[0].charset, "windows-1252");
    EXPECT_EQ(parsed.parts[0].transferEncoding, "7bit");
    // Every line end goes out as CR LF; the text is the body's Windows-1252 bytes.
    EXPECT_EQ(parsed.parts[0].payload, toBytes(QString::fromUtf8("Première ligne\r\ndeuxième\r\ntroisième\r\n.point")));
    // No doubled CR, no empty line inside the head or body, and no LF without its CR.
    EXPECT_FALSE(text.contains("\r\r") || text.contains("\n\n") || QByteArray(text).replace("\r\n", "").contains('\n'));

    // The envelope holds To, CC and BCC addresses in that order, BCC included.
    EXPECT_EQ(mail.envelopeRecipients(),
              QStringList({"a@example.org", "b@example.org", "c@example.org", "hidden@example.org"}));
    EXPECT_EQ(mail.envelopeSender(), "cabinet@example.org");
}

TEST(OutgoingMail, AppendedBodyFieldsReplaceTheDefaults)
{
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.AddRecipient("a@example.org");
    // These appended fields replace the defaults: MIME-Version and Content-Type each appear once.
    // The body is taken as the already encoded base64 it claims to be.
    mail.AppendHeader("MIME-Version", "1.0");
    mail.AppendHeader("Content-type", "application/x-pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"");
    mail.AppendHeader("Content-Transfer-Encoding", "base64");
    mail.BodyPlainText = "MIAGCSqGSIb3DQEHA6CAMIACAQAxggE=";

    const ParsedMail parsed = parseMail(mail.compose(kDate));

    EXPECT_EQ(parsed.defects, QStringList());
    EXPECT_EQ(parsed.values("MIME-Version").size(), 1);
    EXPECT_EQ(parsed.values("Content-Type").size(), 1);
    EXPECT_EQ(parsed.values("Content-Transfer-Encoding"), QStringList({"base64"}));
    ASSERT_EQ(parsed.parts.size(), 1);
    EXPECT_EQ(parsed.parts[0].type, "application/x-pkcs7-mime");
    EXPECT_EQ(parsed.parts[0].name, "smime.p7m");
    EXPECT_EQ(parsed.parts[0].payload, QByteArray::fromBase64("MIAGCSqGSIb3DQEHA6CAMIACAQAxggE="));
}

TEST(OutgoingMail, AttachmentsMakeAMultipartMessage)
{
    zeltest::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "compte rendu.pdf").string());
    QByteArray data;
    // 5000 bytes in an i * 7 pattern, NUL bytes included, checked byte for byte after base64.
    for (int i = 0; i < 5000; ++i)
        data.append(static_cast<char>(i * 7));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.AddRecipient("a@example.org");
    mail.AppendHeader("Content-Transfer-Encoding", "8bit");
    mail.BodyPlainText = QString::fromUtf8("Ci-joint le compte rendu.\n");
    OutgoingAttachment pdf;
    ASSERT_TRUE(pdf.LoadFromFile(path));
    // LoadFromFile names the attachment after the file's leaf name, blank included.
    EXPECT_EQ(pdf.Name, "compte rendu.pdf");
    OutgoingAttachment odd;
    // Quotes and backslashes in a name come back to a reader unchanged (last part below).
    odd.Name = "a \"quoted\\\" name";
    odd.data = "x";
    mail.Attachments = {pdf, odd};

    const ParsedMail parsed = parseMail(mail.compose(kDate));

    EXPECT_EQ(parsed.defects, QStringList());
    EXPECT_EQ(parsed.values("MIME-Version"), QStringList({"1.0"}));
    EXPECT_TRUE(parsed.values("Content-Type").value(0).startsWith("multipart/mixed;"));
    ASSERT_EQ(parsed.parts.size(), 3);
    EXPECT_EQ(parsed.parts[0].type, "text/plain");
    EXPECT_EQ(parsed.parts[0].transferEncoding, "8bit");
    EXPECT_EQ(parsed.parts[0].payload, toBytes(QString::fromUtf8("Ci-joint le compte rendu.\r\n")));
    EXPECT_EQ(parsed.parts[1].disposition, "attachment");
    EXPECT_EQ(parsed.parts[1].transferEncoding, "base64");
    EXPECT_EQ(parsed.parts[1].filename, "compte rendu.pdf");
    EXPECT_EQ(parsed.parts[1].payload, data);
    EXPECT_EQ(parsed.parts[2].filename, "a \"quoted\\\" name");
    EXPECT_EQ(parsed.parts[2].payload, "x");
}

TEST(OutgoingMail, NothingFromTheMessageAddsAHeaderLine)
{
    OutgoingMail mail;
    // Every field below carries a CR, an LF or both, followed by something that would read as a
    // new header or SMTP command.
    mail.FromAddress = "cabinet@example.org\r\nX-Injected: from";
    mail.Subject = "Sujet\r\nBcc: spy@example.org";
    mail.AddRecipient("a@example.org\r\nX-Injected: to");
    mail.AddCCRecipient("c@example.org\nX-Injected: cc");
    mail.AddBCCRecipient("b@example.org\r\nRCPT TO:<spy@example.org>");
    mail.AppendHeader("References", "id\r\nX-Injected: references");
    OutgoingAttachment attachment;
    attachment.Name = "x\r\nX-Injected: name";
    attachment.data = "x";
    mail.Attachments = {attachment};

    const ParsedMail parsed = parseMail(mail.compose(kDate));

    EXPECT_EQ(parsed.defects, QStringList());
    EXPECT_EQ(parsed.values("X-Injected"), QStringList());
    EXPECT_EQ(parsed.values("Bcc"), QStringList());
    // Only the expected fields appear; no injected line became a field of its own.
    EXPECT_EQ(parsed.names(), QStringList({"Date", "Subject", "From", "To", "CC", "Message-ID", "References",
                                           "MIME-Version", "Content-Type"}));
    ASSERT_EQ(parsed.parts.size(), 2);
    // The CR and the LF each became a blank, giving two blanks between "x" and the rest.
    EXPECT_EQ(parsed.parts[1].filename, "x  X-Injected: name");
    for (const QString &address : mail.envelopeRecipients() + QStringList{mail.envelopeSender()})
        EXPECT_FALSE(address.contains(u'\r') || address.contains(u'\n')) << qPrintable(address);
}

// One identifier per message, kept when it is composed again, in the sender's domain.
TEST(OutgoingMail, EveryMessageHasAnIdentifierOfItsOwn)
{
    // An identifier reads <letters-or-digits.letters-or-digits@domain>; the domain is captured for
    // comparison.
    const QRegularExpression form("^<[0-9a-z]+\\.[0-9a-z]+@([^<>@]+)>$");
    QStringList ids;
    // The sender forms cover a display name, the same address twice, no domain at all (a fixed
    // ".invalid" fallback) and a domain with a blank and CR LF inside, which are removed.
    for (const auto &[sender, domain] : {std::pair<QString, QString>{"Cabinet <cabinet@example.org>", "example.org"},
                                         {"cabinet@example.org", "example.org"},
                                         {"cabinet@example.org", "example.org"},
                                         {"sans-domaine", "zelmora.invalid"},
                                         {"x@exa mple\r\n.org", "example.org"}}) {
        OutgoingMail mail;
        mail.FromAddress = sender;
        mail.AddRecipient("a@example.org");
        const ParsedMail first = parseMail(mail.compose(kDate));
        ASSERT_EQ(first.values("Message-ID"), QStringList{mail.messageId()});
        EXPECT_EQ(form.match(mail.messageId()).captured(1), domain) << qPrintable(mail.messageId());
        // Composing again a minute later keeps the same identifier.
        EXPECT_EQ(parseMail(mail.compose(kDate.addSecs(60))).values("Message-ID"), QStringList{mail.messageId()});
        ids.append(mail.messageId());
    }
    ids.removeDuplicates();
    // Even the two messages from the same sender get distinct identifiers, so five remain after
    // removing duplicates.
    EXPECT_EQ(ids.size(), 5);
}

TEST(OutgoingMail, EnvelopeAddresses)
{
    OutgoingMail mail;
    mail.FromAddress = "Cabinet <cabinet@example.org>";
    // Envelope addresses lose the surrounding blanks and the display name, keeping what is inside
    // the angle brackets.
    mail.AddRecipient(" Dr Martin <martin@example.org> ");
    mail.AddCCRecipient("  c@example.org ");
    mail.AddBCCRecipient("dupont,jean@example.org");
    // The comma inside the BCC address is dropped rather than splitting it into two addresses.
    EXPECT_EQ(mail.envelopeRecipients(), QStringList({"martin@example.org", "c@example.org", "dupontjean@example.org"}));
    EXPECT_EQ(mail.envelopeSender(), "cabinet@example.org");
}

} // namespace
