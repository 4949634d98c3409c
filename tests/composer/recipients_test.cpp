/*
 * Drives the composer's recipient and attachment lists. The world's fake picker hands back one
 * queued answer per use and counts every use in `uses`; file paths come one per click from the
 * recording UI's `chosenPaths`. Recipients come in through the picker or through adddest, and rows
 * leave through the "-" buttons or a double click. One test opens the real PhonebookPicker over
 * the address store and drives its window from a queued single-shot. The parameterised suite
 * crosses both lists with both gestures and five selection layouts, comparing every cell of the
 * rows that are left.
 */
#include "composer_world.h"

#include "shell/edit_field_select_all.h"
#include "addressbook/gestionphone.h"
#include "composer/phonebook_picker.h"
#include "widget_driving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <optional>

namespace {

// Reads all kDestColumns cells of one row, hidden ones included: kind, display text, type label,
// type number and address, as the expectations below list them.
QStringList row(const QTreeWidget *list, int index)
{
    QStringList cells;
    for (int column = 0; column < MessageWindowWR::kDestColumns; ++column)
        cells << list->topLevelItem(index)->text(column);
    return cells;
}

QStringList paths(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Builds a picker answer the way the picker would, with the label derived from the type: type 1
// gets one label and every other type gets "En Clair".
ChosenRecipient chosen(const QString &kind, const QString &name, int type, const QString &address)
{
    return {kind, name, type == 1 ? "ZELVARON" : "En Clair", type, address};
}

// The default point (5,5) falls on the first row when there is one; on an empty list it falls on
// bare viewport.
void doubleClick(QAbstractItemView *list, const QPoint &at = {5, 5})
{
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST(ComposerRecipients, ChosenContactsAreAppendedInThePickersOrder)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // One answer is used per opening, in order: the first call adds two recipients and the second
    // adds one.
    world.picker.answers = {QList<ChosenRecipient>{chosen("À:", "Dr Martin", 1, "martin@reseau.fr"),
                                               chosen("Cc:", "<labo@exemple.fr>", 0, "labo@exemple.fr")},
                            QList<ChosenRecipient>{chosen("Bcc:", "Dr Martin", 1, "martin@reseau.fr")}};
    w.BevelButton2_Action();
    ASSERT_EQ(w.ListBoxDest()->topLevelItemCount(), 2);
    // The display cell is the name followed by the bracketed address.
    EXPECT_EQ(row(w.ListBoxDest(), 0),
              QStringList({"À:", "Dr Martin<martin@reseau.fr>", "ZELVARON", "1", "martin@reseau.fr"}));
    // A contact without a name shows its bracketed address twice.
    EXPECT_EQ(row(w.ListBoxDest(), 1),
              QStringList({"Cc:", "<labo@exemple.fr><labo@exemple.fr>", "En Clair", "0", "labo@exemple.fr"}));
    EXPECT_EQ(w.focusWidget(), w.SubjectField());

    // A second use appends again, the same contact included.
    w.BevelButton2_Action();
    EXPECT_EQ(w.ListBoxDest()->topLevelItemCount(), 3);
    EXPECT_EQ(row(w.ListBoxDest(), 2)[0], "Bcc:");

    // Cancelling or confirming an empty choice adds nothing; the subject has the focus afterwards.
    world.picker.answers = {std::nullopt, QList<ChosenRecipient>{}};
    // Focus is moved away first, so the check on the subject's focus shows the picker's return
    // moving it back.
    w.ListBoxDest()->setFocus();
    w.BevelButton2_Action();
    w.BevelButton2_Action();
    EXPECT_EQ(w.ListBoxDest()->topLevelItemCount(), 3);
    EXPECT_EQ(w.focusWidget(), w.SubjectField());
    EXPECT_EQ(world.picker.uses, 4);
}

TEST(ComposerRecipients, AddDestTakesAnyModeAndTypeText)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // adddest accepts a kind without a colon and a type the picker never hands over. Type 3 shows
    // "S/MIME", an unknown 42 shows "En Clair", and an empty name and address still give "<>".
    w.adddest("À", "", "medecin@exemple.fr", 3);
    w.adddest("À:", "", "", 42);
    EXPECT_EQ(row(w.ListBoxDest(), 0),
              QStringList({"À", "<medecin@exemple.fr>", "S/MIME", "3", "medecin@exemple.fr"}));
    EXPECT_EQ(row(w.ListBoxDest(), 1), QStringList({"À:", "<>", "En Clair", "42", ""}));
}

TEST(ComposerRecipients, KeysAndDoubleClicksOnTheListOpenTheAddressBookOrRemove)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    QTreeWidget *list = w.ListBoxDest();

