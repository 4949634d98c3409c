/*
 * Tests BrevanneDemimer, the MIME splitter, on small messages built in CRLF form. The plain-text
 * body goes to corps.txt and the HTML body to PJBrutes/corps.html. Other parts go to PJBrutes
 * under their own names or numbered names. The Splitter fixture gives each test a temporary root
 * holding one message folder. Its written() reads back every file under that root as a
 * path-to-contents map, so each expectation states the full set of files. Tests needing shared
 * folders, file targets or deep paths call BrevanneDemimer directly.
 */
#include "mimeBrevanne.h"
#include "mime_test_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

namespace {

// Mail as received by POP3: every LF of the literal becomes CR LF.
std::string crlf(std::string_view text)
{
    // Adds CR before every LF, even one already preceded by CR. Literals must therefore use bare
    // LF, or they get "\r\r\n".
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string part(std::string_view headers, std::string_view body)
{
    // The headers and the separating blank line get CRLF, but the body is appended unchanged.
    // Tests thus control its exact bytes, including a missing line end.
    return crlf(headers) + "\r\n" + std::string(body);
}

std::string multipart(
    const std::vector<std::string> &parts, std::string_view boundary = "b1", std::string_view type = "mixed")
{
    // With one part p and the defaults, the result is: the header, then
    // "\r\n\r\npreamble\r\n--b1\r\n", then p, then "\r\n--b1--\r\n". Each part is closed by CRLF
    // before the next delimiter.
    std::string out = crlf("Subject: test\nContent-Type: multipart/") + std::string(type) + "; boundary=\""
        + std::string(boundary) + "\"\r\n\r\npreamble\r\n";
    for (const std::string &p : parts)
        out += "--" + std::string(boundary) + "\r\n" + p + "\r\n";
    return out + "--" + std::string(boundary) + "--\r\n";
}

std::string attachment(std::string_view name, std::string_view body)
{
    // The name is inserted raw between quotes, so tests can pass path pieces, control bytes, NULs
    // or encoded words through it.
    return part("Content-Type: application/octet-stream\nContent-Disposition: attachment; filename=\""
            + std::string(name) + "\"\n",
        body);
}

class Splitter : public ::testing::Test {
protected:
    // The folder sits at <root>/msg, and written() lists paths relative to the root, so every key
    // starts with "msg/".
    Splitter()
        : folder(dir.path() / "msg")
    {
    }

    int split(const std::string &message) { return zeltest::splitInto(message, folder); }
    Files written() const { return zeltest::filesUnder(dir.path()); }

    // dir must stay declared before folder, since members are built in declaration order and
    // folder's initializer reads dir.path().
    zeltest::TempDir dir;
    zeltest::MessageFolder folder;
};

TEST_F(Splitter, SinglePartGoesByItsType)
{
    struct Case {
        std::string message;
        Files files;
    };
    const Case cases[] = {
        { part("Content-Type: text/plain\n", "Bonjour\r\n"), { { "msg/corps.txt", "Bonjour\r\n" } } },
        // Without a type, a message is plain text; 7bit text is not quoted-printable.
        { part("Subject: x\n", "A=B3 reste\r\n"), { { "msg/corps.txt", "A=B3 reste\r\n" } } },
        // An HTML body is also read as text.
        { part("Content-Type: text/html\n", "<p>x</p>"),
            { { "msg/PJBrutes/corps.html", "<p>x</p>" }, { "msg/corps.txt", "x\r\n" } } },
        { part("Content-Type: text/plain\n", "<html><b>x</b></html>"),
            { { "msg/PJBrutes/corps.html", "<html><b>x</b></html>" }, { "msg/corps.txt", "x\r\n" } } },
        // A single Base64 body is decoded, and UTF-8 text becomes Windows-1252.
        { part("Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: base64\n", "w4l0YXQgw6Y=\r\n"),
            { { "msg/corps.txt", "\xC9tat \xE6" } } },
        { part("Content-Type: application/pdf; name=\"cr.pdf\"\nContent-Transfer-Encoding: base64\n", "JVBERg==\r\n"),
            { { "msg/PJBrutes/cr.pdf", "%PDF" } } },
    };
    // A fresh root per case keeps one case's files out of the next case's complete-map comparison.
    for (const Case &c : cases) {
        zeltest::TempDir root;
        const zeltest::MessageFolder f(root.path() / "msg");
        EXPECT_EQ(zeltest::splitInto(c.message, f), zelkit::kDemimeOk) << c.message;
        EXPECT_EQ(zeltest::filesUnder(root.path()), c.files) << c.message;
    }
}

TEST_F(Splitter, SinglePartFailures)
{
    EXPECT_EQ(split(crlf("Subject: no blank line\nContent-Type: text/plain\n")), zelkit::kDemimeFailed);
    EXPECT_TRUE(written().empty());
    // An empty body still leaves its empty file.
    EXPECT_EQ(split(part("Content-Type: text/plain\n", "")), zelkit::kDemimeFailed);
    EXPECT_EQ(written(), (Files { { "msg/corps.txt", "" } }));
}

TEST_F(Splitter, SMimeIsDecidedByTheHeaderAndWrittenIntoTheFolder)
{
    // The header's smime-type decides: the part is Base64-decoded into an attachment named from
    // name=. The expected 20 bytes are given with an explicit length because they contain NUL
    // bytes.
    const std::string envelope
        = part("Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=smime.p7m\n"
               "Content-Transfer-Encoding: base64\n",
            "MIAGCSqGSIb3DQEHA6CAMIACAQA=\r\n");
    EXPECT_EQ(split(envelope), zelkit::kDemimeOk);
    EXPECT_EQ(written(),
        (Files { { "msg/PJBrutes/smime.p7m",
            std::string("0\x80\x06\x09*\x86H\x86\xF7\x0D\x01\x07\x03\xA0\x80"
                        "0\x80\x02\x01\x00",
                20) } }));

    // A clear message that only mentions the type in its text is plain text.
    zeltest::TempDir other;
    const zeltest::MessageFolder f(other.path() / "msg");
    EXPECT_EQ(zeltest::splitInto(part("Content-Type: text/plain\n", "see application/pkcs7-mime\r\n"), f), 0);
    EXPECT_EQ(zeltest::filesUnder(other.path()), (Files { { "msg/corps.txt", "see application/pkcs7-mime\r\n" } }));
}

TEST_F(Splitter, EachPartIsDecodedByItsOwnEncodingAndCharset)
{
    // The quoted-printable UTF-8 text is converted to Windows-1252, while the HTML keeps its UTF-8
    // bytes. The attachment's soft line break joins "b" and "c".
    const std::string message = multipart({
        part("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n",
            "=C3=89t=c3=a9 =E2=82=AC"),
        part("Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n", "PHA+w6k8L3A+"),
        part("Content-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; filename=\"n.txt\"\n"
             "Content-Transfer-Encoding: quoted-printable\n",
            "a =3D b=\r\nc"),
    });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(),
        (Files { { "msg/corps.txt", "\xC9t\xE9 \x80" }, { "msg/PJBrutes/corps.html", "<p>\xC3\xA9</p>" },
            { "msg/PJBrutes/n.txt", "a = bc" } }));
}

TEST_F(Splitter, TheSubjectDoesNotChooseTheCharsetOfTheText)
{
    // The Subject is UTF-8, but the text part declares ISO-8859-1, and its decoded byte is written
    // unchanged.
    const std::string message
        = crlf("Subject: =?utf-8?B?w4l0w6k=?=\nContent-Type: multipart/mixed; boundary=b1\n\n--b1\n")
        + part("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n", "caf=E9")
        + "\r\n--b1--\r\n";
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(), (Files { { "msg/corps.txt", "caf\xE9" } }));
}

