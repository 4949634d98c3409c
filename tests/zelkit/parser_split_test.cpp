/*
 * Splits a raw MIME message with BrevanneDemimer2 into a temporary message folder and its PJBrutes
 * subfolder, then checks both the returned status and every file left behind. Each check builds a
 * fresh Folders, which creates the attachment subfolder before any split, and compares the map of
 * relative paths to contents against an expected map, so a stray extra file fails as surely as a
 * missing one. The cases cover which part becomes the body, how attachment names are cleaned,
 * decoded and made unique, which missing or blocked paths give which error, the sample messages,
 * and what happens past the part-count and nesting bounds.
 */
#include "mime_test_files.h"
#include "mimeBrevanne.h"
#include "parseurMime2/newParseurInterface.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using zelkit::BrevanneDemimer2;
namespace fs = std::filesystem;

namespace {

// A message folder as the client lays it out, with its folders given without "/".
struct Folders {
    // Declared before mail and pj on purpose: members are initialised in declaration order, and
    // both of those read dir.path().
    zeltest::TempDir dir;
    std::string mail = dir.path().string();
    std::string pj = (dir.path() / "PJBrutes").string();
    // The attachment folder has to exist before a split; when the third folder passed does not
    // exist, an HTML body gives -20 instead of being written.
    Folders() { fs::create_directory(pj); }
    // pj is passed for both of the last two folder arguments, so attachments and the HTML body
    // land in the same folder.
    int split(const std::string &message) const { return BrevanneDemimer2(message, mail, pj, pj); }
    // Keys are paths relative to the temporary folder, such as "corps.txt" or "PJBrutes/a.pdf".
    std::map<std::string, std::string> files() const { return zeltest::filesUnder(dir.path()); }
};

using Files = std::map<std::string, std::string>;

// A plain part followed by an HTML part; used alone it yields corps.txt holding "texte", and it
// yields the same when nested as the first part of a multipart/mixed.
const std::string kAlternative = "Content-Type: multipart/alternative; boundary=alt\r\n\r\n"
                                 "--alt\r\nContent-Type: text/plain\r\n\r\ntexte\r\n"
                                 "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--alt--\r\n";

} // namespace

// Plain text goes to corps.txt and HTML to PJBrutes/corps.html. UTF-8 text is stored as Latin-1:
// "caf=C3=A9" becomes four bytes ending in \xE9, and the euro sign, which Latin-1 lacks, becomes
// \xA1. The CRLF before the next delimiter is dropped. An image with no name gives -2, yet the
// text before it is still written. An empty boundary writes nothing. A later text part overwrites
// an earlier one, and a NUL ends the message.
TEST(ParserSplit, PlacesEachKindOfPart)
{
    // Each case gives the message, the expected return and the complete set of files the split
    // must leave.
    const struct {
        const char *name;
        std::string message;
        int status;
        Files files;
    } cases[] = {
        { "NoMimeHeaders", "Subject: x\r\n\r\nBonjour\r\n", 0, { { "corps.txt", "Bonjour\r\n" } } },
        { "HtmlNotConverted", "Content-Type: text/html; charset=utf-8\r\n\r\ncaf\xC3\xA9", 0,
          { { "PJBrutes/corps.html", "caf\xC3\xA9" } } },
        { "QuotedPrintableUtf8Text",
          "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
          "caf=C3=A9 =E2=82=AC=\r\n!",
          0, { { "corps.txt", "caf\xE9 \xA1!" } } },
        { "OnlyTheFirstAlternative", kAlternative, 0, { { "corps.txt", "texte" } } },
        { "HtmlAlternativeFirst",
          "Content-Type: multipart/alternative; boundary=alt\r\n\r\n"
          "--alt\r\nContent-Type: Text/HTML\r\n\r\n<p>html</p>\r\n"
          "--alt\r\nContent-Type: text/plain\r\n\r\ntexte\r\n--alt--\r\n",
          0, { { "PJBrutes/corps.html", "<p>html</p>" } } },
        { "MixedWithNestedAlternative",
          "Content-Type: multipart/mixed; boundary=mix\r\n\r\n--mix\r\n" + kAlternative + "\r\n"
          "--mix\r\nContent-Type: application/pdf; name=a.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
          "JVBERgAB/w==\r\n--mix--\r\n",
          0, { { "corps.txt", "texte" }, { "PJBrutes/a.pdf", std::string("%PDF\0\1\xFF", 7) } } },
        { "UnnamedImageLast",
          "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\ntexte\r\n"
          "--m\r\nContent-Type: image/png\r\n\r\nPNG\r\n--m--\r\n",
          -2, { { "corps.txt", "texte" } } },
        { "EmptyBoundary", "Content-Type: multipart/mixed; boundary=\r\n\r\n--\r\n\r\ntexte\r\n", 0, {} },
        { "TheLastTextWins",
          "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nun\r\n--m\r\n\r\ndeux\r\n--m--\r\n", 0,
          { { "corps.txt", "deux" } } },
        { "CutAtNul", std::string("Subject: x\r\n\r\navant\0apres", 24), 0, { { "corps.txt", "avant" } } },
    };
    // A new Folders per case, so files from one case cannot satisfy the next one's expectations.
    for (const auto &c : cases) {
        Folders folders;
        EXPECT_EQ(folders.split(c.message), c.status) << c.name;
        EXPECT_EQ(folders.files(), c.files) << c.name;
    }
}

