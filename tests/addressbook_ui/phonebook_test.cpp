/*
 * Tests for phonebook, the dialog that picks message recipients from the address book. The dialog
 * has a contact list (ListBox1) filtered by the name and address fields, a chosen list (ListBox2)
 * filled by the To, Cc and Bcc buttons or by double clicks, buttons that add and delete contacts,
 * and an import of a directory XML export shown under a wimport notice. Each test first fills a
 * gestionphone store in a temporary folder with five contacts, then builds the dialog over that
 * store and a recording UI that captures beeps, message boxes and file choices. Checks read the
 * widgets' columns, hidden ones included, and the database file itself, so both what is shown and
 * what is stored are verified after each action.
 */
#include "addressbook_ui/phonebook.h"

#include "addressbook/gestionphone.h"
#include "addressbook_ui/wimport.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/recordinguiservices.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"
#include "widget_driving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

using qtest::qpath;
using qtest::sqliteCli;

using Kind = RecordingUiServices::Kind;

// The texts of one column of a list, top to bottom.
QStringList column(const QTreeWidget *list, int column)
{
    // Hidden columns are read too; this is how the tests see contact numbers in column 2 of either
    // list and addresses in column 4 of the chosen list.
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.append(list->topLevelItem(row)->text(column));
    return texts;
}

// Each row of a list as its cells joined by "|".
QStringList rows(const QTreeWidget *list)
{
    // Every column is joined, hidden ones included, so a contact row reads shown name|type|number.
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells.append(list->topLevelItem(row)->text(c));
        texts.append(cells.join(u'|'));
    }
    return texts;
}

