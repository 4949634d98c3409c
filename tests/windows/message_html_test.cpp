/*
 * Tests MessageWindow::ConversionHTML, which turns message text into a <pre> fragment for the
 * view, and MessageWindow::Rooturl, which gives the host part of an address. The parameterised
 * cases compare the fragment character for character. The hostile-text test instead parses the
 * fragment with QTextDocument, through hrefs and visibleText, to see which links and which text a
 * rich-text reader gets from it.
 */
#include "platform/testing/qtprinters.h"
#include "windows/message_window.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace {

// One case: name becomes the test's suffix through the lambda at the end of the instantiation,
// text is the input and html the expected fragment.
struct ConversionCase
{
    const char *name;
    QString text;
    QString html; // between "<pre>" and "</pre>"
};

class Conversion : public ::testing::TestWithParam<ConversionCase>
{
};

// The link markup ConversionHTML writes: %1 is the escaped address and %2 the Rooturl shown to the
// reader, filled by QString::arg in the cases.
const QString kLink = "[<A href='%1' target=_blank>Lien https vers : %2...</A>]";

// The addresses of the links of an HTML text, as an HTML reader takes them.
QStringList hrefs(const QString &html)
{
    // Walks every fragment of every block and keeps the non-empty anchorHref values. One link
    // split over several fragments would be listed once per fragment, hence removeDuplicates.
    QTextDocument document;
    document.setHtml(html);
    QStringList found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                found << href;
    found.removeDuplicates();
    return found;
}

QString visibleText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

TEST_P(Conversion, GivesThePreformattedFragment)
{
    EXPECT_EQ(MessageWindow::ConversionHTML(GetParam().text), "<pre>" + GetParam().html + "</pre>");
}

// Links are made only for https, in any case, and only when a blank or a line end follows: a link
// last in the text, plain http and javascript stay text. In BetweenAngleBrackets the closing '>'
// becomes part of the address, percent-encoded in the href and escaped in the shown host.
INSTANTIATE_TEST_SUITE_P(
    MessageHtml, Conversion,
    ::testing::Values(
        ConversionCase{"AngleBrackets", "From: <a@b.fr>", "From: &lt;a@b.fr&gt;"},
        ConversionCase{"Signs", "x >= 2, y <= 3, <>, 37°", "x &ge; 2, y &le; 3, &lt;&gt;, 37&deg;"},
        ConversionCase{"AmpersandAndQuotes", "A & B \"c\" l'", "A &amp; B &quot;c&quot; l&#39;"},
        ConversionCase{"LineEnds", "a\r\nb\rc\nd", "a<BR>b<BR>c<BR>d"},
        ConversionCase{"ReplyToInAnyCase", "reply-to: x\nIn-Reply-To: y",
                       "<B>Reply-To</B>: x<BR>In-<B>Reply-To</B>: y"},
        ConversionCase{"LinkBeforeABlank", "voir https://u:p@h.fr:8443/a/b?q=1 ici",
                       "voir " + kLink.arg("https://u:p@h.fr:8443/a/b?q=1", "h.fr:8443") + " ici"},
        ConversionCase{"LinkAtALineEnd", "https://h.fr?x\r\nfin", kLink.arg("https://h.fr?x", "h.fr") + "<BR>fin"},
        ConversionCase{"LastThingOfTheText", "lien https://h.fr/a", "lien https://h.fr/a"},
        ConversionCase{"PlainHttp", "http://h.fr/a ", "http://h.fr/a "},
        ConversionCase{"Capitals", "HTTPS://H.FR/A ", kLink.arg("HTTPS://H.FR/A", "H.FR") + " "},
        ConversionCase{"SchemeAlone", "https:// x", kLink.arg("https://", "") + " x"},
        ConversionCase{"Redirect", "https://h.fr/r?u=https://i.fr/ ",
                       kLink.arg("https://h.fr/r?u=https://i.fr/", "h.fr") + " "},
        ConversionCase{"BetweenAngleBrackets", "<https://h.fr> ok",
                       "&lt;" + kLink.arg("https://h.fr%3E", "h.fr&gt;") + " ok"},
        ConversionCase{"TwoOnALine", "https://a.fr/ https://b.fr/\n",
                       kLink.arg("https://a.fr/", "a.fr") + " " + kLink.arg("https://b.fr/", "b.fr") + "<BR>"},
        ConversionCase{"NeverAScript", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        ConversionCase{"JavascriptIsNoLink", "javascript:alert(1) ", "javascript:alert(1) "}),
    [](const ::testing::TestParamInfo<ConversionCase> &info) { return info.param.name; });

TEST(MessageHtml, HostileTextShowsAsWrittenAndLinksKeepTheirWholeAddress)
{
    const QString text = "<script>alert('x')</script> <img src=http://t.fr/p.png> &lt;b&gt;\r\n"
                         "https://h.fr/a?b=1&c='\"onclick=alert(1)\"<x> suite\r\n";
    const QString html = MessageWindow::ConversionHTML(text);
    // Quotes never stand unescaped in the fragment: nothing can leave the link's attribute.
    EXPECT_FALSE(html.contains("\"")) << html.toStdString();
    // The only two single quotes are the ones around the href value; the text's own quotes are
    // escaped.
    EXPECT_EQ(html.count("'"), 2) << html.toStdString();
    // The address runs up to the blank. Its quotes and angle brackets are percent-encoded in the
    // href, not cut off.
    EXPECT_EQ(hrefs(html), QStringList({"https://h.fr/a?b=1&c=%27%22onclick=alert(1)%22%3Cx%3E"}));
    EXPECT_EQ(visibleText(html), "<script>alert('x')</script> <img src=http://t.fr/p.png> &lt;b&gt;\n"
                                 "[Lien https vers : h.fr...] suite\n");
}

TEST(MessageHtml, RootUrlIsTheHostWithItsPortWithoutTheUserPart)
{
    // The user part before '@' and whatever follows the host, path or query, are dropped; the port
    // stays and the case is kept.
    EXPECT_EQ(MessageWindow::Rooturl("https://user:pw@h.fr:8443/p?q"), "h.fr:8443");
    EXPECT_EQ(MessageWindow::Rooturl("https://h.fr?q=/x"), "h.fr");
    EXPECT_EQ(MessageWindow::Rooturl("https://"), "");
    EXPECT_EQ(MessageWindow::Rooturl("HTTPS://H.FR"), "H.FR");
}