    // Tab only moves the focus on.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(world.picker.uses, 0);
    // On the empty list, a letter and Delete each open the address book once, so uses reaches 2.
    // Tab before and Shift after open nothing.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Delete}) {
        list->setFocus();
        QTest::keyClick(list, key);
    }
    EXPECT_EQ(world.picker.uses, 2);
    QTest::keyClick(list, Qt::Key_Shift);
    EXPECT_EQ(world.picker.uses, 2);

    // On an empty list a double click opens the address book; on rows it removes the selected one.
    doubleClick(list);
    EXPECT_EQ(world.picker.uses, 3);
    w.adddest("À:", "A", "a@x.fr", 1);
    w.adddest("À:", "B", "b@x.fr", 1);
    // With nothing selected, neither "-" nor a double click at y=200, below the two rows, removes
    // anything.
    list->clearSelection();
    w.BevelButtonsupdest_Action();
    doubleClick(list, {5, 200});
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // Row 0 is selected, but the double click lands below the rows. It still removes row 0, so
    // removal follows the selection, not the spot clicked.
    list->topLevelItem(0)->setSelected(true);
    doubleClick(list, {5, 200});
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(MessageWindowWR::kAddress), "b@x.fr");
    list->topLevelItem(0)->setSelected(true);
    w.BevelButtonsupdest_Action();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Still 3: double clicks on a list that has rows never opened the address book.
    EXPECT_EQ(world.picker.uses, 3);
}

TEST(ComposerAttachments, ChosenFilesAreListedAndRemoved)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    const QString spaced = world.home() + "/mes documents/compte rendu.pdf";
    // One path is used per click: the spaced path, an empty path that acts as a cancelled dialog,
    // the same path again, then a path containing '|'.
    world.world.ui.chosenPaths = {spaced, "", spaced, world.home() + "/a|b.pdf"};
    // The count is taken before the clicks so that only the box refusing the '|' path is counted.
    const int boxesBefore = world.world.ui.count(RecordingUiServices::Kind::MessageBox);
    for (int i = 0; i < 4; ++i)
        w.BevelButton1_Action();
    // Blanks stay plain; the same file twice is listed twice; a cancelled dialog adds nothing.
    EXPECT_EQ(paths(w.ListBoxpj()), QStringList({spaced, spaced}));
    // The container separates its paths with "|": such a path is refused, with the reason.
    ASSERT_EQ(world.world.ui.count(RecordingUiServices::Kind::MessageBox), boxesBefore + 1);
    EXPECT_TRUE(world.world.ui.texts(RecordingUiServices::Kind::MessageBox).last().contains("« | »"));

    // With no selection, "-" and a double click at y=60, below the two rows, leave both
    // attachments.
    w.ListBoxpj()->clearSelection();
    w.BevelButton3_Action();
    doubleClick(w.ListBoxpj(), {5, 60});
    EXPECT_EQ(w.ListBoxpj()->count(), 2);
    w.ListBoxpj()->item(1)->setSelected(true);
    w.BevelButton3_Action();
    EXPECT_EQ(w.ListBoxpj()->count(), 1);
    // The click selects the last item, so the double click on it removes it and empties the list.
    QTest::mouseClick(w.ListBoxpj()->viewport(), Qt::LeftButton, {},
                      w.ListBoxpj()->visualItemRect(w.ListBoxpj()->item(0)).center());
    doubleClick(w.ListBoxpj(), w.ListBoxpj()->visualItemRect(w.ListBoxpj()->item(0)).center());
    EXPECT_EQ(w.ListBoxpj()->count(), 0);
}

TEST(ComposerRecipients, TheAddressBooksPickerHandsOverItsChoice)
{
    ComposerWorld world;
    world.engine->fgestionphonebook->Addentry("martin@reseau.fr", "Dr Martin", 1);
    MessageWindowWR &w = world.open();
    std::unique_ptr<PhonebookPicker> picker;
    // choose() runs the window modally, so the window is driven from a zero-delay single-shot
    // queued before the call. An ASSERT in it only leaves the lambda.
    QTimer::singleShot(0, [&] {
        auto window = qobject_cast<phonebook *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->ListBox1()->topLevelItem(0)->setSelected(true);
        window->CCButton_Action();
        window->PushButton1_Action();
    });
    picker = std::make_unique<PhonebookPicker>(*world.engine->fgestionphonebook, world.world.ui, &w);
    const auto chosen = picker->choose();
    ASSERT_TRUE(chosen.has_value());
    // The label and type come from the stored contact, and the kind comes from the Cc button.
    EXPECT_EQ(*chosen, QList<ChosenRecipient>({{"Cc:", "Dr Martin", "ZELVARON", 1, "martin@reseau.fr"}}));
}