// The control that Tab moves the focus to.
QWidget *nextTabStop(QWidget *control)
{
    // Walks the focus chain and skips widgets without Tab focus, such as labels. If no other
    // widget takes Tab, the walk ends back at the control itself.
    QWidget *next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Replaces the list's selection with the rows at these indexes, as a user would before pressing a
// button; an empty list just clears it.
void select(QTreeWidget *list, std::initializer_list<int> indexes)
{
    list->clearSelection();
    for (const int index : indexes)
        list->topLevelItem(index)->setSelected(true);
}

// Writes a directory export holding these users.
std::filesystem::path writeDirectory(const std::filesystem::path &folder, const std::string &users)
{
    // The export is always named annuaire.xml, so a second call in the same folder overwrites the
    // first.
    const auto path = folder / "annuaire.xml";
    zeltest::writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><utilisateurs>" + users + "</utilisateurs>");
    return path;
}

class PhonebookTest : public ::testing::Test
{
protected:
    // The book is filled before any dialog exists, so every dialog opened here lists these five
    // contacts, numbered 1 to 5 in this order; the first and fourth have network addresses and are
    // stored with typemessage 1.
    PhonebookTest()
    {
        EXPECT_EQ(store.InitCreate(qpath(dir.path())), 0);
        store.Addentry("jdupont@zelvaron.fr", "dupont jean", 1);
        store.Addentry("mdurand@example.org", "durand marie", 0);
        store.Addentry("secretariat@example.org", "", 0);
        store.Addentry("dr.martin@medical.korvex.fr", "martin paul", 1);
        store.Addentry("cabinet@example.org", "cabinet dumas", 0);
    }

    // Returns the whole table, one line per entry, as numero|email|nom|typemessage in number
    // order.
    QString book() const
    {
        return sqliteCli(qpath(dir.path() / "adresse2.rdb"),
                         "select numero||'|'||email||'|'||nom||'|'||typemessage from adresses order by numero");
    }
    // Each call builds a new dialog and destroys the previous one held in picker, so a returned
    // reference is valid only until the next call.
    phonebook &open()
    {
        picker = std::make_unique<phonebook>(store, ui);
        return *picker;
    }

    zeltest::TempDir dir;
    RecordingUiServices ui;
    gestionphone store{ui};
    std::unique_ptr<phonebook> picker;
};

TEST_F(PhonebookTest, OpensOnEveryContactWithNothingChosen)
{
    phonebook &w = open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Choix des correspondants"));
    // The dialog opens at 796 by 288, which is also the smallest size it allows.
    EXPECT_EQ(w.size(), QSize(796, 288));
    EXPECT_EQ(w.minimumSize(), QSize(796, 288));
    EXPECT_FALSE(w.fok);
    EXPECT_EQ(w.ListBox1()->headerItem()->text(0), "Nom");
    EXPECT_EQ(w.ListBox1()->headerItem()->text(1), "Type");
    EXPECT_EQ(w.ListBox2()->headerItem()->text(0), "");
    EXPECT_EQ(w.ListBox2()->headerItem()->text(1), "Nom");
    // A contact row shows "name <email>", or only "<email>" when there is no name; typemessage 1
    // reads as the network's type text and 0 as "En Clair", followed by the hidden number.
    EXPECT_EQ(rows(w.ListBox1()), QStringList({"dupont jean <jdupont@zelvaron.fr>|ZELVARON|1",
                                               "durand marie <mdurand@example.org>|En Clair|2",
                                               "<secretariat@example.org>|En Clair|3",
                                               "martin paul <dr.martin@medical.korvex.fr>|ZELVARON|4",
                                               "cabinet dumas <cabinet@example.org>|En Clair|5"}));
    EXPECT_EQ(w.ListBox2()->topLevelItemCount(), 0);
    EXPECT_TRUE(w.FieldNom()->text().isEmpty());
    EXPECT_TRUE(w.FieldEmail()->text().isEmpty());
    // Only the name and mode of a contact, and the kind and name of a chosen row, are shown.
    EXPECT_TRUE(w.ListBox1()->isColumnHidden(2));
    for (int c = 2; c < 5; ++c)
        EXPECT_TRUE(w.ListBox2()->isColumnHidden(c));
    EXPECT_EQ(w.ListBox1()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(w.ListBox2()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // OK is the default button, which is why Return pressed in a field accepts the dialog in the
    // OK test further down.
    EXPECT_TRUE(w.PushButton1()->isDefault());
    EXPECT_EQ(nextTabStop(w.FieldNom()), w.FieldEmail());
    EXPECT_EQ(nextTabStop(w.FieldEmail()), w.ListBox1());
    EXPECT_EQ(nextTabStop(w.ListBox1()), w.ListBox2());
}

TEST_F(PhonebookTest, TypingInEitherFieldFiltersByTheBeginning)
{
    phonebook &w = open();
    // One contact is chosen first so that the last check shows that filtering never touches the
    // chosen list.
    select(w.ListBox1(), {0});
    w.ToButton_Action();
    struct Step
    {
        const char *nom;
        const char *email;
        QStringList numbers;
    };
    // Each step retypes both fields, and the list must then hold only the numbers of contacts
    // whose name and address begin with what was typed, case aside. A lone quote matches nothing
    // and raises no error, and clearing both fields brings every contact back.
    const Step steps[] = {
        {"Du", "", {"1", "2"}},
        {"Du", "m", {"2"}},
        {"", "m", {"2"}},
        {"", "", {"1", "2", "3", "4", "5"}},
        {"", "c", {"5"}},
        {"'", "", {}},
        {"", "", {"1", "2", "3", "4", "5"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.nom) + " / " + step.email);
        w.FieldNom()->clear();
        // Both fields are cleared and retyped key by key, as a user would edit them.
        QTest::keyClicks(w.FieldNom(), step.nom);
        w.FieldEmail()->clear();
        QTest::keyClicks(w.FieldEmail(), step.email);
        EXPECT_EQ(column(w.ListBox1(), 2), step.numbers);
    }
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList{"1"});
}

TEST_F(PhonebookTest, CreatingAContactStoresItInLowerCaseWithItsMode)
{
    phonebook &w = open();
    // The window must be active for the check that the focus returns to the name field once a
    // contact is stored.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case
    {
        const char *nom;
        const char *email;
        bool stored;
    };
    // An address is stored only if it has one at sign, text before it and a dotted domain after
    // it; blanks around it are trimmed off. Name and address are stored in lowercase, and
    // typemessage is 1 for a network address and 0 otherwise.
    const Case cases[] = {
        {"Dr Jean LEROY", "J.Leroy@Zelvaron.FR", true},
        {"", "contact@example.org", true},
        {"O'Brien", "o'brien@example.org", true},
        {"sans point", "personne@localhost", false},
        {"sans arobase", "personne.example.org", false},
        {"vide", "", false},
        {"deux arobases", "martin@@example.org", false},
        {"blanc dedans", "martin @example.org", false},
        {"sans nom", "@example.org", false},
        {"sans domaine", "martin.paul@", false},
        {"Dr Jean LEROY", "J.Leroy@Zelvaron.FR", true}, // the same address again is a second entry
        {"Collée", "  Martin@example.org \t", true},       // pasted with blanks around it: stored without
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        w.FieldNom()->setText(QString::fromUtf8(c.nom));
        w.FieldEmail()->setText(QString::fromUtf8(c.email));
        // Beeps are counted before each click, so each case checks only its own. A refused address
        // beeps once and leaves both fields as typed; a stored one clears them and puts the focus
        // back in the name field.
        const int beeps = ui.count(Kind::Beep);
        QTest::mouseClick(w.addcorresp(), Qt::LeftButton);
        EXPECT_EQ(ui.count(Kind::Beep), beeps + (c.stored ? 0 : 1));
        if (c.stored) {
            EXPECT_TRUE(w.FieldNom()->text().isEmpty());
            EXPECT_TRUE(w.FieldEmail()->text().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), w.FieldNom());
        } else {
            EXPECT_EQ(w.FieldEmail()->text(), QString::fromUtf8(c.email));
            EXPECT_EQ(w.FieldNom()->text(), QString::fromUtf8(c.nom));
        }
    }
    // Three of the twelve cases are stored here, plus the repeated address and the trimmed one,
    // giving numbers 6 to 10.
    EXPECT_EQ(book(), "1|jdupont@zelvaron.fr|dupont jean|1\n"
                      "2|mdurand@example.org|durand marie|0\n"
                      "3|secretariat@example.org||0\n"
                      "4|dr.martin@medical.korvex.fr|martin paul|1\n"
                      "5|cabinet@example.org|cabinet dumas|0\n"
                      "6|j.leroy@zelvaron.fr|dr jean leroy|1\n"
                      "7|contact@example.org||0\n"
                      "8|o'brien@example.org|o'brien|0\n"
                      "9|j.leroy@zelvaron.fr|dr jean leroy|1\n"
                      "10|martin@example.org|collée|0");
    // The list shows the whole book again, the new entries included.
    EXPECT_EQ(column(w.ListBox1(), 0).mid(5),
              QStringList({"dr jean leroy <j.leroy@zelvaron.fr>", "<contact@example.org>",
                           "o'brien <o'brien@example.org>", "dr jean leroy <j.leroy@zelvaron.fr>",
                           "collée <martin@example.org>"}));
    EXPECT_EQ(column(w.ListBox1(), 1).mid(5),
              QStringList({"ZELVARON", "En Clair", "En Clair", "ZELVARON", "En Clair"}));
}

TEST_F(PhonebookTest, DeletingRemovesExactlyTheSelectedContactsWithoutAsking)
{
    phonebook &w = open();
    // Delete with nothing selected removes nothing.
    select(w.ListBox1(), {});
    QTest::mouseClick(w.delcorresp(), Qt::LeftButton);
    EXPECT_EQ(w.ListBox1()->topLevelItemCount(), 5);

    // Contacts 1 and 4 are chosen before 2 and 5 are deleted, so the later part can show that the
    // chosen list is left alone.
    select(w.ListBox1(), {0, 3});
    w.ToButton_Action();
    select(w.ListBox1(), {1, 4});
    QTest::mouseClick(w.delcorresp(), Qt::LeftButton);
    EXPECT_EQ(column(w.ListBox1(), 2), QStringList({"1", "3", "4"}));
    EXPECT_EQ(sqliteCli(qpath(dir.path() / "adresse2.rdb"), "select group_concat(numero) from adresses"), "1,3,4");
    // Deleting asked nothing: the recording UI saw no call at all, neither a box nor a beep.
    EXPECT_TRUE(ui.calls().isEmpty());

    // A chosen contact stays chosen once deleted from the book; the highest number is given again.
    select(w.ListBox1(), {2});
    QTest::mouseClick(w.delcorresp(), Qt::LeftButton);
    // Column 4 of the chosen list holds the address; contacts 1 and 4 are still there.
    EXPECT_EQ(column(w.ListBox2(), 4), QStringList({"jdupont@zelvaron.fr", "dr.martin@medical.korvex.fr"}));
    w.FieldEmail()->setText("nouveau@example.org");
    w.addcorresp_Action();
    EXPECT_EQ(column(w.ListBox1(), 2), QStringList({"1", "3", "4"}));
}

TEST_F(PhonebookTest, ChoosingAddsEachContactOnceWithItsKind)
{
    phonebook &w = open();
    // Selected as 4, 1, 2, the rows are added as contacts 2, 3 and 5.
    select(w.ListBox1(), {4, 1, 2}); // rows keep the contact list's order
    QTest::mouseClick(w.BCCbutton(), Qt::LeftButton);
    // A chosen row reads kind|shown name|number|typemessage|address. A contact without a name
    // shows its bracketed address as its name.
    EXPECT_EQ(rows(w.ListBox2()), QStringList({"Bcc:|durand marie|2|0|mdurand@example.org",
                                               "Bcc:|<secretariat@example.org>|3|0|secretariat@example.org",
                                               "Bcc:|cabinet dumas|5|0|cabinet@example.org"}));
    EXPECT_EQ(ui.count(Kind::Beep), 0);
    EXPECT_EQ(column(w.ListBox1(), 2).size(), 5); // the contact list and its selection stay
    EXPECT_EQ(w.ListBox1()->selectedItems().size(), 3);

    select(w.ListBox1(), {0, 1, 3});
    // A double click acts as To. Contacts 1 and 4 go in as "À:", while contact 2, already chosen
    // as Bcc, is refused with one beep, and the other two still go in.
    w.ListBox1_DoubleClick();
    EXPECT_EQ(ui.count(Kind::Beep), 1); // durand marie, already chosen as Bcc
    select(w.ListBox1(), {0});
    // A contact already chosen under another kind is refused too, so each contact appears at most
    // once.
    QTest::mouseClick(w.CCButton(), Qt::LeftButton);
    EXPECT_EQ(ui.count(Kind::Beep), 2);
    EXPECT_EQ(column(w.ListBox2(), 0), QStringList({"Bcc:", "Bcc:", "Bcc:", QString::fromUtf8("À:"), QString::fromUtf8("À:")}));
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList({"2", "3", "5", "1", "4"}));

    // Nothing selected, or a contact the book no longer holds: nothing, not even a beep.
    select(w.ListBox1(), {});
    QTest::mouseClick(w.ToButton(), Qt::LeftButton);
    // adddestrow with a number the book does not hold adds nothing and stays silent.
    w.adddestrow(99, phonebook::kCc);
    EXPECT_EQ(ui.count(Kind::Beep), 2);
    EXPECT_EQ(w.ListBox2()->topLevelItemCount(), 5);

    // chosenRecipients gives, in list order, each row's kind, shown name, type text, typemessage
    // and address.
    const QList<ChosenRecipient> chosen = w.chosenRecipients();
    ASSERT_EQ(chosen.size(), 5);
    EXPECT_EQ(chosen[1], (ChosenRecipient{"Bcc:", "<secretariat@example.org>", "En Clair", 0, "secretariat@example.org"}));
    EXPECT_EQ(chosen[3], (ChosenRecipient{QString::fromUtf8("À:"), "dupont jean", "ZELVARON", 1, "jdupont@zelvaron.fr"}));
}

