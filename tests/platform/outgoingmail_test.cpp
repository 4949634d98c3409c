// Outgoing messages as a mail reader sees them: Python's email package reads what compose() writes.
#include "platform/outgoingmail.h"
#include "platform/quotedprintable.h"

#include "platform/testing/mailoracle.h"
#include "platform/testing/qtprinters.h"
#include "platform/textcodec.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>

namespace {

const QDateTime kDate(QDate(2012, 3, 5), QTime(10, 4, 5), QTimeZone(3600));

struct QpCase
{
    const char *name;
    QByteArray text;
    QByteArray encoded;
};

class OneLineQuotedPrintable : public ::testing::TestWithParam<QpCase>
{
};

TEST_P(OneLineQuotedPrintable, Encodes)
{
    EXPECT_EQ(quotedprintable::encodeOneLine(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneLineQuotedPrintable,
    ::testing::Values(QpCase{"Plain", "abc", "abc"}, QpCase{"Empty", "", ""},
                      QpCase{"Latin1", "R\xE9sultats", "R=E9sultats"},
                      QpCase{"EqualsSign", "a=b", "a=3Db"},
                      QpCase{"InnerBlanksStay", "a b\tc", "a b\tc"},
                      QpCase{"TrailingBlank", "a ", "a=20"}, QpCase{"TrailingTab", "a\t", "a=09"},
                      QpCase{"LineBreaksEncoded", "a\r\nBcc: x\n", "a=0D=0ABcc: x=0A"},
                      // no soft line break, whatever the length
                      QpCase{"Long", QByteArray(200, 'x'), QByteArray(200, 'x')},
                      QpCase{"Controls", QByteArray("\x00\x7F\xFF", 3), "=00=7F=FF"}),
    [](const auto &info) { return std::string(info.param.name); });

QByteArray toBytes(const QString &text)
{
    return textcodec::encode(text, TextEncoding::Windows1252);
}

TEST(OutgoingMail, SinglePartMessage)
{
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.Subject = "=?iso-8859-1?Q?R=E9sultats?=";
    mail.AddRecipient("a@example.org");
    mail.AddRecipient("b@example.org");
    mail.AddCCRecipient("c@example.org");
    mail.AddBCCRecipient("hidden@example.org");
    mail.AppendHeader("X-Priority", "3");
    mail.BodyPlainText = QString::fromUtf8("Première ligne\rdeuxième\ntroisième\r\n.point");

    const QByteArray text = mail.compose(kDate);
    const ParsedMail parsed = parseMail(text);

    EXPECT_EQ(parsed.defects, QStringList());
    EXPECT_EQ(parsed.names().mid(0, 6), QStringList({"Date", "Subject", "From", "To", "CC", "X-Priority"}));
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
    EXPECT_FALSE(text.contains("\r\r") || text.contains("\n\n") || QByteArray(text).replace("\r\n", "").contains('\n'));

    EXPECT_EQ(mail.envelopeRecipients(),
              QStringList({"a@example.org", "b@example.org", "c@example.org", "hidden@example.org"}));
    EXPECT_EQ(mail.envelopeSender(), "cabinet@example.org");
}

TEST(OutgoingMail, AppendedBodyFieldsReplaceTheDefaults)
{
    OutgoingMail mail;
    mail.FromAddress = "cabinet@example.org";
    mail.AddRecipient("a@example.org");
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
    EXPECT_EQ(pdf.Name, "compte rendu.pdf");
    OutgoingAttachment odd;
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
    EXPECT_EQ(parsed.names(), QStringList({"Date", "Subject", "From", "To", "CC", "References", "MIME-Version",
                                           "Content-Type"}));
    ASSERT_EQ(parsed.parts.size(), 2);
    EXPECT_EQ(parsed.parts[1].filename, "x  X-Injected: name");
    for (const QString &address : mail.envelopeRecipients() + QStringList{mail.envelopeSender()})
        EXPECT_FALSE(address.contains(u'\r') || address.contains(u'\n')) << qPrintable(address);
}

TEST(OutgoingMail, EnvelopeAddresses)
{
    OutgoingMail mail;
    mail.FromAddress = "Cabinet <cabinet@example.org>";
    mail.AddRecipient(" Dr Martin <martin@example.org> ");
    mail.AddCCRecipient("  c@example.org ");
    mail.AddBCCRecipient("dupont,jean@example.org");
    EXPECT_EQ(mail.envelopeRecipients(), QStringList({"martin@example.org", "c@example.org", "dupontjean@example.org"}));
    EXPECT_EQ(mail.envelopeSender(), "cabinet@example.org");
}

} // namespace