TEST_F(Splitter, SplittingAgainReplacesItsOwnFiles)
{
    // Reprocessing a message gives the same files, not numbered copies of its attachments.
    const std::string message = multipart({ part("Content-Type: text/plain\n", "body"), attachment("doc.pdf", "doc"),
        part("Content-Type: image/png\n", "png") });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    const Files first = written();
    // Splitting twice into the same folder must leave the same three files, not extra -1 copies.
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(), first);
    EXPECT_EQ(first.size(), 3u);
}

TEST_F(Splitter, OnlyTheFirstPlainTextIsTheBody)
{
    // Parts without a file name, of any type, take 1.txt, 2.txt and so on in part order. The
    // Base64 PNG part is decoded before being numbered. The RTF alone takes message.rtf.
    const std::string message = multipart({
        part("Content-Type: image/png\nContent-Transfer-Encoding: base64\n", "iVBORw=="),
        part("Content-Type: text/plain\n", "first"),
        part("Content-Type: text/plain\n", "second"),
        part("Content-Type: text/html\n", "<p>1</p>"),
        part("Content-Type: text/html\n", "<p>2</p>"),
        part("Content-Type: application/rtf\nContent-Transfer-Encoding: base64\n", "e1xydGYx"),
        // Inline parts are attachments, text or not.
        part("Content-Type: text/plain\nContent-Disposition: inline\n", "inline"),
        // A part without a type is plain text; a line that is no header line begins the body.
        part("X-No-Type: yes\n", "untyped"),
        crlf("Content-Type: text/plain\nno blank line, body all the same"),
    });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(),
        (Files { { "msg/corps.txt", "first" }, { "msg/PJBrutes/corps.html", "<p>1</p>" },
            { "msg/PJBrutes/message.rtf", "{\\rtf1" }, { "msg/PJBrutes/1.txt", "\x89PNG" },
            { "msg/PJBrutes/2.txt", "second" }, { "msg/PJBrutes/3.txt", "<p>2</p>" },
            { "msg/PJBrutes/4.txt", "inline" }, { "msg/PJBrutes/5.txt", "untyped" },
            { "msg/PJBrutes/6.txt", "no blank line, body all the same" } }));
}