TEST_F(PhonebookTest, ADoubleClickChoosesAContactAndRemovesAChosenOne)
{
    phonebook &w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A double click as the desktop delivers it: a click, then the double click.
    const auto doubleClick = [](QTreeWidget *list, int row) {
        ASSERT_LT(row, list->topLevelItemCount());
        // The clicks land at the centre of the row's visible rectangle, so the row must lie inside
        // the viewport; this is why the window is shown first.
        const QPoint cell = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    };
    doubleClick(w.ListBox1(), 1);
    doubleClick(w.ListBox1(), 3);
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList({"2", "4"}));
    EXPECT_EQ(column(w.ListBox2(), 0), QStringList({QString::fromUtf8("À:"), QString::fromUtf8("À:")}));

    // Double clicking a chosen row takes it out of the chosen list.
    doubleClick(w.ListBox2(), 0);
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList{"4"});

    // deldest with nothing selected removes nothing.
    select(w.ListBox2(), {});
    QTest::mouseClick(w.deldest(), Qt::LeftButton);
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList{"4"});
    select(w.ListBox2(), {0});
    QTest::mouseClick(w.deldest(), Qt::LeftButton);
    EXPECT_EQ(w.ListBox2()->topLevelItemCount(), 0);
}

// The rows the user clicks, the last one included, are the rows that go, from the chosen list and from the book.
TEST_F(PhonebookTest, RemovingTakesExactlyTheClickedRows)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> clicked;
        QStringList chosenLeft;
        QStringList bookLeft;
    };
    const Case cases[] = {
        {"last", {4}, {"1", "2", "3", "4"}, {"1", "2", "3", "4"}},
        {"first", {0}, {"2", "3", "4", "5"}, {"2", "3", "4", "5"}},
        {"middle and last", {2, 4}, {"1", "2", "4"}, {"1", "2", "4"}},
    };
    // Each case builds its own folder, UI and book with contacts a to e, numbered 1 to 5, so the
    // fixture's book is not used. All five are chosen, then the same row indexes are removed from
    // the chosen list and from the book.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::TempDir folder;
        RecordingUiServices boxes;
        gestionphone book{boxes};
        ASSERT_EQ(book.InitCreate(qpath(folder.path())), 0);
        for (const char *name : {"a", "b", "c", "d", "e"})
            book.Addentry(QString(name) + "@example.org", name, 0);
        phonebook w(book, boxes);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        zeltest::selectRows(*w.ListBox1(), {0, 1, 2, 3, 4});
        zeltest::click(*w.ToButton());

        zeltest::selectRows(*w.ListBox2(), c.clicked);
        zeltest::click(*w.deldest());
        EXPECT_EQ(column(w.ListBox2(), 2), c.chosenLeft);
        zeltest::selectRows(*w.ListBox1(), c.clicked);
        zeltest::click(*w.delcorresp());
        EXPECT_EQ(column(w.ListBox1(), 2), c.bookLeft);
        // The book on disk must hold exactly the numbers still listed.
        EXPECT_EQ(sqliteCli(qpath(folder.path() / "adresse2.rdb"), "select group_concat(numero) from adresses"),
                  c.bookLeft.join(u','));
    }
}

