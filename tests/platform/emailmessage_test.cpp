/*
 * Checks EmailMessage against Python's email package by running a Python script on each .eml
 * fixture and comparing the plain-text body, the HTML body and each attachment's name and content.
 * The script prints a JSON object whose body and content values are base64. Hand-written sources
 * then fix how bodies are chosen at the edges of MIME parsing, and a deeply nested source checks
 * that parsing stops.
 */
#include "platform/emailmessage.h"

#include "platform/files.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Python's email package reads the same file (tests/platform/email_oracle.py).
QJsonObject oracle(const QString &path)
{
    // The script path and the file path are the only arguments; the test waits up to 30 seconds
    // and parses standard output. A script that fails yields an empty object, which the test
    // refuses before comparing.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZEL_EMAIL_ORACLE), path});
    python.waitForFinished(30000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QByteArray decoded(const QJsonValue &value)
{
    // The script sends each byte value as base64 text, so it is decoded back to bytes before
    // comparing.
    return QByteArray::fromBase64(value.toString().toLatin1());
}

class EmailMessageFixture : public ::testing::TestWithParam<QString>
{
};

TEST_P(EmailMessageFixture, OffersTheBodiesAndAttachmentsThatPythonFinds)
{
    const QString path = QStringLiteral(ZEL_FIXTURES_DIR "/mime/") + GetParam();
    const QJsonObject expected = oracle(path);
    ASSERT_FALSE(expected.isEmpty());
    // Parsing starts from the file's raw bytes.
    const EmailMessage message(files::readAll(path).value());

    EXPECT_EQ(message.BodyPlainText(), decoded(expected["plain"]));
    EXPECT_EQ(message.BodyHTML(), decoded(expected["html"]));
    const QJsonArray attachments = expected["attachments"].toArray();
    ASSERT_EQ(message.Attachments().size(), attachments.size());
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const QJsonObject attachment = attachments[i].toObject();
        const EmailAttachment &actual = message.Attachments()[i];
        // Python keeps the line breaks of a folded parameter; a header field's value is unfolded.
        EXPECT_EQ(actual.Name(), attachment["name"].toString().remove(u'\r').remove(u'\n'));
        // A null content means the script found no content for that attachment, so EmailMessage
        // must offer none either.
        if (attachment["content"].isNull())
            EXPECT_FALSE(actual.base64Content().has_value()) << i;
        else
            EXPECT_EQ(actual.base64Content(), decoded(attachment["content"])) << i;
    }
}

// One test is made for each .eml file in the fixture directory, in name order.
INSTANTIATE_TEST_SUITE_P(Mime, EmailMessageFixture,
                         ::testing::ValuesIn(QDir(QStringLiteral(ZEL_FIXTURES_DIR "/mime"))
                                                 .entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)),
                         [](const auto &info) {
                             // The test name is the file name up to its first dot, with each '-'
                             // made '_', so that it stays a valid test name.
                             return info.param.section(u'.', 0, 0).replace(u'-', u'_').toStdString();
                         });

struct BodyCase
{
    const char *name;
    const char *source;
    const char *plainText;
    const char *html;
};

class EmailMessageBodies : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(EmailMessageBodies, AreTakenAsCarried)
{
    // Source must hand back the input bytes unchanged.
    const EmailMessage message(QByteArray(GetParam().source));
    EXPECT_EQ(message.Source(), QByteArray(GetParam().source));
    EXPECT_EQ(message.BodyPlainText(), QByteArray(GetParam().plainText));
    EXPECT_EQ(message.BodyHTML(), QByteArray(GetParam().html));
}

// A source without Content-Type is all plain text. Within parts, the line end before a delimiter
// belongs to the delimiter, so "plain" loses its CRLF, but "rest\r\n" keeps its CRLF when the
// closing delimiter is missing. A folded, quoted boundary with a blank still matches. "--bb" is
// body text when the boundary is "b", and a part marked as an attachment is not taken as the body.
INSTANTIATE_TEST_SUITE_P(
    Sources, EmailMessageBodies,
    ::testing::Values(
        BodyCase{"NoContentType", "Subject: a\r\n\r\nline 1\r\nline 2\r\n", "line 1\r\nline 2\r\n", ""},
        BodyCase{"HtmlOnly", "Content-Type: text/html\r\n\r\n<p>x</p>\r\n", "", "<p>x</p>\r\n"},
        BodyCase{"NoBody", "Subject: a\r\n", "", ""},
        BodyCase{"BareLineEnds", "Subject: a\n\nline\n", "line\n", ""},
        BodyCase{"FoldedBoundary",
                 "Content-Type: multipart/alternative;\r\n boundary=\"x y\"\r\n\r\n--x y\r\n\r\nplain\r\n"
                 "--x y\r\nContent-Type: text/html\r\n\r\nhtml\r\n--x y--\r\n",
                 "plain", "html"},
        // A longer delimiter that starts with the boundary is not the boundary.
        BodyCase{"LongerDelimiter",
                 "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--bb\r\ntwo\r\n--b--\r\n",
                 "one\r\n--bb\r\ntwo", ""},
        BodyCase{"MissingClosingDelimiter",
                 "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nrest\r\n", "rest\r\n", ""},
        BodyCase{"TextAttachment",
                 "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Disposition: attachment\r\n\r\n"
                 "joint\r\n--b\r\n\r\ntexte\r\n--b--\r\n",
                 "texte", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// 200 multiparts nested one inside another, with the text "deep" in the innermost; the plain body
// comes back empty, so parsing stops at some depth before reaching that text.
TEST(EmailMessage, DeepNestingStopsWithoutReadingFurther)
{
    QByteArray source = "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
    for (int depth = 1; depth < 200; ++depth)
        source += "--b" + QByteArray::number(depth - 1) + "\r\nContent-Type: multipart/mixed; boundary=b"
                  + QByteArray::number(depth) + "\r\n\r\n";
    source += "--b199\r\n\r\ndeep\r\n";
    const EmailMessage message(source);
    EXPECT_TRUE(message.BodyPlainText().isEmpty());
}

} // namespace