// Some mailers send a blank text part beside the HTML version: the reader gets the HTML's text, not an empty page.
TEST_F(Splitter, ABlankTextBesideHtmlGivesWayToTheHtmlText)
{
    // Text that is only a blank and CRLF counts as empty. corps.txt then gets the HTML's text
    // converted to Windows-1252, ending in CRLF.
    const std::string message = multipart({
        part("Content-Type: text/plain; charset=utf-8\n", " \r\n"),
        part("Content-Type: text/html; charset=utf-8\n", "<p>Glyc\xC3\xA9mie normale</p>"),
    });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(),
        (Files { { "msg/corps.txt", "Glyc\xE9mie normale\r\n" },
            { "msg/PJBrutes/corps.html", "<p>Glyc\xC3\xA9mie normale</p>" } }));
}

TEST_F(Splitter, HeadersAreReadAsMailWritesThem)
{
    struct Case {
        std::string message;
        Files files;
    };
    // These cases cover no blank after the colon, upper-case names and values, folded lines, and
    // an ISO-8859-15 body converted to Windows-1252. The RFC 2231 pieces "b" and "1" join into the
    // boundary b1.
    const Case cases[] = {
        { part("Content-Type:text/plain\n", "no blank"), { { "msg/corps.txt", "no blank" } } },
        { part("CONTENT-TYPE:  Text/Plain;\n\tcharset=\"UTF-8\"\nContent-Transfer-Encoding:\n BASE64\n", "w6k="),
            { { "msg/corps.txt", "\xE9" } } },
        { part("Content-Type: text/plain; charset=iso-8859-15\n", "\xA4"), { { "msg/corps.txt", "\x80" } } },
        // Boundary and names in RFC 2231 form, with continuations and a charset.
        { crlf("Content-Type: multipart/mixed;\n boundary*0=\"b\"; boundary*1=\"1\"\n\n--b1\n")
                + part("Content-Type: application/pdf\nContent-Disposition: attachment;\n filename*0*=utf-8''r%C3%A9;"
                       "\n filename*1=\"sum.pdf\"\n",
                    "%PDF")
                + crlf("\n--b1\n")
                + part("Content-Type: image/png; name*=iso-8859-1''%E9t%E9.png\n", "png") + crlf("\n--b1--\n"),
            { { "msg/PJBrutes/r\xC3\xA9sum.pdf", "%PDF" }, { "msg/PJBrutes/\xC3\xA9t\xC3\xA9.png", "png" } } },
    };
    for (const Case &c : cases) {
        zeltest::TempDir root;
        const zeltest::MessageFolder f(root.path() / "msg");
        EXPECT_EQ(zeltest::splitInto(c.message, f), zelkit::kDemimeOk) << c.message;
        EXPECT_EQ(zeltest::filesUnder(root.path()), c.files) << c.message;
    }
}

