/*
 * Checks that the shared menu bar's "EditSelectAll" item, triggered while an EditFieldSelectAll
 * has focus in the active window, selects the field's whole text, masked or not. On an empty field
 * the item stays enabled, since the field binds it, but the field's handler returns false and
 * leaves no selection.
 */
#include "shell/edit_field_select_all.h"
#include "shell/menu_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTest>

namespace {

struct WindowWithField : QMainWindow
{
    EditFieldSelectAll *field = new EditFieldSelectAll(this);

    WindowWithField()
    {
        setCentralWidget(field);
        MenuBar1::shared().attachTo(this);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        field->setFocus();
    }
};

} // namespace

TEST(EditFieldSelectAll, ToutSelectionnerSelectsTheWholeText)
{
    WindowWithField window;
    window.field->setText("Dupont");
    // The cursor is left inside the text, at 3, so a selection starting at 0 shows that the item
    // did the selecting.
    window.field->setCursorPosition(3);
    MenuBar1::shared().item("EditSelectAll")->trigger();
    EXPECT_EQ(window.field->selectionStart(), 0);
    EXPECT_EQ(window.field->selectedText(), "Dupont");

    // A masked password is selected like any other text.
    window.field->setEchoMode(QLineEdit::Password);
    window.field->setText("secret");
    MenuBar1::shared().item("EditSelectAll")->trigger();
    EXPECT_EQ(window.field->selectionLength(), 6);
}

TEST(EditFieldSelectAll, EmptyFieldSelectsNothingAndReportsNotHandled)
{
    WindowWithField window;
    MenuBar1::shared().refreshEnabled();
    EXPECT_TRUE(MenuBar1::shared().item("EditSelectAll")->isEnabled()) << "the field binds the item";
    EXPECT_FALSE(window.field->EditSelectAll_Action());
    EXPECT_FALSE(window.field->hasSelectedText());
    EXPECT_EQ(window.field->cursorPosition(), 0);
}
