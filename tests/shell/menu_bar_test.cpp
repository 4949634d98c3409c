/*
 * Tests the MenuBar1 menus that attachTo puts on a window: their order, captions, shortcuts,
 * separators and menu roles. It also checks how dispatch and triggering walk the focused widget,
 * then the window, then the application target. Items are enabled by refreshEnabled from what the
 * active window and its widgets bind, so tests that check enabling call it after making a window
 * active. FrontWindow gives an active window with a focused QLineEdit, and choose refreshes
 * enabling before picking an item, as opening the menu would. The menu bar is one shared instance
 * that every window attaches to.
 */
#include "shell/menu_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

namespace {

// A window in front with a text field, as the folder and reading windows will be.
struct FrontWindow
{
    QMainWindow window;
    QLineEdit *field = new QLineEdit(&window);

    FrontWindow()
    {
        window.setCentralWidget(field);
        MenuBar1::shared().attachTo(&window);
        window.show();
        window.activateWindow();
        // The wait makes the window the active one before focus is set, because dispatch starts
        // from the focused field of the front window. processEvents then delivers the pending
        // focus events.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QApplication::processEvents();
    }
};

QAction *item(const char *name)
{
    return MenuBar1::shared().item(name);
}

// As the user does: the menu opens (and enables its items), then the item is chosen.
void choose(const char *name)
{
    // Enabling is refreshed before the trigger so that the item's state matches the current front
    // window and focus.
    MenuBar1::shared().refreshEnabled();
    item(name)->trigger();
}

} // namespace

TEST(MenuBar, FiveMenusInOrderWithTheirCaptions)
{
    QMainWindow window;
    QMenuBar *bar = MenuBar1::shared().attachTo(&window);
    QStringList captions;
    // Each top-level action of the bar carries one menu's caption.
    for (QAction *menuAction : bar->actions())
        captions << menuAction->text();
    EXPECT_EQ(captions, QStringList({"Fichier", "Édition", "Classeurs", "Messages", "Aide"}));
    // The menu found by name carries the same title as its caption on the bar.
    EXPECT_EQ(MenuBar1::shared().menu("ClasseursMenu")->title(), "Classeurs");
}