TEST(ParserSplit, NamesFromMailStayInTheAttachmentFolder)
{
    Folders folders;
    std::string message = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
    // Each attachment's body is its own name, so the expected map shows which part ended in which
    // file; the names try a climb out of the folder, an absolute path, a control byte, a duplicate
    // and a clash with the body's own name.
    for (const char *name : { "../../evil.txt", "/etc/passwd", "a\x01" "b.txt", "a.pdf", "a.pdf", "corps.html",
                              "\"..\"", "sub/" })
        message += "--m\r\nContent-Disposition: attachment; filename=" + std::string(name) + "\r\n\r\n" + name + "\r\n";
    // The HTML body comes last, after an attachment already named corps.html.
    message += "--m\r\nContent-Type: text/html\r\n\r\n<p>corps</p>\r\n--m--\r\n";
    ASSERT_EQ(folders.split(message), 0);
    // Only the last path component is kept and control bytes are dropped; a second "a.pdf" gets
    // "-1" before its extension. The body keeps corps.html, so the attachment of that name becomes
    // corps-1.html. The quoted ".." and "sub/" leave no file, which is why eight names give six
    // attachments.
    const Files expected = {
        { "PJBrutes/evil.txt", "../../evil.txt" }, { "PJBrutes/passwd", "/etc/passwd" },
        { "PJBrutes/ab.txt", "a\x01" "b.txt" },   { "PJBrutes/a.pdf", "a.pdf" },
        { "PJBrutes/a-1.pdf", "a.pdf" },          { "PJBrutes/corps-1.html", "corps.html" },
        { "PJBrutes/corps.html", "<p>corps</p>" },
    };
    EXPECT_EQ(folders.files(), expected);
    // Nothing is created above the temporary folder, whatever the name asked for.
    EXPECT_FALSE(fs::exists(folders.dir.path().parent_path() / "evil.txt"));

    // A second split of the same message refreshes its files rather than adding copies.
    ASSERT_EQ(folders.split(message), 0);
    // Same map after a second split: the "-1" suffixes are not pushed on to "-2" by the files of
    // the first split.
    EXPECT_EQ(folders.files(), expected);
}