TEST_F(Splitter, AMessageWithoutTextBodyGetsOne)
{
    struct Case {
        std::string message;
        std::string text;
    };
    // The expected text shows what survives: head, style, script and image content are dropped and
    // entities are decoded. Paragraphs are separated by a blank line, list items start with "- ",
    // and table cells are joined by a blank.
    const std::string html = "<html><head><title>T</title><style>p{}</style></head><body><script>x()</script>"
                             "<p>Cher&nbsp;confr&egrave;re,</p><p>r&eacute;sultat&#160;&lt;&nbsp;5<br>fin</p>"
                             "<ul><li>un</li><li>deux</li></ul><table><tr><td>a</td><td>b</td></tr></table>"
                             "<img src=\"https://tracker.example/x.png\"></body></html>";
    // In the first case, the first inline text part, here one with a file name, becomes the body
    // even though the HTML part comes before it.
    const Case cases[] = {
        // The first text meant to be read comes before the HTML body.
        { multipart({ part("Content-Type: text/html\n", "<p>html</p>"),
              part("Content-Type: text/plain\nContent-Disposition: inline; filename=a.txt\n", "inline text"),
              part("Content-Type: text/plain\nContent-Disposition: inline\n", "second inline") }),
            "inline text" },
        { multipart({ part("Content-Type: text/enriched\n", "<bold>x</bold>") }), "<bold>x</bold>" },
        { multipart({ part("Content-Type: text/html; charset=utf-8\n", html) }, "b1", "alternative"),
            "Cher\xA0" "confr\xE8re,\r\n\r\nr\xE9sultat\xA0<\xA0" "5\r\nfin\r\n\r\n- un\r\n- deux\r\n\r\na b\r\n" },
        { multipart({ part("Content-Type: text/html\nContent-Disposition: inline\n", "caf\xE9") }), "caf\xE9\r\n" },
        // A text attachment is no body.
        { multipart({ part("Content-Type: text/plain\nContent-Disposition: attachment\n", "file"),
              part("Content-Type: text/html\n", "<p>page</p>") }),
            "page\r\n" },
    };
    for (const Case &c : cases) {
        zeltest::TempDir root;
        const zeltest::MessageFolder f(root.path() / "msg");
        EXPECT_EQ(zeltest::splitInto(c.message, f), zelkit::kDemimeOk) << c.message;
        // Only corps.txt is compared. operator[] on the returned copy yields "" when the file is
        // missing, which fails against these non-empty texts.
        EXPECT_EQ(zeltest::filesUnder(root.path())["msg/corps.txt"], c.text) << c.message;
    }
}

TEST_F(Splitter, NothingIsWrittenThroughALink)
{
    // create_symlink needs msg/PJBrutes to exist already, which the fixture's folder provides.
    // Both links dangle until something is written through them.
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    // Because the link occupies a.pdf, the attachment must take the next free name, a-1.pdf, and
    // outside must stay empty.
    fs::create_symlink(outside / "a.pdf", dir.path() / "msg/PJBrutes/a.pdf");
    fs::create_symlink(outside / "corps.txt", dir.path() / "msg/corps.txt");
    EXPECT_EQ(split(multipart({ part("Content-Type: text/plain\n", "body"), attachment("a.pdf", "pdf") })),
        zelkit::kDemimeOk);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(written(), (Files { { "msg/PJBrutes/a-1.pdf", "pdf" } }));
}

TEST_F(Splitter, AttachmentNamesStayInTheFolderAndNeverReplaceAFile)
{
    // Path pieces are cut to the last component. Names taken by corps.html, message.rtf or an
    // earlier doc.pdf get a -1 suffix. "..", "dir/." and an empty name fall back to numbers.
    // Control bytes are removed, and the encoded-word name becomes UTF-8.
    const std::string message = multipart({
        part("Content-Type: text/plain\n", "body"),
        part("Content-Type: text/html\n", "<p>html</p>"),
        attachment("../../x", "traversal"),
        attachment("/etc/passwd", "absolute"),
        attachment("corps.html", "not the html body"),
        attachment("message.rtf", "not the rtf body"),
        attachment("doc.pdf", "first doc"),
        attachment("doc.pdf", "second doc"),
        attachment("..", "dots"),
        attachment("dir/.", "dot"),
        attachment(std::string("ta\x01"
                               "b\x7F.txt"),
            "controls"),
        attachment("=?iso-8859-1?Q?r=E9sum=E9.pdf?=", "latin name"),
        attachment("", "empty name"),
    });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(),
        (Files { { "msg/corps.txt", "body" }, { "msg/PJBrutes/corps.html", "<p>html</p>" },
            { "msg/PJBrutes/x", "traversal" }, { "msg/PJBrutes/passwd", "absolute" },
            { "msg/PJBrutes/corps-1.html", "not the html body" }, { "msg/PJBrutes/message-1.rtf", "not the rtf body" },
            { "msg/PJBrutes/doc.pdf", "first doc" }, { "msg/PJBrutes/doc-1.pdf", "second doc" },
            { "msg/PJBrutes/1.txt", "dots" }, { "msg/PJBrutes/2.txt", "dot" }, { "msg/PJBrutes/tab.txt", "controls" },
            { "msg/PJBrutes/r\xC3\xA9sum\xC3\xA9.pdf", "latin name" }, { "msg/PJBrutes/3.txt", "empty name" } }));
}