TEST(MenuBar, CaptionsAndShortcutsAsTheUserSeesThem)
{
    struct Case
    {
        const char *name;
        const char *caption;
        const char *shortcut;
    };
    // Captions that differ only in their dots, and the shortcuts that are easy to get wrong.
    const Case cases[] = {
        {"ClasseursEntrée", "Entrée", "Ctrl+1"},
        {"ClasseursSortie", "Sortie", "Ctrl+0"},
        {"ClasseursEnvoyés", "Envoyés", ""},
        {"NouveauMessage", "NouveauMessage", "Ctrl+N"},
        {"replytosender", "Répondre…", "Ctrl+R"},
        {"AideManuel", "Manuel en ligne…", ""},
        {"AppleAproposdZelmora…", "À propos de Zelmora-A…", ""},
        {"saveasitem", "Enregistrer Sous...", "Ctrl+S"},
        {"FichierFormatdImpression", "Format d'Impression...", ""},
        {"preferences", "Préférences...", ""},
        {"lastversion", "Mises à jour...", ""},
        {"EditSelectAll", "Tout Sélectionner", "Ctrl+A"},
        {"FileQuit", "Quitter", "Ctrl+Q"},
        {"CheckMail", "Relever le courrier", "Ctrl+M"},
        {"SendMail", "Envoyer le courrier en attente", "Ctrl+E"},
        {"messagedetruire", "Détruire", "Ctrl+D"},
    };
    for (const Case &c : cases) {
        // Names the failing item in the test output.
        SCOPED_TRACE(c.name);
        QAction *action = item(c.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        // PortableText gives the same string on every platform ("Ctrl+1" rather than a native
        // symbol). An empty expected string means the item has no shortcut.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(c.shortcut));
    }
}

TEST(MenuBar, SeparatorsAreNamedAndHaveNoTextNorShortcut)
{
    const QStringList names = MenuBar1::shared().itemNames();
    // A set built from the names has the same size only when no name repeats: one duplicate would
    // make the set one smaller.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << "item names are unique";
    int separators = 0;
    for (const QString &name : names) {
        // item() takes a const char *, so the name goes through UTF-8, which keeps names such as
        // "ClasseursEntrée" intact.
        QAction *action = item(name.toUtf8().constData());
        if (action->isSeparator()) {
            ++separators;
            EXPECT_TRUE(action->shortcut().isEmpty()) << name.toStdString();
            EXPECT_TRUE(action->text().isEmpty()) << name.toStdString();
        }
    }
    // The menus hold exactly 8 separators in all.
    EXPECT_EQ(separators, 8);
    EXPECT_TRUE(item("about")->isSeparator());
    // With these roles, Qt can move Quit and Preferences to the platform's own application menu.
    EXPECT_EQ(item("FileQuit")->menuRole(), QAction::QuitRole);
    EXPECT_EQ(item("preferences")->menuRole(), QAction::PreferencesRole);
}

TEST(MenuBar, EveryWindowShowsTheSameMenus)
{
    QMainWindow first;
    QMainWindow second;
    QMenuBar *a = MenuBar1::shared().attachTo(&first);
    QMenuBar *b = MenuBar1::shared().attachTo(&second);
    // Both bars hold the very same QMenu objects, in the same order, so every window shows the
    // same menus.
    ASSERT_EQ(a->actions().size(), b->actions().size());
    for (int i = 0; i < a->actions().size(); ++i)
        EXPECT_EQ(a->actions().at(i)->menu(), b->actions().at(i)->menu());
}

TEST(MenuBar, DispatchGoesFieldThenWindowThenApplication)
{
    QObject application;
    MenuBar1::shared().setApplicationTarget(&application);
    FrontWindow front;
    QStringList calls;
    // Three handlers are bound to the same item at three levels. Each one returns whether it
    // handled the item.
    MenuBar1::shared().bind(&application, "CheckMail", [&] { calls << "app"; return true; });
    MenuBar1::shared().bind(&front.window, "CheckMail", [&] { calls << "window"; return false; });
    MenuBar1::shared().bind(front.field, "CheckMail", [&] { calls << "field"; return false; });

    // Not handled by the field nor the window: it goes on to the application.
    EXPECT_TRUE(MenuBar1::shared().dispatch("CheckMail"));
    // The field goes first, then the window, then the application. Dispatch returns true because
    // the application's handler did.
    EXPECT_EQ(calls, QStringList({"field", "window", "app"}));

    calls.clear();
    // Binding again on the same object and item replaces the handler: only one "window" call is
    // expected below.
    MenuBar1::shared().bind(&front.window, "CheckMail", [&] { calls << "window"; return true; });
    // The trigger follows the same chain and stops at the window, whose handler now returns true.
    item("CheckMail")->trigger();
    EXPECT_EQ(calls, QStringList({"field", "window"}));
}

TEST(MenuBar, ItemsFollowWhatTheFrontWindowBinds)
{
    QObject application;
    MenuBar1::shared().setApplicationTarget(&application);
    // Bound on the application, so SendMail is enabled whatever window is in front.
    MenuBar1::shared().bind(&application, "SendMail", [] { return true; });
    FrontWindow front;
    MenuBar1::shared().refreshEnabled();
    // FichierFermer has no binding on the front window or the application, so the item is disabled
    // and dispatch answers false.
    EXPECT_FALSE(item("FichierFermer")->isEnabled()) << "nothing in front closes";
    EXPECT_TRUE(item("SendMail")->isEnabled());
    EXPECT_TRUE(item("FileQuit")->isEnabled());
    EXPECT_FALSE(MenuBar1::shared().dispatch("FichierFermer"));

    {
        // This window becomes the front one, binds FichierFermer, and is destroyed at the end of
        // the block.
        QMainWindow folder;
        MenuBar1::shared().attachTo(&folder);
        bool closed = false;
        MenuBar1::shared().bind(&folder, "FichierFermer", [&] { closed = true; return true; });
        folder.show();
        folder.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&folder));
        MenuBar1::shared().refreshEnabled();
        EXPECT_TRUE(item("FichierFermer")->isEnabled());
        choose("FichierFermer");
        EXPECT_TRUE(closed);
    }
    // The binding went with the window.
    front.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front.window));
    MenuBar1::shared().refreshEnabled();
    // Once the front window is active again, the item is disabled: the destroyed window's binding
    // no longer counts.
    EXPECT_FALSE(item("FichierFermer")->isEnabled());
}

TEST(MenuBar, StandardEditItemsWorkOnTheFocusedField)
{
    FrontWindow front;
    front.field->setText("Bonjour docteur");
    // Selects "Bonjour ", the first 8 characters including the space.
    front.field->setSelection(0, 8);
    MenuBar1::shared().refreshEnabled();
    EXPECT_TRUE(item("EditCopy")->isEnabled());
    // No edit has been made yet, so there is nothing to undo.
    EXPECT_FALSE(item("EditUndo")->isEnabled());

    choose("EditCut");
    // Cutting leaves "docteur" and puts "Bonjour " on the clipboard.
    EXPECT_EQ(front.field->text(), "docteur");
    EXPECT_EQ(QApplication::clipboard()->text(), "Bonjour ");
    // Position 7 is the end of "docteur", so the paste appends "Bonjour ".
    front.field->setCursorPosition(7);
    choose("EditPaste");
    EXPECT_EQ(front.field->text(), "docteurBonjour ");

    // "Effacer" removes the selection and leaves the clipboard alone.
    QApplication::clipboard()->setText("presse-papiers");
    // Selects "docteur", the first 7 characters of "docteurBonjour ".
    front.field->setSelection(0, 7);
    choose("EditClear");
    EXPECT_EQ(front.field->text(), "Bonjour ");
    EXPECT_EQ(QApplication::clipboard()->text(), "presse-papiers");

    // Undo brings back the text from before "Effacer".
    choose("EditUndo");
    EXPECT_EQ(front.field->text(), "docteurBonjour ");

    front.field->setReadOnly(true);
    front.field->setSelection(0, 3);
    MenuBar1::shared().refreshEnabled();
    // In a read-only field Cut and Paste are disabled, while Copy stays enabled as long as text is
    // selected.
    EXPECT_FALSE(item("EditCut")->isEnabled());
    EXPECT_FALSE(item("EditPaste")->isEnabled());
    EXPECT_TRUE(item("EditCopy")->isEnabled());
}