TEST_F(PhonebookTest, OnlyOkHandsTheChosenRecipientsOver)
{
    struct Case
    {
        const char *name;
        // Each way of closing the dialog is run once, on a freshly opened dialog.
        std::function<void(phonebook &)> dismiss;
        bool chose;
    };
    const Case cases[] = {
        {"OK", [](phonebook &w) { QTest::mouseClick(w.PushButton1(), Qt::LeftButton); }, true},
        {"Annuler", [](phonebook &w) { QTest::mouseClick(w.PushButton2(), Qt::LeftButton); }, false},
        {"close box", [](phonebook &w) { w.close(); }, false},
        {"Escape", [](phonebook &w) { QTest::keyClick(&w, Qt::Key_Escape); }, false},
        {"Return", [](phonebook &w) { QTest::keyClick(w.FieldNom(), Qt::Key_Return); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        phonebook &w = open();
        select(w.ListBox1(), {0, 2});
        w.CCButton_Action();
        // choose() does not return until the dialog closes, so the dismissal is queued on a zero
        // timer and runs once choose has started.
        QTimer::singleShot(0, [&] { c.dismiss(w); });
        // Only OK and Return pressed in a field give a value and set fok. Annuler, the close box
        // and Escape give nullopt.
        const std::optional<QList<ChosenRecipient>> chosen = w.choose();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.fok, c.chose);
        ASSERT_EQ(chosen.has_value(), c.chose);
        if (c.chose) {
            EXPECT_EQ(*chosen, QList<ChosenRecipient>({{"Cc:", "dupont jean", "ZELVARON", 1, "jdupont@zelvaron.fr"},
                                                       {"Cc:", "<secretariat@example.org>", "En Clair", 0,
                                                        "secretariat@example.org"}}));
        }
    }

    // Accepting with nothing chosen gives an empty list, not nullopt.
    phonebook &w = open();
    QTimer::singleShot(0, [&] { w.PushButton1_Action(); });
    EXPECT_EQ(w.choose(), QList<ChosenRecipient>());
    EXPECT_TRUE(w.fok);
}

TEST_F(PhonebookTest, TheImportAddsTheDirectoryUnderANoticeAndListsTheWholeBook)
{
    // The second user has the address of fixture contact 1, and the third has no town.
    const auto path = writeDirectory(
        dir.path(), "<utilisateur><nom>Petit Anne</nom><email>apetit@zelvaron.fr</email><ville>Rennes</ville>"
                    "</utilisateur><utilisateur><nom>Dupont Jean</nom><email>jdupont@zelvaron.fr</email></utilisateur>"
                    "<utilisateur><nom>Hors R\xc3\xa9seau</nom><email>HORS@example.org</email></utilisateur>");
    // A chosen contact and text in both fields make up the state the import must change: the
    // fields are emptied and the choice is kept.
    phonebook &w = open();
    select(w.ListBox1(), {1});
    w.ToButton_Action();
    w.FieldNom()->setText("dur");
    w.FieldEmail()->setText("md");

    // The recording UI answers the file dialog with this path, once.
    ui.chosenPaths = {qpath(path)};
    bool noticeShown = false;
    // This timer can only fire if the import runs an event loop while the notice is up. It records
    // whether a visible wimport has the expected title, size and modality.
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto notice = qobject_cast<wimport *>(window); notice && notice->isVisible())
                noticeShown = notice->windowTitle() == "Importation..." && notice->size() == QSize(428, 88)
                              && notice->isModal();
        }
    });
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(ui.texts(Kind::ChooseFile).size(), 1);
    ASSERT_EQ(ui.fileTypes.size(), 1);
    EXPECT_EQ(ui.fileTypes[0].name, "Fichiers XML");
    EXPECT_EQ(ui.fileTypes[0].extension, ".xml");
    EXPECT_TRUE(w.FieldNom()->text().isEmpty());
    EXPECT_TRUE(w.FieldEmail()->text().isEmpty());
    // Only two users are added: Dupont Jean's address is already in the book. The town follows the
    // name after a comma, and a missing town still leaves ", ". Both imported rows show the
    // network's type text.
    EXPECT_EQ(rows(w.ListBox1()).mid(5), QStringList({"Petit Anne, Rennes <apetit@zelvaron.fr>|ZELVARON|6",
                                                      QString::fromUtf8("Hors Réseau,  <HORS@example.org>|ZELVARON|7")}));
    EXPECT_EQ(column(w.ListBox2(), 2), QStringList{"2"});
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<wimport *>(window)) << "the notice goes with the import";

    // Cancelled: nothing happens. A file that cannot be read: nothing imported, the fields emptied.
    w.FieldNom()->setText("pet");
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    EXPECT_EQ(w.FieldNom()->text(), "pet");
    EXPECT_EQ(w.ListBox1()->topLevelItemCount(), 1);
    // A missing file imports nothing, yet the fields are still emptied and all seven contacts are
    // listed again.
    ui.chosenPaths = {qpath(dir.path() / "absent.xml")};
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    EXPECT_TRUE(w.FieldNom()->text().isEmpty());
    EXPECT_EQ(w.ListBox1()->topLevelItemCount(), 7);
    EXPECT_EQ(sqliteCli(qpath(dir.path() / "adresse2.rdb"), "select count(*) from adresses"), "7");
}