TEST_F(Splitter, TheBodyIsSafeWhenAttachmentsShareItsFolder)
{
    const std::string message
        = multipart({ attachment("corps.txt", "attached"), part("Content-Type: text/plain\n", "body") });
    // All three targets are the same folder. With the last argument 0, they are folders rather
    // than the file targets of FoldersCanBeFiles, so the attached corps.txt must yield to the body
    // as corps-1.txt.
    const std::string shared = folder.mailfolder;
    EXPECT_EQ(zelkit::BrevanneDemimer(message, shared, shared, shared, 0), zelkit::kDemimeOk);
    EXPECT_EQ(written(), (Files { { "msg/corps.txt", "body" }, { "msg/corps-1.txt", "attached" } }));
}

TEST_F(Splitter, NamesAndPathsAreShortenedToTheirLimits)
{
    // The name is 200 + 2 + 100 + 4 = 306 bytes, so at least 51 bytes are removed to reach 255.
    // The end "b.pdf" stays.
    const std::string longName = std::string(200, 'a') + "\xC3\xA9" + std::string(100, 'b') + ".pdf";
    EXPECT_EQ(split(multipart({ attachment(longName, "long") })), zelkit::kDemimeOk);
    const Files files = written();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = fs::path(files.begin()->first).filename().string();
    EXPECT_EQ(name.size(), 255u);
    EXPECT_TRUE(name.ends_with("b.pdf"));

    // Paths stay within 499 bytes: a deep folder leaves room for a shorter name only.
    fs::path deep = dir.path();
    // Path components of 60 bytes are added until the folder path reaches 440 bytes. The name then
    // gets only what remains of the 499-byte path limit.
    while (deep.string().size() < 440)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const std::string deepFolder = deep.string() + "/";
    EXPECT_EQ(
        zelkit::BrevanneDemimer(multipart({ attachment(longName, "long") }), deepFolder, deepFolder, deepFolder, 0),
        zelkit::kDemimeOk);
    ASSERT_EQ(zeltest::filesUnder(deep).size(), 1u);
    EXPECT_EQ(fs::directory_iterator(deep)->path().string().size(), 499u);
}

TEST_F(Splitter, FoldersCanBeFiles)
{
    const fs::path text = dir.path() / "text.out", html = dir.path() / "html.out", pj = dir.path() / "pj.out";
    const std::string message = multipart({ part("Content-Type: text/plain\n", "body"),
        part("Content-Type: text/html\n", "<p/>"), attachment("a.bin", "first"), attachment("b.bin", "last") });
    // With the last argument 1, the targets are files. pj holds "last" because each attachment
    // replaces the previous one.
    EXPECT_EQ(zelkit::BrevanneDemimer(message, text.string(), html.string(), pj.string(), 1), zelkit::kDemimeOk);
    EXPECT_EQ(zeltest::readFile(text), "body");
    EXPECT_EQ(zeltest::readFile(html), "<p/>");
    EXPECT_EQ(zeltest::readFile(pj), "last");

    // An empty text target writes nothing: in a single part that is a failure, in a multipart level a success.
    EXPECT_EQ(zelkit::BrevanneDemimer(part("Content-Type: text/plain\n", "x"), "", "", "", 1), zelkit::kDemimeFailed);
    EXPECT_EQ(zelkit::BrevanneDemimer(multipart({ part("Content-Type: text/plain\n", "x") }), "", "", "", 1),
        zelkit::kDemimeOk);
}

