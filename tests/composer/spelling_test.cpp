#include "composer_world.h"

#include "composer/spell_checker.h"
#include "composer/spelling_highlighter.h"

#include "shell/edit_field_select_all.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <functional>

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

namespace {

// Right-clicks the body on the character at position, as the user does, and lets act work the menu that opens.
// Returns the texts of the menu's entries, separators as "-".
QStringList rightClick(QPlainTextEdit &body, int position, const std::function<void(QMenu &)> &act)
{
    QTextCursor cursor(body.document());
    cursor.setPosition(position);
    const QPoint at = body.cursorRect(cursor).center() + QPoint(2, 0);
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (const QAction *action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        act(*menu);
    });
    QWidget *window = body.window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, body.viewport()->mapTo(window, at));
    return entries;
}

void choose(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text) {
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    menu.close();
}

} // namespace

// The suggestions come first, a choice replaces the word; a word of the user's own goes into the personal list,
// which the checker reads at its next start.
TEST(ComposerSpelling, ARightClickOnAMarkedWordOffersSuggestionsAndTheUsersOwnList)
{
    ComposerWorld world; // first: the checker finds the user's data folder in the world's home
    ASSERT_TRUE(SpellChecker::french().hasDictionary()) << "the French dictionary (hunspell-fr) is missing";
    MessageWindowWR &w = world.open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *body = w.findChild<QPlainTextEdit *>("messagefield");
    ASSERT_NE(body, nullptr);
    QTest::mouseClick(body->viewport(), Qt::LeftButton);
    QTest::keyClicks(body, "Bonjour docteru, Mme Kervadrou va bien.");
    ASSERT_EQ(underlined(*body), (std::vector<Marked>{{0, 8, 7}, {0, 21, 9}}));

    const QStringList offered = rightClick(*body, 10, [&](QMenu &menu) {
        saveArtifact(menu, "composer_spelling_menu.png");
        saveArtifact(w, "composer_spelling_window.png");
        choose(menu, "docteur");
    });
    const qsizetype added = offered.indexOf("Ajouter au dictionnaire");
    ASSERT_GE(added, 1) << offered.join(" | ").toStdString();
    EXPECT_LE(added, 5) << "the first few suggestions only";
    EXPECT_TRUE(offered.mid(0, added).contains("docteur")) << offered.join(" | ").toStdString();
    EXPECT_EQ(offered.value(added + 1), "-") << "the editing commands follow below a line";
    EXPECT_EQ(body->toPlainText(), "Bonjour docteur, Mme Kervadrou va bien.");
    EXPECT_EQ(underlined(*body), (std::vector<Marked>{{0, 21, 9}}));
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body->toPlainText(), "Bonjour docteru, Mme Kervadrou va bien.") << "one undo takes the choice back";
    QTest::keyClick(body, Qt::Key_Y, Qt::ControlModifier);

    // A correct word offers only the editing commands.
    EXPECT_FALSE(rightClick(*body, 2, [](QMenu &menu) { menu.close(); }).contains("Ajouter au dictionnaire"));

    rightClick(*body, 24, [](QMenu &menu) { choose(menu, "Ajouter au dictionnaire"); });
    EXPECT_EQ(underlined(*body), std::vector<Marked>{});
    const QString list = SpellChecker::french().personalWords();
    EXPECT_TRUE(list.startsWith(world.home())) << list.toStdString();
    EXPECT_EQ(readBytes(list), "Kervadrou\n");
    EXPECT_TRUE(SpellChecker("fr_FR", list).isCorrect(u"Kervadrou")) << "read again at the next start";
    EXPECT_FALSE(SpellChecker("fr_FR").isCorrect(u"Kervadrou"));
}