// Names imported from the directory that begin with accented capitals are found typed as they are shown, in
// capitals or in lower case, by their beginning; their addresses likewise.
TEST_F(PhonebookTest, ImportedAccentedNamesAreFoundTypedInEitherCase)
{
    // O'Connor's apostrophe comes out as a space in the stored name, as the next check shows.
    const auto path = writeDirectory(
        dir.path(), "<utilisateur><nom>Dr Ève O'Connor</nom><email>eoconnor@zelvaron.fr</email><ville>Nîmes</ville>"
                    "</utilisateur><utilisateur><nom>ÉLODIE Bénard</nom><email>Élodie.Bénard@zelvaron.fr</email>"
                    "<ville>Évry</ville></utilisateur><utilisateur><nom>Çelik Ünal</nom>"
                    "<email>cunal@zelvaron.fr</email><ville>Saint-Étienne</ville></utilisateur><utilisateur>"
                    "<nom>Œuvre Sainte-Marie</nom><email>oeuvre@zelvaron.fr</email><ville>Caen</ville></utilisateur>");
    phonebook &w = open();
    ui.chosenPaths = {qpath(path)};
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    // ASSERT, so the steps below do not run against an import that went wrong.
    ASSERT_EQ(column(w.ListBox1(), 0).mid(5),
              QStringList({"Dr Ève O Connor, Nîmes <eoconnor@zelvaron.fr>",
                           "ÉLODIE Bénard, Évry <Élodie.Bénard@zelvaron.fr>",
                           "Çelik Ünal, Saint-Étienne <cunal@zelvaron.fr>",
                           "Œuvre Sainte-Marie, Caen <oeuvre@zelvaron.fr>"}));
    struct Step
    {
        const char *nom;
        const char *email;
        QStringList numbers;
    };
    // Numbers 6 to 9 are the imported users. Case is ignored for accented and other non-ASCII
    // capitals too, but an accented letter never matches its plain one. A typed % stands for any
    // run of characters and _ for any one character.
    const Step steps[] = {
        {"Dr Ève", "", {"6"}},
        {"DR ÈVE O", "", {"6"}},
        {"dr ève", "", {"6"}},
        {"ève", "", {}},
        {"élodie", "", {"7"}},
        {"ÉLODIE BÉ", "", {"7"}},
        {"Élodie", "élodie.b", {"7"}},
        {"", "ÉLODIE.BÉNARD@", {"7"}},
        {"ÇELIK", "", {"8"}},
        {"çelik ünal, saint-é", "", {"8"}},
        {"Ç%ÉTIENNE", "", {"8"}},
        {"_elik", "", {"8"}},
        {"œuvre", "", {"9"}},
        {"ŒUVRE SAINTE", "oe", {"9"}},
        {"", "", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.nom) + " / " + step.email);
        w.FieldNom()->clear();
        // The check below makes sure the field received the accented text unchanged before the
        // list is judged.
        zeltest::type(*w.FieldNom(), QString::fromUtf8(step.nom));
        EXPECT_EQ(w.FieldNom()->text(), QString::fromUtf8(step.nom)) << "typed as given";
        w.FieldEmail()->clear();
        zeltest::type(*w.FieldEmail(), QString::fromUtf8(step.email));
        EXPECT_EQ(column(w.ListBox1(), 2), step.numbers);
    }
}