TEST_F(Splitter, FailedWritesAreReported)
{
    // Writing to /dev/full fails with "no space", and that failure must come back as
    // kDemimeFailed.
    EXPECT_EQ(zelkit::BrevanneDemimer(part("Content-Type: text/plain\n", "x"), "/dev/full", "", "", 1),
        zelkit::kDemimeFailed);
    // A target folder that does not exist makes the attachment and body writes fail.
    const std::string missing = (dir.path() / "missing").string() + "/";
    EXPECT_EQ(
        zelkit::BrevanneDemimer(multipart({ part("Content-Type: text/plain\n", "x") }), missing, missing, missing, 0),
        zelkit::kDemimeFailed);
}

TEST_F(Splitter, BrokenStructuresKeepTheirText)
{
    struct Case {
        std::string message;
        Files files;
    };
    const Case cases[] = {
        // Without its closing delimiter, every part up to the end is kept.
        { crlf("Content-Type: multipart/mixed; boundary=b1\n\n--b1\nContent-Type: text/plain\n\nbody\n--b1\n"
               "Content-Type: application/pdf; name=a.pdf\n\n%PDF\n"),
            { { "msg/corps.txt", "body" }, { "msg/PJBrutes/a.pdf", "%PDF" } } },
        // Without any delimiter line, or without a boundary, the body is the text.
        { crlf("Content-Type: multipart/mixed; boundary=b1\n\nno parts at all\n"),
            { { "msg/corps.txt", "no parts at all\r\n" } } },
        { crlf("Content-Type: multipart/mixed; boundary=b1\n\ntext --b1\n"), { { "msg/corps.txt", "text --b1\r\n" } } },
        { crlf("Content-Type: multipart/mixed\n\n--b1\nx\n--b1--\n"), { { "msg/corps.txt", "--b1\r\nx\r\n--b1--\r\n" } } },
    };
    for (const Case &c : cases) {
        zeltest::TempDir root;
        const zeltest::MessageFolder f(root.path() / "msg");
        EXPECT_EQ(zeltest::splitInto(c.message, f), zelkit::kDemimeOk) << c.message;
        EXPECT_EQ(zeltest::filesUnder(root.path()), c.files) << c.message;
    }
}

TEST_F(Splitter, BoundariesMatchWholeDelimiterLines)
{
    // "--b1" does not cut at "--b10": the nested level is split on its own.
    const std::string nested = part("Content-Type: multipart/alternative; boundary=b10\n",
        "--b10\r\n" + part("Content-Type: text/plain\n", "inner") + "\r\n--b10--");
    EXPECT_EQ(split(multipart({ nested, attachment("a.bin", "outer") })), zelkit::kDemimeOk);
    EXPECT_EQ(written(), (Files { { "msg/corps.txt", "inner" }, { "msg/PJBrutes/a.bin", "outer" } }));

    // A boundary beyond the 248-character limit cannot match its delimiter lines: the message is shown as text.
    zeltest::TempDir other;
    const zeltest::MessageFolder f(other.path() / "msg");
    EXPECT_EQ(zeltest::splitInto(multipart({ part("Content-Type: text/plain\n", "body") }, std::string(249, 'q')), f),
        zelkit::kDemimeOk);
    EXPECT_EQ(zeltest::filesUnder(other.path()).count("msg/corps.txt"), 1u);
    // 248 characters is still within the limit, and only the status is checked here.
    EXPECT_EQ(zeltest::splitInto(multipart({ part("Content-Type: text/plain\n", "body") }, std::string(248, 'q')), f),
        zelkit::kDemimeOk);
}

TEST_F(Splitter, NestingIsBounded)
{
    // 10,000 levels: the first ones are split, the rest is kept whole as one attachment.
    const int levels = 10000;
    // opening holds each level's header and first delimiter in order. closing is prepended each
    // time, so the innermost close delimiter comes first. For two levels, closing is
    // "\r\n--L2--\r\n--L1--".
    std::string opening, closing;
    for (int i = 1; i <= levels; ++i) {
        const std::string boundary = "L" + std::to_string(i);
        opening += crlf("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n");
        closing = "\r\n--" + boundary + "--" + closing;
    }
    const std::string message = opening + part("Content-Type: text/plain\n", "innermost") + closing;
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    const Files files = written();
    // None of the outer levels has text of its own, so all that remains is the kept remainder,
    // numbered 1.txt, which still contains the innermost text.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "msg/PJBrutes/1.txt");
    EXPECT_NE(files.begin()->second.find("innermost"), std::string::npos);
}