namespace {

// The two lists of the composer, each with its "-" beside it, and the two ways the user removes a row.
enum class ComposerList { Recipients, Attachments };
enum class Gesture { Minus, DoubleClick };

// One selection layout: how many rows the list is filled with, and which row is selected before
// the gesture.
struct Removal
{
    const char *name;
    int rows;
    std::optional<int> selected; // the row the user picks; none when nothing is selected
};

// Five layouts: first, middle, last and only row, plus no selection. Crossed with 2 lists and 2
// gestures, they make 20 test cases.
const Removal kRemovals[] = {
    {"First", 3, 0}, {"Middle", 3, 1}, {"Last", 3, 2}, {"Only", 1, 0}, {"NothingSelected", 3, std::nullopt},
};

using RemovalCase = std::tuple<ComposerList, Gesture, Removal>;

// Lets gtest print a Removal by its name in failure messages instead of as raw bytes.
void PrintTo(const Removal &removal, std::ostream *out)
{
    *out << removal.name;
}

// Every row of a list, top to bottom, its cells (hidden columns included) joined by "|".
QStringList cells(const QAbstractItemView &list)
{
    // Reads through the model, so the recipient tree's hidden columns are compared too and a
    // removal that shifts any cell shows up.
    const QAbstractItemModel *model = list.model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->index(row, column).data().toString();
        rows << texts.join(u'|');
    }
    return rows;
}

class ComposerRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

// "-" and the double click take exactly the row the user selected, wherever it stands, and nothing with no row
// selected; the other rows keep their order and every cell.
TEST_P(ComposerRemoval, TakesExactlyTheSelectedRow)
{
    const auto [which, gesture, removal] = GetParam();
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    const QList<ChosenRecipient> recipients{chosen("À:", "Dr Martin", 1, "martin@reseau.fr"),
                                            chosen("Cc:", "<labo@exemple.fr>", 0, "labo@exemple.fr"),
                                            chosen("Bcc:", "Dr Roux", 0, "roux@exemple.fr")};
    QAbstractItemView *list = nullptr;
    QWidget *minus = nullptr;
    if (which == ComposerList::Recipients) {
        // Recipients come from a single picker answer holding the first `rows` recipients.
        // Attachments take one click per row, each with a fresh path because chosenPaths is
        // replaced before every click.
        world.picker.answers = {recipients.mid(0, removal.rows)};
        zeltest::click(*w.findChild<QWidget *>("BevelButton2"));
        list = w.findChild<QTreeWidget *>("ListBoxDest");
        minus = w.findChild<QWidget *>("BevelButtonsupdest");
    } else {
        for (int i = 0; i < removal.rows; ++i) {
            world.world.ui.chosenPaths = {world.home() + QString("/pièce %1.pdf").arg(i)};
            zeltest::click(*w.findChild<QWidget *>("BevelButton1"));
        }
        list = w.findChild<QListWidget *>("ListBoxpj");
        minus = w.findChild<QWidget *>("BevelButton3");
    }
    ASSERT_NE(list, nullptr);
    ASSERT_NE(minus, nullptr);
    // Snapshot of every row before the gesture. The expected result is this snapshot with the
    // selected row taken out.
    QStringList expected = cells(*list);
    ASSERT_EQ(expected.size(), removal.rows);

    if (removal.selected) {
        expected.removeAt(*removal.selected);
        if (gesture == Gesture::Minus) {
            zeltest::selectRows(*list, {*removal.selected});
            zeltest::click(*minus);
        } else {
            zeltest::doubleClickRow(*list, *removal.selected);
        }
    } else {
        list->clearSelection();
        if (gesture == Gesture::Minus) {
            zeltest::click(*minus);
        } else {
            // Below the rows, where no row is hit.
            const QPoint below(5, list->viewport()->height() - 2);
            // Guards the premise that y = height - 2 lies below the last row for these row counts,
            // so the double click hits no row.
            ASSERT_FALSE(list->indexAt(below).isValid());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
        }
    }
    EXPECT_EQ(cells(*list).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // A double click on a list with rows never opens the address book.
    EXPECT_EQ(world.picker.uses, which == ComposerList::Recipients ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothLists, ComposerRemoval,
    ::testing::Combine(::testing::Values(ComposerList::Recipients, ComposerList::Attachments),
                       ::testing::Values(Gesture::Minus, Gesture::DoubleClick), ::testing::ValuesIn(kRemovals)),
    [](const ::testing::TestParamInfo<RemovalCase> &info) {
        // Builds names such as "RecipientsMinusFirst". Each of the 20 combinations gives a
        // distinct name.
        return std::string(std::get<ComposerList>(info.param) == ComposerList::Recipients ? "Recipients"
                                                                                          : "Attachments")
               + (std::get<Gesture>(info.param) == Gesture::Minus ? "Minus" : "DoubleClick")
               + std::get<Removal>(info.param).name;
    });

} // namespace
