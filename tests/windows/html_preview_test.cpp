/*
 * Checks htmlpreview::previewPage, which turns an HTML page into the copy the browser is given: a
 * Content-Security-Policy meta element goes in front of the page, and refresh meta elements are
 * removed however they are spelt. Each row of the table puts its markup into the same head and
 * body. The expected copy is the policy prefix followed by the same wrapping around what should
 * remain. The prefix is taken from the copy of an empty page, so the rows compare only what
 * follows it.
 */
#include "windows/html_preview.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the name given to SCOPED_TRACE, the markup put in the page's head, and
// what the copy's head must hold in its place. An empty inCopy means the whole element is removed.
struct Spelling
{
    const char *name;
    QByteArray inPage;
    QByteArray inCopy;
};

// Orders to go elsewhere, however written, are taken out of the copy; what only looks like one stays.
const Spelling kSpellings[] = {
    {"plain", R"(<meta http-equiv="refresh" content="0;url=https://pirate.example/">)", ""},
    {"capitals", R"(<META HTTP-EQUIV="Refresh" CONTENT="0; URL=https://pirate.example/">)", ""},
    {"content first", R"(<meta content="0;url=https://pirate.example/" http-equiv="refresh">)", ""},
    {"unquoted", "<meta http-equiv=refresh content=0;url=https://pirate.example/>", ""},
    {"single quotes and blanks", "<meta\n  http-equiv = 'REFRESH'\tcontent='0;url=https://pirate.example/'>", ""},
    {"slashes between attributes", R"(<meta/http-equiv="refresh"/content="0;url=https://pirate.example/"/>)", ""},
    {"a quoted > before", R"(<meta name="a>b" http-equiv="refresh" content="0;url=https://pirate.example/">)", ""},
    {"character references", R"(<meta http-equiv="&#114;&#x65;fresh" content="0;url=https://pirate.example/">)", ""},
    {"inside noscript", R"(<noscript><meta http-equiv="refresh" content="0;url=https://pirate.example/"></noscript>)",
     "<noscript></noscript>"},
    {"after a comment that seems to hold it",
     R"(<!-- <meta name="x --><meta http-equiv=refresh content=0;url=https://pirate.example/>"> -->)",
     R"(<!-- <meta name="x -->"> -->)"},
    {"spelt across one taken out",
     "<me<meta http-equiv=refresh content=9>ta http-equiv=refresh content=0;url=https://pirate.example/>",
     "&lt;meta http-equiv=refresh content=0;url=https://pirate.example/>"},
    {"split by an escape sequence", "<me\x1b(Bta http-equiv=refresh content=0;url=https://pirate.example/>",
     "<me(Bta http-equiv=refresh content=0;url=https://pirate.example/>"},
    {"character set", R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)",
     R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)"},
    {"named refresh", R"(<meta name="refresh" content="0">)", R"(<meta name="refresh" content="0">)"},
    {"another element", R"(<metadata http-equiv="refresh">)", R"(<metadata http-equiv="refresh">)"},
    {"text", "http-equiv=refresh <meta", "http-equiv=refresh <meta"},
};

TEST(HtmlPreview, RefreshElementsAreTakenOutHoweverTheyAreWritten)
{
    // An empty page yields the policy alone. The assertion pins only its start, so the table rows
    // depend on the prefix as produced, not on every directive it lists.
    const QByteArray policy = htmlpreview::previewPage({});
    ASSERT_TRUE(policy.startsWith("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"));
    for (const Spelling &spelling : kSpellings) {
        SCOPED_TRACE(spelling.name);
        const QByteArray copy =
            htmlpreview::previewPage("<html><head>" + spelling.inPage + "</head><body><p>Bilan</p></body></html>");
        // Comparing std::string values makes gtest print both whole copies when a row fails.
        EXPECT_EQ(copy.toStdString(),
                  (policy + "<html><head>" + spelling.inCopy + "</head><body><p>Bilan</p></body></html>").toStdString());
    }
}

} // namespace