TEST_F(Splitter, ManyPartsAreAllWritten)
{
    std::vector<std::string> parts;
    // Each unnamed octet-stream part is numbered in order, so part i goes to (i+1).txt.
    for (int i = 0; i < 10000; ++i)
        parts.push_back(part("Content-Type: application/octet-stream\n", std::to_string(i)));
    EXPECT_EQ(split(multipart(parts)), zelkit::kDemimeOk);
    const Files files = written();
    EXPECT_EQ(files.size(), 10000u);
    // The last part, whose body is "9999", proves that numbering runs on past 9,999 without
    // stopping.
    EXPECT_EQ(files.at("msg/PJBrutes/10000.txt"), "9999");
}

TEST_F(Splitter, PartsBeyondTheBoundAreKeptWholeAsOneAttachment)
{
    // Folders as files: every attachment goes to the one file, whose last content is what was written last. In
    // memory where the system offers it: a disk file emptied and filled 20,000 times is flushed each time.
    std::vector<std::string> parts;
    // Parts p0 to p19998 are written one by one. The last content is the remainder, from part
    // p19999 through the close delimiter.
    for (int i = 0; i < 20005; ++i)
        parts.push_back(part("Content-Type: application/octet-stream\n", "p" + std::to_string(i)));
    const bool shm = fs::is_directory("/dev/shm");
    // The process id in the name keeps concurrent runs from sharing the one file.
    const std::string attachments = shm ? "/dev/shm/zel-splitter-" + std::to_string(::getpid())
                                        : (dir.path() / "attachments").string();
    EXPECT_EQ(zelkit::BrevanneDemimer(multipart(parts), "", "", attachments, 1), zelkit::kDemimeOk);
    const std::string rest = zeltest::readFile(attachments);
    EXPECT_TRUE(rest.starts_with(crlf("Content-Type: application/octet-stream\n\np19999\n--b1\n"))) << rest;
    EXPECT_TRUE(rest.ends_with("p20004\r\n--b1--\r\n")) << rest;
    // Only the /dev/shm file needs removing here, since TempDir holds the other target.
    if (shm)
        fs::remove(attachments);
}

TEST_F(Splitter, NulBytesAreKept)
{
    // The body keeps its two NULs, while the NUL inside the name "n\0ul.bin" is removed, giving
    // nul.bin.
    const std::string body("a\0b\0", 4);
    const std::string message
        = multipart({ part("Content-Type: text/plain\n", body), attachment(std::string("n\0ul.bin", 8), body) });
    EXPECT_EQ(split(message), zelkit::kDemimeOk);
    EXPECT_EQ(written(), (Files { { "msg/corps.txt", body }, { "msg/PJBrutes/nul.bin", body } }));
}

TEST_F(Splitter, HugeLinesAreHandledInBoundedSpace)
{
    // Stand-ins for a 1 GiB line: 16 MiB without a line end in a body, a file name and a boundary value.
    const size_t huge = 16u << 20;
    EXPECT_EQ(split(multipart({ part("Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n",
                                    std::string(huge, 'A')),
                  attachment(std::string(huge, 'n'), "named") })),
        zelkit::kDemimeOk);
    const Files files = written();
    // Base64 turns every 4 characters into 3 bytes, so the unnamed part's file is 12,582,912
    // bytes.
    EXPECT_EQ(files.at("msg/PJBrutes/1.txt").size(), huge / 4 * 3);
    // The 16 MiB name must be shortened, so this looks the file up by its content and requires
    // exactly one match.
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const auto &f) { return f.second == "named"; }), 1);

    // No line can match a 16 MiB boundary, so the body stays text.
    EXPECT_EQ(split(crlf("Content-Type: multipart/mixed; boundary=") + std::string(huge, 'b') + "\r\n\r\nbody\r\n"),
        zelkit::kDemimeOk);
    EXPECT_EQ(written().at("msg/corps.txt"), "body\r\n");
    // A 16 MiB body with no line end must reach corps.txt whole.
    EXPECT_EQ(split(part("Content-Type: text/plain\n", std::string(huge, 'x'))), zelkit::kDemimeOk);
    EXPECT_EQ(written().at("msg/corps.txt").size(), huge);
}

} // namespace