// The network's exports as they come: Latin-1 without a declaration, an "&" left as it is. A file cut off
// inside a user gives the users before the cut, and the user hears that the rest was not read.
TEST_F(PhonebookTest, ARealExportImportsAndAFileReadInPartIsReported)
{
    // This is the one message expected when only part of the file could be read.
    const QString partly = QString::fromUtf8("Une partie du fichier n'a pas pu être lue : les utilisateurs qu'elle "
                                             "contient n'ont pas été importés. Les autres l'ont été.");
    const auto path = dir.path() / "annuaire.xml";
    // Latin-1 bytes, a declaration without an encoding and a bare "&", which strict XML rejects;
    // the user must still be imported with the accents decoded.
    const std::string latin1 = "<?xml version=\"1.0\"?>\n<utilisateurs>\n"
                               "<utilisateur><nom>Cabinet B\xe9nard & Fils</nom><email>benard@zelvaron.fr</email>"
                               "<ville>Orl\xe9" "ans</ville></utilisateur>\n";
    zeltest::writeFile(path, latin1 + "</utilisateurs>\n");
    phonebook &w = open();
    ui.chosenPaths = {qpath(path)};
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    EXPECT_EQ(rows(w.ListBox1()).last(),
              QString::fromUtf8("Cabinet Bénard & Fils, Orléans <benard@zelvaron.fr>|ZELVARON|6"));
    EXPECT_EQ(ui.count(Kind::MessageBox), 0);

    // The same complete user is followed by one cut off before its closing tag. The complete one
    // is read, but its address is already in the book, so the list stays at six; one message box
    // reports the unread part.
    zeltest::writeFile(path, latin1 + "<utilisateur><nom>Coup\xe9</nom><email>coupe@zelvaron.fr</email>");
    ui.chosenPaths = {qpath(path)};
    QTest::mouseClick(w.PushButton3(), Qt::LeftButton);
    EXPECT_EQ(ui.texts(Kind::MessageBox), QStringList{partly});
    EXPECT_EQ(w.ListBox1()->topLevelItemCount(), 6);
}