TEST(ParserSplit, FilesThatCannotBeCreated)
{
    Folders folders;
    // A missing message folder makes writing corps.txt fail with -200.
    EXPECT_EQ(BrevanneDemimer2("Subject: x\r\n\r\ntexte", folders.mail + "/absent", folders.pj, folders.pj), -200);
    // A missing attachment folder, given as the third argument, makes writing the HTML body fail
    // with -20.
    EXPECT_EQ(BrevanneDemimer2("Content-Type: text/html\r\n\r\n<p>", folders.mail, folders.mail + "/absent",
                               folders.pj),
              -20);
    // A link or folder in place of "corps.txt" is never written through.
    fs::create_directory(folders.dir.path() / "corps.txt");
    // A folder already standing at corps.txt makes the body write fail with -200 rather than be
    // redirected.
    EXPECT_EQ(folders.split("Subject: x\r\n\r\ntexte"), -200);
    // An early failure followed by a written last part gives 0.
    EXPECT_EQ(folders.split("Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\ntexte\r\n"
                            "--m\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--m--\r\n"),
              0);
    // The failed attempts left the blocking folder in place.
    EXPECT_TRUE(fs::is_directory(folders.dir.path() / "corps.txt"));
}

// Every sample message must split with 0 and leave at least one file; one sample is then checked
// file by file.
TEST(ParserSplit, EveryFixtureSplits)
{
    for (const auto &entry : fs::directory_iterator(fs::path(ZEL_FIXTURES_DIR) / "mime")) {
        Folders folders;
        EXPECT_EQ(folders.split(zeltest::readFile(entry.path())), 0) << entry.path();
        EXPECT_FALSE(folders.files().empty()) << entry.path();
    }
    Folders folders;
    // The return is not checked here, since the loop above already required 0 for every sample.
    folders.split(zeltest::readFile(fs::path(ZEL_FIXTURES_DIR) / "mime" / "mixed-pdf-image.eml"));
    const Files files = folders.files();
    for (const char *name : { "corps.txt", "PJBrutes/compte-rendu-garnier.pdf", "PJBrutes/genou-droit.png",
                              "PJBrutes/notes.txt" })
        EXPECT_TRUE(files.count(name)) << name;
    // Exactly the four expected files, so no part produced an extra one.
    EXPECT_EQ(files.size(), 4u);
    // The attachment is written decoded, so it starts with the PDF header rather than its base64
    // text.
    EXPECT_EQ(files.at("PJBrutes/compte-rendu-garnier.pdf").substr(0, 5), "%PDF-");
}

TEST(ParserSplit, NamesAreDecodedAsTheOtherSplitterDecodesThem)
{
    const struct {
        const char *name;
        std::string header;
        std::string file;
    } cases[] = {
        { "EncodedWordQ", "Content-Disposition: attachment; filename=\"=?utf-8?Q?compte_rendu_=C3=A9cho.pdf?=\"",
          "compte rendu \xC3\xA9" "cho.pdf" },
        { "Latin1WordBecomesUtf8", "Content-Disposition: attachment; filename=\"=?iso-8859-1?B?culzdW3pLnR4dA==?=\"",
          "r\xC3\xA9sum\xC3\xA9.txt" },
        { "Rfc2231Sections",
          "Content-Disposition: attachment;\r\n filename*0*=utf-8''r%C3%A9sultats%20;\r\n filename*1=bilan.pdf",
          "r\xC3\xA9sultats bilan.pdf" },
        { "NameOfTheTypeEncoded", "Content-Type: application/pdf; name=\"=?utf-8?B?w6l0w6kucGRm?=\"",
          "\xC3\xA9t\xC3\xA9.pdf" },
        { "DecodedPathStaysInTheFolder", "Content-Disposition: attachment; filename=\"=?utf-8?Q?=2E=2E/=2E=2E/x.txt?=\"",
          "x.txt" },
        { "PlainName", "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=a.pdf", "a.pdf" },
    };
    for (const auto &c : cases) {
        // The header under test is on the second part, after a text part, so each case expects
        // corps.txt plus one attachment.
        const std::string message = "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
                                    "--m\r\nContent-Type: text/plain\r\n\r\ntexte\r\n--m\r\n"
            + c.header + "\r\n\r\ncontenu\r\n--m--\r\n";
        // The file name is in UTF-8 even though body text is stored as Latin-1 (see the
        // quoted-printable case above).
        const Files expected = { { "corps.txt", "texte" }, { "PJBrutes/" + c.file, "contenu" } };
        Folders parser;
        EXPECT_EQ(parser.split(message), 0) << c.name;
        EXPECT_EQ(parser.files(), expected) << c.name;
        // The other splitter must return kDemimeOk and leave the very same map, so both decode
        // names alike.
        zeltest::TempDir other;
        EXPECT_EQ(zeltest::splitInto(message, zeltest::MessageFolder(other.path())), zelkit::kDemimeOk) << c.name;
        EXPECT_EQ(zeltest::filesUnder(other.path()), expected) << c.name;
    }
    // A single-part message takes its name from the message's own header.
    Folders single;
    // With no multipart wrapper, the part's name comes from the top-level Content-Type, and no
    // corps.txt is written.
    EXPECT_EQ(single.split("Content-Type: application/pdf; name=\"=?utf-8?Q?=C3=A9t=C3=A9.pdf?=\"\r\n\r\n%PDF"), 0);
    EXPECT_EQ(single.files(), (Files { { "PJBrutes/\xC3\xA9t\xC3\xA9.pdf", "%PDF" } }));
}

