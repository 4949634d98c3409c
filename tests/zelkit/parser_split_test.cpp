#include "mime_test_files.h"
#include "parseurMime2/newParseurInterface.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using zelkit::BrevanneDemimer2;
namespace fs = std::filesystem;

namespace {

// A message folder as the client lays it out, with its folders given without "/".
struct Folders {
    zeltest::TempDir dir;
    std::string mail = dir.path().string();
    std::string pj = (dir.path() / "PJBrutes").string();
    Folders() { fs::create_directory(pj); }
    int split(const std::string &message) const { return BrevanneDemimer2(message, mail, pj, pj); }
    std::map<std::string, std::string> files() const { return zeltest::filesUnder(dir.path()); }
};

using Files = std::map<std::string, std::string>;

const std::string kAlternative = "Content-Type: multipart/alternative; boundary=alt\r\n\r\n"
                                 "--alt\r\nContent-Type: text/plain\r\n\r\ntexte\r\n"
                                 "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--alt--\r\n";

} // namespace

TEST(ParserSplit, PlacesEachKindOfPart)
{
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
    for (const char *name : { "../../evil.txt", "/etc/passwd", "a\x01" "b.txt", "a.pdf", "a.pdf", "corps.html",
                              "\"..\"", "sub/" })
        message += "--m\r\nContent-Disposition: attachment; filename=" + std::string(name) + "\r\n\r\n" + name + "\r\n";
    message += "--m\r\nContent-Type: text/html\r\n\r\n<p>corps</p>\r\n--m--\r\n";
    ASSERT_EQ(folders.split(message), 0);
    const Files expected = {
        { "PJBrutes/evil.txt", "../../evil.txt" }, { "PJBrutes/passwd", "/etc/passwd" },
        { "PJBrutes/ab.txt", "a\x01" "b.txt" },   { "PJBrutes/a.pdf", "a.pdf" },
        { "PJBrutes/a-1.pdf", "a.pdf" },          { "PJBrutes/corps-1.html", "corps.html" },
        { "PJBrutes/corps.html", "<p>corps</p>" },
    };
    EXPECT_EQ(folders.files(), expected);
    EXPECT_FALSE(fs::exists(folders.dir.path().parent_path() / "evil.txt"));

    // A second split of the same message refreshes its files rather than adding copies.
    ASSERT_EQ(folders.split(message), 0);
    EXPECT_EQ(folders.files(), expected);
}

TEST(ParserSplit, FilesThatCannotBeCreated)
{
    Folders folders;
    EXPECT_EQ(BrevanneDemimer2("Subject: x\r\n\r\ntexte", folders.mail + "/absent", folders.pj, folders.pj), -200);
    EXPECT_EQ(BrevanneDemimer2("Content-Type: text/html\r\n\r\n<p>", folders.mail, folders.mail + "/absent",
                               folders.pj),
              -20);
    // A link or folder in place of "corps.txt" is never written through.
    fs::create_directory(folders.dir.path() / "corps.txt");
    EXPECT_EQ(folders.split("Subject: x\r\n\r\ntexte"), -200);
    // An early failure followed by a written last part gives 0.
    EXPECT_EQ(folders.split("Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\ntexte\r\n"
                            "--m\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--m--\r\n"),
              0);
    EXPECT_TRUE(fs::is_directory(folders.dir.path() / "corps.txt"));
}

TEST(ParserSplit, EveryFixtureSplits)
{
    for (const auto &entry : fs::directory_iterator(fs::path(ZEL_FIXTURES_DIR) / "mime")) {
        Folders folders;
        EXPECT_EQ(folders.split(zeltest::readFile(entry.path())), 0) << entry.path();
        EXPECT_FALSE(folders.files().empty()) << entry.path();
    }
    Folders folders;
    folders.split(zeltest::readFile(fs::path(ZEL_FIXTURES_DIR) / "mime" / "mixed-pdf-image.eml"));
    const Files files = folders.files();
    for (const char *name : { "corps.txt", "PJBrutes/compte-rendu-garnier.pdf", "PJBrutes/genou-droit.png",
                              "PJBrutes/notes.txt" })
        EXPECT_TRUE(files.count(name)) << name;
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(files.at("PJBrutes/compte-rendu-garnier.pdf").substr(0, 5), "%PDF-");
}
