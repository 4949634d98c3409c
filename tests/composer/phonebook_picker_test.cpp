// The address book's window "Choix des correspondants" as the composer opens it, worked control by control.
#include "composer_world.h"
#include "widget_driving.h"

#include "addressbook/gestionphone.h"
#include "addressbook_ui/phonebook.h"
#include "platform/testing/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Clicks the composer's button that opens the picker and runs `inside` once the picker is up, then makes
// sure it has gone: a picker that its own buttons left open is closed here and reported, and a button that
// opened none is reported once the click is over, so that no test waits for ever.
void clickThenPick(QWidget &button, std::function<void(phonebook &)> inside)
{
    // The timer lives on the heap and is watched through a QPointer, so the check after the click
    // can tell whether the handler has already stopped it and scheduled its deletion. The 10 ms
    // polling runs from the event loop because the picker is modal and is up while the click is
    // still in progress.
    const QPointer<QTimer> poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, inside = std::move(inside)] {
        // Each tick returns at once until a visible phonebook is the active modal widget, so the
        // timer keeps polling through any other window that opens first.
        auto picker = qobject_cast<phonebook *>(QApplication::activeModalWidget());
        if (!picker || !picker->isVisible())
            return;
        // Stopping the timer before `inside` runs keeps later ticks from finding the same picker
        // and running `inside` a second time while its clicks process events.
        poll->stop();
        poll->deleteLater();
        inside(*picker);
        // The picker should have closed itself through OK or Annuler. Rejecting it here ends the
        // modal run so the click returns and the next case can start.
        if (picker->isVisible()) {
            ADD_FAILURE() << "the address book's window is still open";
            picker->reject();
        }
    });
    poll->start(10);
    zeltest::click(button);
    // The handler stops the timer the moment it finds a picker, so a timer that still exists and
    // is still active means no picker ever showed up. Deleting it here stops it from firing into
    // the next case.
    if (poll && poll->isActive()) {
        ADD_FAILURE() << "no address book's window opened";
        delete poll;
    }
}

// Selects the given rows of the contact list and presses one kind button. In the cases this moves
// those contacts into ListBox2 under that kind, in row order.
void choose(phonebook &picker, std::initializer_list<int> contacts, QPushButton *kind)
{
    zeltest::selectRows(*picker.ListBox1(), contacts);
    zeltest::click(*kind);
}

// PushButton1 is OK, the button that hands the chosen list to the composer.
void ok(phonebook &picker)
{
    zeltest::click(*picker.PushButton1());
}

// The composer's recipients, each as its kind and address.
QStringList recipients(const MessageWindowWR &w)
{
    // Reads every top-level row in order, joining its kind and address cells with '|', e.g.
    // "Cc:|<address>", so the order of recipients is part of each comparison.
    QStringList out;
    for (int row = 0; row < w.ListBoxDest()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = w.ListBoxDest()->topLevelItem(row);
        out << item->text(MessageWindowWR::kKind) + u'|' + item->text(MessageWindowWR::kAddress);
    }
    return out;
}

// Runs the sqlite command line on the store's own database file and joins every email ordered by
// numero with single spaces. Cases that edit the book compare against kBook through this order.
QString book(ComposerWorld &world)
{
    return qtest::sqliteCli(world.engine->fgestionphonebook->fdb.databaseFile(),
                            "select group_concat(email, ' ') from (select email from adresses order by numero)");
}

// One control of the picker, worked as the user does while the picker is open, and what the user then has.
struct PickerCase
{
    // Used as the trace label and as the objectName the picker must contain. It is also added to
    // the coverage list checked at the end of the test.
    const char *name;
    // Optional; nullptr skips it. When set, it runs after the contacts are stored and before the
    // composer opens.
    std::function<void(ComposerWorld &)> prepare;
    std::function<void(phonebook &)> inside;
    // Runs after clickThenPick has returned, so the picker has closed or been rejected by then.
    std::function<void(ComposerWorld &, MessageWindowWR &)> check;
};

// Both lists are joined with "; " and compared as std::string, so a failure prints both sides
// whole. An empty list becomes "".
void expectRecipients(MessageWindowWR &w, const QStringList &expected)
{
    EXPECT_EQ(recipients(w).join("; ").toStdString(), expected.join("; ").toStdString());
}

// The three stored contacts, in the order book() returns them. Cases that add a contact expect it
// appended after these.
const QString kBook = "jdupont@zelvaron.fr mdurand@example.org secretariat@example.org";

} // namespace