TEST(ParserSplit, WhatTheBoundsLeaveUnsplitIsWrittenWhole)
{
    // Beyond 10,000 parts, the last one counted and all that follows it are one attachment, byte for byte. The
    // parts before have no name and so no file.
    std::string beyond = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
    // 10,004 parts, each with a body "p" followed by its index.
    for (int i = 0; i < 10004; ++i)
        beyond += "--m\r\nContent-Type: application/octet-stream\r\n\r\np" + std::to_string(i) + "\r\n";
    beyond += "--m--\r\nepilogue\r\n";
    // The expected attachment starts at the header of the part whose body is "p9999", the
    // 10,000th, and runs to the end, closing delimiter and epilogue included.
    const std::string rest = beyond.substr(beyond.find("Content-Type: application/octet-stream\r\n\r\np9999\r\n"));

    // 40 levels: the deeper ones stay inside one attachment.
    std::string deep = "Content-Type: multipart/mixed; boundary=L0\r\n\r\n";
    // Builds 41 nested multiparts, L0 to L40, with a text part only inside the deepest.
    for (int i = 1; i <= 40; ++i)
        deep += "--L" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=L" + std::to_string(i)
            + "\r\n\r\n";
    deep += "--L40\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n";

    // The inner multipart names a boundary that never occurs, so its body has no delimiter to
    // split on.
    const std::string noDelimiter = "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
                                    "--m\r\nContent-Type: text/plain\r\n\r\ntexte\r\n"
                                    "--m\r\nContent-Type: multipart/related; boundary=absent\r\n\r\nseul contenu\r\n"
                                    "--m--\r\n";
    {
        Folders folders;
        EXPECT_EQ(folders.split(beyond), 0);
        // Only suite.txt: no corps.txt and no file for the 9,999 unnamed parts before it.
        EXPECT_EQ(folders.files(), (Files { { "PJBrutes/suite.txt", rest } }));
    }
    {
        Folders folders;
        EXPECT_EQ(folders.split(deep), 0);
        const Files files = folders.files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, "PJBrutes/suite.txt");
        // The innermost text is found at the end of the single attachment rather than as
        // corps.txt.
        EXPECT_TRUE(files.begin()->second.ends_with("--L40\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n"));
    }
    {
        Folders folders;
        EXPECT_EQ(folders.split(noDelimiter), 0);
        // The body of the multipart without a delimiter becomes suite.txt, next to the text part
        // split before it.
        EXPECT_EQ(folders.files(), (Files { { "corps.txt", "texte" }, { "PJBrutes/suite.txt", "seul contenu" } }));
    }
}