TEST_F(PhonebookTest, EnlargingGrowsTheContactListAndKeepsTheRestAtItsEdges)
{
    phonebook &w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The dialog grows by 200 in width and 100 in height from its opening size. The contact list
    // widens and lengthens, the labels stay at the top, the controls to its right follow the right
    // edge and those below it follow the bottom edge.
    w.resize(996, 388);
    EXPECT_EQ(w.ListBox1()->geometry(), QRect(20, 28, 684, 231));
    EXPECT_EQ(w.ListBox2()->geometry(), QRect(758, 28, 218, 125));
    EXPECT_EQ(w.StaticText2()->geometry().topLeft(), QPoint(20, 6));
    EXPECT_EQ(w.StaticText1()->geometry().topLeft(), QPoint(758, 6));
    EXPECT_EQ(w.ToButton()->geometry().topLeft(), QPoint(714, 48));
    EXPECT_EQ(w.PushButton3()->geometry().topLeft(), QPoint(20, 265));
    EXPECT_EQ(w.delcorresp()->geometry().topLeft(), QPoint(680, 265));
    EXPECT_EQ(w.deldest()->geometry().topLeft(), QPoint(952, 259));
    EXPECT_EQ(w.GroupBox1()->geometry().topLeft(), QPoint(20, 290));
    EXPECT_EQ(w.FieldEmail()->geometry().topLeft(), QPoint(84, 344));
    EXPECT_EQ(w.PushButton1()->geometry().topLeft(), QPoint(896, 352));
}