// Every control of the address book's window, opened from the composer's "À :" button; OK hands the chosen
// recipients to the composer, Annuler nothing.
TEST(PhonebookPicker, EveryControlActsThroughTheWindow)
{
    const PickerCase cases[] = {
        {"ToButton", nullptr,
         [](phonebook &p) {
             // Rows 0 and 2 are the first and third stored contacts. Both go over under "À:" and
             // reach the composer in that order.
             choose(p, {0, 2}, p.ToButton());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) {
             expectRecipients(w, {"À:|jdupont@zelvaron.fr", "À:|secretariat@example.org"});
         }},
        {"CCButton", nullptr,
         [](phonebook &p) {
             choose(p, {1}, p.CCButton());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"Cc:|mdurand@example.org"}); }},
        {"BCCbutton", nullptr,
         [](phonebook &p) {
             choose(p, {1}, p.BCCbutton());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"Bcc:|mdurand@example.org"}); }},
        {"ListBox1", nullptr,
         [](phonebook &p) {
             // A double click on a contact adds it as "À:" without any kind button.
             zeltest::doubleClickRow(*p.ListBox1(), 2);
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"À:|secretariat@example.org"}); }},
        {"ListBox2", nullptr,
         [](phonebook &p) {
             // Two contacts are moved over, then a double click on row 0 of the chosen list
             // removes the first, leaving only the second.
             choose(p, {0, 1}, p.ToButton());
             zeltest::doubleClickRow(*p.ListBox2(), 0);
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"À:|mdurand@example.org"}); }},
        {"deldest", nullptr,
         [](phonebook &p) {
             // Row 1 of the chosen list is selected, so deldest removes the second chosen contact
             // and keeps the first under "Cc:".
             choose(p, {0, 1}, p.CCButton());
             zeltest::selectRows(*p.ListBox2(), {1});
             zeltest::click(*p.deldest());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"Cc:|jdupont@zelvaron.fr"}); }},
        {"delcorresp", nullptr,
         [](phonebook &p) {
             // delcorresp deletes contact row 1 from the address book itself, as book() shows, and
             // chooses no one.
             zeltest::selectRows(*p.ListBox1(), {1});
             zeltest::click(*p.delcorresp());
             ok(p);
         },
         [](ComposerWorld &world, MessageWindowWR &w) {
             expectRecipients(w, {});
             EXPECT_EQ(book(world), "jdupont@zelvaron.fr secretariat@example.org");
         }},
        {"FieldNom", nullptr,
         [](phonebook &p) {
             // Typing into the name field narrows the contact list, so row 0 becomes the one
             // contact whose name matches "dur".
             QTest::keyClicks(p.FieldNom(), "dur");
             choose(p, {0}, p.ToButton());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"À:|mdurand@example.org"}); }},
        {"FieldEmail", nullptr,
         [](phonebook &p) {
             // Typing into the email field narrows by address, so row 0 becomes the one address
             // that matches "sec".
             QTest::keyClicks(p.FieldEmail(), "sec");
             choose(p, {0}, p.ToButton());
             ok(p);
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {"À:|secretariat@example.org"}); }},
        {"addcorresp", nullptr,
         [](phonebook &p) {
             // The typed address is stored and handed over in lower case, and the new contact
             // lands at row 3, after the three stored ones.
             QTest::keyClicks(p.FieldNom(), "Dr Leroy");
             QTest::keyClicks(p.FieldEmail(), "Leroy@Example.org");
             zeltest::click(*p.addcorresp());
             choose(p, {3}, p.ToButton());
             ok(p);
         },
         [](ComposerWorld &world, MessageWindowWR &w) {
             expectRecipients(w, {"À:|leroy@example.org"});
             EXPECT_EQ(book(world), kBook + " leroy@example.org");
         }},
        {"PushButton3",
         [](ComposerWorld &world) {
             // The path is queued for the file chooser before the composer opens. PushButton3
             // reads this XML with its single user and adds that user as contact row 3.
             world.world.ui.chosenPaths = {writeTestFile(
                 world.home() + "/annuaire.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><utilisateurs><utilisateur><nom>Petit Anne</nom>"
                 "<email>apetit@zelvaron.fr</email></utilisateur></utilisateurs>")};
         },
         [](phonebook &p) {
             // Imports the queued file, then sends the imported contact over as Bcc.
             zeltest::click(*p.PushButton3());
             choose(p, {3}, p.BCCbutton());
             ok(p);
         },
         [](ComposerWorld &world, MessageWindowWR &w) {
             expectRecipients(w, {"Bcc:|apetit@zelvaron.fr"});
             EXPECT_EQ(book(world), kBook + " apetit@zelvaron.fr");
         }},
        {"PushButton2", nullptr,
         [](phonebook &p) {
             // Annuler (PushButton2) closes the picker, and the contact already moved over never
             // reaches the composer.
             choose(p, {0}, p.ToButton());
             zeltest::click(*p.PushButton2());
         },
         [](ComposerWorld &, MessageWindowWR &w) { expectRecipients(w, {}); }},
    };
    // Each case gets a fresh world with the same three contacts, so deletions and additions in one
    // case never reach the next.
    for (const PickerCase &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerWorld world;
        world.windows.addressBookPicker = true;
        gestionphone &store = *world.engine->fgestionphonebook;
        store.Addentry("jdupont@zelvaron.fr", "dupont jean", 1);
        store.Addentry("mdurand@example.org", "durand marie", 0);
        store.Addentry("secretariat@example.org", "", 0);
        if (c.prepare)
            c.prepare(world);
        MessageWindowWR &w = world.open();
        // BevelButton2 is the composer's "À :" button that opens the picker.
        QPushButton *addressBook = w.findChild<QPushButton *>("BevelButton2");
        ASSERT_NE(addressBook, nullptr);
        clickThenPick(*addressBook, [&c](phonebook &picker) {
            // An ASSERT inside the lambda only leaves the lambda. The picker then stays open, and
            // clickThenPick rejects it and reports it.
            ASSERT_NE(picker.findChild<QWidget *>(c.name), nullptr);
            c.inside(picker);
        });
        c.check(world, w);
        // Checks that no modal window is left behind when a case ends.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    ComposerWorld world;
    QStringList covered = {"PushButton1"}; // OK ends every case but Annuler's
    for (const PickerCase &c : cases)
        covered << c.name;
    // Builds a picker without opening it, only to list its controls. Any control that is neither
    // OK nor a case name fails here until a case is added for it.
    phonebook picker(*world.engine->fgestionphonebook, world.world.ui);
    for (const QString &name : zeltest::controlsToCover(picker))
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " has no row";
}
