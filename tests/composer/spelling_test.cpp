#include "composer_world.h"

#include "composer/spell_checker.h"
#include "composer/spelling_highlighter.h"

#include "shell/edit_field_select_all.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

struct Marked
{
    int block;
    int start;
    int length;
    friend bool operator==(const Marked &, const Marked &) = default;
    friend std::ostream &operator<<(std::ostream &os, const Marked &m)
    {
        return os << "{block " << m.block << ", " << m.start << ", " << m.length << "}";
    }
};

// The underlined ranges of the body, block by block, as the highlighter laid them out.
std::vector<Marked> underlined(const QPlainTextEdit &body)
{
    std::vector<Marked> ranges;
    for (QTextBlock block = body.document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            EXPECT_EQ(range.format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
            ranges.push_back({block.blockNumber(), range.start, range.length});
        }
    }
    return ranges;
}

// Types a text key by key: QTest::keyClicks for plain ASCII, a key event carrying the letter for the others.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

TEST(ComposerSpelling, MisspelledWordsOfTheBodyAreUnderlinedAsTheUserTypes)
{
    ASSERT_TRUE(SpellChecker::french().hasDictionary()) << "the French dictionary (hunspell-fr) is missing";
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *body = w.findChild<QPlainTextEdit *>("messagefield");
    ASSERT_NE(body, nullptr);

    QTest::mouseClick(body->viewport(), Qt::LeftButton);
    QTest::keyClicks(body, "Bonjour docteru,");
    EXPECT_EQ(underlined(*body), (std::vector<Marked>{{0, 8, 7}}));

    // Words with accents, apostrophes and hyphens; addresses and words against digits are left alone.
    QTest::keyClick(body, Qt::Key_Return);
    type(body, QString::fromUtf8("l'analyse de glycémie est peut-être normalle, voir "
                                 "https://labo.exemple.fr/rsltat ou 12mgg"));
    EXPECT_EQ(underlined(*body), (std::vector<Marked>{{0, 8, 7}, {1, 36, 8}}));

    // Mended, the word is no longer marked.
    QTest::keyClick(body, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(body, Qt::Key_Right);
    QTest::keyClick(body, Qt::Key_Backspace);
    QTest::keyClick(body, Qt::Key_Backspace);
    QTest::keyClicks(body, "ur");
    EXPECT_EQ(body->toPlainText().section(u'\n', 0, 0), "Bonjour docteur,");
    EXPECT_EQ(underlined(*body), (std::vector<Marked>{{1, 36, 8}}));
}

TEST(ComposerSpelling, OnlyTheBodyIsChecked)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    const QList<SpellingHighlighter *> highlighters = w.findChildren<SpellingHighlighter *>();
    ASSERT_EQ(highlighters.size(), 1);
    EXPECT_EQ(highlighters.first()->document(), w.findChild<QPlainTextEdit *>("messagefield")->document());
}