TEST_F(PhonebookTest, TheTypeColumnShowsZelvaronWholeBesideTheScrollBar)
{
    for (int n = 0; n < 20; ++n) // enough rows for the scroll bar
        store.Addentry(QString("patient%1@example.org").arg(n), QString("patient %1").arg(n), 0);
    phonebook &w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTreeWidget *list = w.ListBox1();
    ASSERT_EQ(list->topLevelItem(0)->text(1), "ZELVARON");
    // The style keeps a margin of its focus frame and one pixel on each side of a cell's text.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // The Type column is at least as wide as the network's type text plus both margins, so that
    // text is never cut.
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance("ZELVARON") + margins) << "no type cut";
    // The column's right edge falls exactly at the viewport's right edge, and the viewport leaves
    // out the vertical scroll bar.
    EXPECT_EQ(list->header()->sectionViewportPosition(1) + list->columnWidth(1), list->viewport()->width())
        << "the columns fill the list, without a sideways scroll";
}

// A picture of the picker with contacts and chosen recipients, and one of the import's notice, kept with the
// build's test artefacts (test-artifacts/addressbook/) for a person to look at.
TEST_F(PhonebookTest, Screenshot)
{
    // One contact of each kind is chosen, "Du" filters the list and a row is selected, so the
    // picture shows every part of the dialog in use.
    phonebook &w = open();
    select(w.ListBox1(), {0, 3});
    w.ToButton_Action();
    select(w.ListBox1(), {1});
    w.CCButton_Action();
    select(w.ListBox1(), {2});
    w.BCCbutton_Action();
    w.FieldNom()->setText("Du");
    select(w.ListBox1(), {1});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // ZEL_TEST_ARTIFACTS_DIR comes from the build; mkpath creates the addressbook folder when it
    // is missing.
    const QString folder = QStringLiteral(ZEL_TEST_ARTIFACTS_DIR) + "/addressbook";
    QDir().mkpath(folder);
    const QImage picker = w.grab().toImage();
    // The picture is taken at the dialog's opening size.
    EXPECT_EQ(picker.size(), QSize(796, 288));
    EXPECT_TRUE(picker.save(folder + "/phonebook.png"));
    // The notice is grabbed on its own, without being shown.
    wimport notice;
    EXPECT_TRUE(notice.grab().toImage().save(folder + "/wimport.png"));
}

} // namespace
