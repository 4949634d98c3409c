/*
 * Tests for the folder list window (ClasseurWindow). Each test builds a WindowsWorld, stores and
 * indexes sample messages into numbered folders, opens the window of a folder and works it with
 * keys, mouse clicks or menu items. It then checks three things: the rows the list shows, the
 * index through SQL queries, and the message directories on disk. The helpers in the anonymous
 * namespaces read header texts, rows and the id column, and set selections. Deletes of many rows
 * finish asynchronously, so those tests wait for the window's deleteEnded signal before they check
 * anything.
 */
#include "mail_samples.h"
#include "widget_driving.h"
#include "windows_world.h"

#include "shell/menu_bar.h"
#include "engine/userfolder.h"
#include "windows/body_field.h"
#include "windows/message_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// Collects the header text of every column, left to right, so a test can compare the whole heading
// row against one list.
QStringList headings(ClasseurWindow &window)
{
    QStringList texts;
    for (int column = 0; column < window.ListBox1()->columnCount(); ++column)
        texts << window.ListBox1()->headerItem()->text(column);
    return texts;
}

// Returns the top-level item at the given position; callers dereference it at once, so the index
// must be inside the list.
QTreeWidgetItem *row(ClasseurWindow &window, int index)
{
    return window.ListBox1()->topLevelItem(index);
}

// Reads the kcolid column of every row from top to bottom, giving the message ids in the order
// shown; tests compare this order exactly.
QStringList ids(ClasseurWindow &window)
{
    QStringList list;
    for (int i = 0; i < window.ListBox1()->topLevelItemCount(); ++i)
        list << row(window, i)->text(window.kcolid);
    return list;
}

// Clearing first makes the given rows the whole selection; the order of the list has no effect, so
// {2, 0} selects the same rows as {0, 2}.
void select(ClasseurWindow &window, std::initializer_list<int> rows)
{
    window.ListBox1()->clearSelection();
    for (int index : rows)
        row(window, index)->setSelected(true);
}

} // namespace

// Covers the inbox columns: the read mark, bold for unread, the type taken from a header, the
// attachment count, and the title and correspondent heading of each folder.
TEST(FolderWindow, ListsTheIndexRowsOfItsFolderWithReadMarksTypesAndAttachmentCounts)
{
    WindowsWorld w;
    // The X-ZELVARON header is what should make the type cell read "ZELVARON" at column 3.
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", "Résultats", {"X-ZELVARON: 1"}));
    StoredMessage read = receivedMail("20120305-100000-1001", "Déjà lu");
    // Status 1 marks the message as read, which the test expects to show as "√" and in a normal
    // weight.
    read.status = 1;
    read.attachments = {"a.pdf", "b.pdf", "c.pdf"};
    w.storeAndIndex(1, read);
    w.storeAndIndex(3, receivedMail("20120305-100000-1002", "Envoyé"));

    ClasseurWindow &inbox = w.folderWindow(1);
    EXPECT_EQ(inbox.windowTitle(), "Messages reçus");
    EXPECT_EQ(headings(inbox), QStringList({" ", "De", "Date", "Type", "PJ", "Sujet", "identifiant"}));
    EXPECT_EQ(inbox.kcolid, 6);
    // Only the two folder-1 messages appear, in the order they were stored; the folder-3 message
    // stays out of the inbox.
    ASSERT_EQ(ids(inbox), QStringList({"20120305-100000-1000", "20120305-100000-1001"}));
    const QStringList unread = cells(row(inbox, 0));
    EXPECT_EQ(unread.at(0), "•");
    EXPECT_EQ(unread.at(3), "ZELVARON");
    // With no attachments the PJ cell is empty rather than "0".
    EXPECT_EQ(unread.at(4), "");
    EXPECT_EQ(unread.at(5), "Résultats");
    EXPECT_TRUE(isBold(row(inbox, 0)));
    // mid(3, 3) takes the Type, PJ and Sujet cells: plain mail reads "En Clair" and three
    // attachments read "3".
    EXPECT_EQ(cells(row(inbox, 1)).mid(3, 3), QStringList({"En Clair", "3", "Déjà lu"}));
    EXPECT_EQ(row(inbox, 1)->text(0), "√");
    EXPECT_FALSE(isBold(row(inbox, 1)));

    // The sent folder shows no marks, whatever the status, and "Sortant" as the type.
    ClasseurWindow &sent = w.folderWindow(3);
    EXPECT_EQ(sent.windowTitle(), "Messages envoyés");
    EXPECT_EQ(headings(sent).at(1), "Vers");
    ASSERT_EQ(sent.ListBox1()->topLevelItemCount(), 1);
    EXPECT_EQ(row(sent, 0)->text(0), "");
    EXPECT_EQ(row(sent, 0)->text(3), "Sortant");
    EXPECT_FALSE(isBold(row(sent, 0)));

    // Nothing was stored in folder 4, so its window opens with no rows; its correspondent heading
    // covers both directions.
    ClasseurWindow &trash = w.folderWindow(4);
    EXPECT_EQ(trash.windowTitle(), "Corbeille");
    EXPECT_EQ(headings(trash).at(1), "De/Vers");
    EXPECT_EQ(trash.ListBox1()->topLevelItemCount(), 0);
    EXPECT_EQ(w.folderWindow(2).windowTitle(), "Messages en attente d'expédition");
}

// A row that reaches an already open window when a message is indexed must match, cell for cell,
// the row a fresh window later reads from the index.
TEST(FolderWindow, ARowTheEngineIndexesIntoItsFolderReadsLikeOneLoadedFromTheIndex)
{
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", "Premier"));
    ClasseurWindow &inbox = w.folderWindow(1);
    // Indexed after the window opened, so this row can only reach the list by being pushed to it;
    // X-SMZEL should give the "S/MIME" type.
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "L'analyse d’hier", {"X-SMZEL: 1"}));
    // A message in another folder must not be pushed here, which the count of 2 below confirms.
    w.storeAndIndex(3, receivedMail("20120305-100000-1002", "Ailleurs"));

    ASSERT_EQ(inbox.ListBox1()->topLevelItemCount(), 2);
    const QStringList pushed = cells(row(inbox, 1));
    EXPECT_EQ(pushed.at(6), "20120305-100000-1001");
    EXPECT_EQ(pushed.at(3), "S/MIME");
    EXPECT_TRUE(isBold(row(inbox, 1)));

    // Closed and opened again, the window reads the same row from the index.
    inbox.close();
    // Closing the window empties the engine's slot for folder 1, so the next folderWindow call
    // builds a new window.
    EXPECT_EQ(w.engine->fclasseurwindow[1], nullptr);
    ClasseurWindow &again = w.folderWindow(1);
    // A different object proves the rows below were read again and not kept from the old window.
    EXPECT_NE(&again, &inbox);
    ASSERT_EQ(again.ListBox1()->topLevelItemCount(), 2);
    EXPECT_EQ(cells(row(again, 1)), pushed);
}

// The inbox opened while a collection has messages filed and not yet committed lists each of them once, and each
// opens: the rows the window reads through the engine's connection and the rows the commit pushes are the same.
TEST(FolderWindow, AnInboxOpenedWhileReceivedMessagesWaitForTheirCommitListsEachOnce)
{
    WindowsWorld w;
    // Tidies the inbox before the hidden directory is created, so the collection starts from a
    // known folder state.
    w.engine->tidyInbox();
    const QString id = "20120305-100000-1000";
    // Stored under kReceivingPrefix plus the id: the directory exists in folder 1 but not yet
    // under its final name.
    const QString hidden = w.store(1, receivedMail(gestionmail::kReceivingPrefix + id, "Arrivé"));
    ASSERT_TRUE(w.engine->fileReceived(hidden, id, "labo@pop.exemple.fr", "uid-1", "120"));

    // The window opens between filing and commit, so it reads the pending row and then also gets
    // it pushed by the commit below.
    ClasseurWindow &inbox = w.folderWindow(1);
    ASSERT_TRUE(w.engine->makeReceivedDurable());
    // Exactly one entry: the same id read and pushed must not show twice.
    ASSERT_EQ(ids(inbox), QStringList{id});
    select(inbox, {0});
    // Return on the selected row opens a reading window; its body text proves the message opens
    // from its final directory.
    QTest::keyClick(inbox.ListBox1(), Qt::Key_Return);
    ASSERT_NE(w.readerShowing(id), nullptr);
    EXPECT_TRUE(w.readerShowing(id)->HTMLViewer1()->toPlainText().contains(QString::fromUtf8("voici les résultats")));
}

// Opening order follows the rows from the top, not the order in which the rows were selected.
TEST(FolderWindow, ReturnOrEnterOpensEverySelectedMessageOnceUpperRowFirst)
{
    WindowsWorld w;
    for (const char *id : {"20120305-100000-1000", "20120305-100000-1001", "20120305-100000-1002"})
        w.storeAndIndex(1, receivedMail(id, "Sujet"));
    ClasseurWindow &inbox = w.folderWindow(1);
    // Rows 2 and 0 are selected, lower row first, so the opening order cannot simply follow the
    // selection calls.
    select(inbox, {2, 0});
    QTest::keyClick(inbox.ListBox1(), Qt::Key_Return);

    ASSERT_EQ(w.windows.readers.size(), 2);
    EXPECT_EQ(w.windows.readers.at(0)->windowTitle(), "20120305-100000-1000");
    // fcurrentwindownum counts the readers in the order they opened: the top row gets 1, the lower
    // one 2.
    EXPECT_EQ(w.windows.readers.at(0)->fcurrentwindownum, 1);
    EXPECT_EQ(w.windows.readers.at(1)->windowTitle(), "20120305-100000-1002");
    EXPECT_EQ(w.windows.readers.at(1)->fcurrentwindownum, 2);

    // Open already: brought to the front, no second window; Enter works as Return does.
    QTest::keyClick(inbox.ListBox1(), Qt::Key_Enter);
    EXPECT_EQ(w.windows.readers.size(), 2);
    // Nothing selected: nothing opens.
    inbox.ListBox1()->clearSelection();
    // Calls the double-click handler directly with an empty selection; it must open nothing.
    inbox.ListBox1_DoubleClick();
    EXPECT_EQ(w.windows.readers.size(), 2);
}

// Delete in a folder moves messages to folder 4 on disk and in the index; delete in folder 4
// removes them from the index and from the folder store, and moves the directory to the system
// Trash.
TEST(FolderWindow, DeletingMovesToTheTrashAndDeletingInTheTrashRemovesFromTheStore)
{
    WindowsWorld w;
    const QStringList messages = {"20120305-100000-1000", "20120305-100000-1001", "20120305-100000-1002"};
    for (const QString &id : messages)
        w.storeAndIndex(1, receivedMail(id, "Sujet"));
    ClasseurWindow &inbox = w.folderWindow(1);
    ClasseurWindow &trash = w.folderWindow(4);
    // A message open in a reading window: that window closes before its message moves.
    QPointer<MessageWindow> reader = &w.open(1, messages.at(2));

    select(inbox, {0, 2});
    EXPECT_TRUE(inbox._messagedetruire_Action());
    // Runs pending deleteLater calls so a reader closed by the delete is actually destroyed before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reader.isNull());
    EXPECT_EQ(ids(inbox), QStringList({messages.at(1)}));
    // Bottom-up: the lower message reached the trash first.
    EXPECT_EQ(ids(trash), QStringList({messages.at(2), messages.at(0)}));
    // The directory now sits in folder 4 and no longer in folder 1: the move happens on disk as
    // well as in the list.
    EXPECT_TRUE(QFileInfo(w.directory(4, messages.at(0))).isDir());
    EXPECT_FALSE(QFileInfo::exists(w.directory(1, messages.at(0))));
    // The index records the new folder by its name in the classeur column.
    EXPECT_EQ(w.indexed("select classeur from messages where dossier='" + messages.at(2) + "'"), "Corbeille");

    // "Effacer" in the trash: out of the index and of the store, into the system Trash.
    select(trash, {1});
    EXPECT_TRUE(trash._EditClear_Action());
    EXPECT_EQ(ids(trash), QStringList({messages.at(2)}));
    EXPECT_FALSE(QFileInfo::exists(w.directory(4, messages.at(0))));
    // The removed directory lands in the freedesktop trash layout under the test home, files/<id>.
    EXPECT_TRUE(QFileInfo(w.home() + "/xdg-data/Trash/files/" + messages.at(0)).isDir());
    // A count of "0" shows the row is gone from the index, not just moved to another folder.
    EXPECT_EQ(w.indexed("select count(*) from messages where dossier='" + messages.at(0) + "'"), "0");

    // Nothing selected: nothing happens.
    trash.ListBox1()->clearSelection();
    trash._messagedetruire_Action();
    EXPECT_EQ(ids(trash), QStringList({messages.at(2)}));
}

// The user's own ways of selecting many rows: a click, a shift-click to extend, a control-click to add; each row
// scrolled to first, as the user does.
namespace {
// Scrolls the row into view first: visualItemRect of a row outside the viewport lies off the
// visible area, and a click there would not reach the row.
void clickRow(ClasseurWindow &window, int index, Qt::KeyboardModifiers modifiers)
{
    QTreeWidget *list = window.ListBox1();
    list->scrollToItem(row(window, index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(row(window, index)).center());
}
} // namespace

// Hundreds of messages deleted in one command: into the trash from the inbox, then the trash emptied with its
// select-all key. What stays in each window, in the index and in the folders is the same as a message at a time.
TEST(FolderWindow, ManyRowsDeletedAtOnceLeaveTheWindowsTheIndexAndTheFoldersAlike)
{
    // 240 messages with ids ending 1000 to 1239; every id has the same width, so sorting by name
    // also sorts by number.
    WindowsWorld w;
    QStringList messages;
    for (int n = 0; n < 240; ++n) {
        messages << QStringLiteral("20120305-100000-%1").arg(1000 + n);
        w.storeAndIndex(1, receivedMail(messages.last(), QStringLiteral("Sujet %1").arg(n)));
    }
    ClasseurWindow &inbox = w.folderWindow(1);
    ClasseurWindow &trash = w.folderWindow(4);
    // The window must be exposed so that item rectangles match real on-screen positions for the
    // clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    // Rows 3, 10 to 199 and 230: two runs and a single row.
    clickRow(inbox, 10, Qt::NoModifier);
    // Shift-click extends from row 10 to row 199; the two control-clicks then add rows 3 and 230
    // without dropping that run.
    clickRow(inbox, 199, Qt::ShiftModifier);
    clickRow(inbox, 3, Qt::ControlModifier);
    clickRow(inbox, 230, Qt::ControlModifier);
    // 1 + 190 + 1 = 192 moved ids; mid(10, 190) covers rows 10 to 199.
    QStringList moved = QStringList{messages.at(3)} + messages.mid(10, 190) + QStringList{messages.at(230)};
    QStringList kept = messages;
    for (const QString &id : moved)
        kept.removeOne(id);
    // The spy is attached before the command, because the delete may end either during
    // chooseMenuItem or later.
    QSignalSpy inboxEnded(&inbox, &ClasseurWindow::deleteEnded);
    zeltest::chooseMenuItem(inbox, "messagedetruire");
    // Passes if the signal already fired, or else waits up to 60 seconds for it.
    ASSERT_TRUE(!inboxEnded.isEmpty() || inboxEnded.wait(60000));

    EXPECT_EQ(ids(inbox), kept);
    QStringList bottomUp = moved;
    std::reverse(bottomUp.begin(), bottomUp.end());
    // Rows reach the trash from the bottom up, so the trash lists the moved ids in reverse order.
    EXPECT_EQ(ids(trash), bottomUp);
    // group_concat joins the ids in the order the index returns them, which must equal the list
    // order of each window.
    EXPECT_EQ(w.indexed("select group_concat(dossier) from messages where classeur='Entree'"), kept.join(','));
    EXPECT_EQ(w.indexed("select group_concat(dossier) from messages where classeur='Corbeille'"), bottomUp.join(','));
    // The total never changes: a move to the trash keeps every row in the index.
    EXPECT_EQ(w.indexed("select count(*) from messages"), QString::number(messages.size()));
    // entryList sorts by name, and kept is already in id order, so the directory names must equal
    // kept exactly.
    EXPECT_EQ(QDir(w.engine->fclasseurs[1]).entryList(QDir::Dirs | QDir::NoDotAndDotDot), kept);
    QStringList inTrash = moved;
    inTrash.sort();
    EXPECT_EQ(QDir(w.engine->fclasseurs[4]).entryList(QDir::Dirs | QDir::NoDotAndDotDot), inTrash);

    // The trash emptied: every row, out of the index and of the store, into the system Trash.
    trash.ListBox1()->setFocus();
    // Ctrl+A selects all only while the list has focus, hence the setFocus above; the check below
    // makes sure all 192 rows are selected.
    QTest::keyClick(trash.ListBox1(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(trash.ListBox1()->selectionModel()->selectedRows().size(), moved.size());
    QSignalSpy trashEnded(&trash, &ClasseurWindow::deleteEnded);
    zeltest::chooseMenuItem(trash, "EditClear");
    ASSERT_TRUE(!trashEnded.isEmpty() || trashEnded.wait(60000));

    EXPECT_EQ(trash.ListBox1()->topLevelItemCount(), 0);
    EXPECT_EQ(ids(inbox), kept);
    // Nothing is left outside the inbox, in the index or in the trash folder on disk.
    EXPECT_EQ(w.indexed("select count(*) from messages where classeur<>'Entree'"), "0");
    EXPECT_EQ(w.indexed("select count(*) from messages"), QString::number(kept.size()));
    EXPECT_TRUE(QDir(w.engine->fclasseurs[4]).isEmpty());
    // The system Trash lists the directories sorted by name, the same as the sorted moved ids.
    EXPECT_EQ(QDir(w.home() + "/xdg-data/Trash/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot), inTrash);
}

// A delete of many rows ends with the window that runs it. Closed between two of its slices, by its menu item or its
// close box, and opened again from the engine at once, the window lists exactly the index's rows of its folder, and
// the index names exactly the folders' directories.
TEST(FolderWindow, AWindowClosedDuringALongDeleteEndsItAndOpensAgainOnTheIndexRows)
{
    // One way of closing the window while the delete runs: the "Fermer" menu item or a plain
    // close.
    struct Road
    {
        const char *name;
        std::function<void(ClasseurWindow &)> close;
    };
    const Road roads[] = {
        {"Fermer", [](ClasseurWindow &f) { zeltest::chooseMenuItem(f, "FichierFermer"); }},
        {"close box", [](ClasseurWindow &f) { f.close(); }},
    };
    WindowsWorld w;
    // 1500 messages, all of which will be selected and deleted at once.
    for (int n = 0; n < 1500; ++n)
        w.storeAndIndex(1, receivedMail(QStringLiteral("20120305-100000-%1").arg(1000 + n), "Sujet"));
    // indexed returns one row per line, so splitting on newlines yields the folder's ids in rowid
    // order.
    const auto listed = [&w](const QString &folder) {
        return w.indexed("select dossier from messages where classeur='" + folder + "' order by rowid")
            .split('\n', Qt::SkipEmptyParts);
    };
    // The directory names of a folder, sorted by name for comparison with the sorted index ids.
    const auto stored = [&w](int folder) {
        return QDir(w.engine->fclasseurs[folder]).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    const auto sorted = [](QStringList ids) {
        ids.sort();
        return ids;
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ClasseurWindow &inbox = w.folderWindow(1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
        // Row count before the delete; after the first road's interrupted delete, the second road
        // starts from what remained.
        const int before = inbox.ListBox1()->topLevelItemCount();
        inbox.ListBox1()->setFocus();
        QTest::keyClick(inbox.ListBox1(), Qt::Key_A, Qt::ControlModifier);
        // Turns null when the running window is destroyed, which marks the end of its delete.
        const QPointer<ClasseurWindow> running(&inbox);
        // A zero timer fires on the first event-loop turn after the delete starts, closing the
        // window and at once asking the engine for a new one.
        QTimer::singleShot(0, &inbox, [&] {
            road.close(*running);
            w.folderWindow(1);
        });
        zeltest::chooseMenuItem(inbox, "messagedetruire");
        // Done only when the old window is gone and the engine again holds a window for folder 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return running.isNull() && w.engine->fclasseurwindow[1]; }, 60000));

        // The engine's slot holds a base pointer; the cast reaches the list of the new window.
        auto *again = dynamic_cast<ClasseurWindow *>(w.engine->fclasseurwindow[1]);
        const QStringList inIndex = listed("Entree");
        EXPECT_EQ(again->ListBox1()->topLevelItemCount(), inIndex.size());
        // The new window lists the index's inbox rows exactly, in order, with none left over from
        // the interrupted delete.
        EXPECT_TRUE(ids(*again) == inIndex);
        // The index and the directories agree for both folders, so no message is half moved.
        EXPECT_TRUE(sorted(inIndex) == stored(1));
        EXPECT_TRUE(sorted(listed("Corbeille")) == stored(4));
        // It ended where it was closed: most of the selection is still in the inbox.
        EXPECT_GT(again->ListBox1()->topLevelItemCount(), before / 2);
        // Closed so that the next road's folderWindow call builds a fresh window.
        again->close();
    }
}

// A letter sent while the outbox window still lists it: "Détruire" there takes the stale row out of the list and
// touches nothing else. The letter stays in "Envoye" with its row, its reading window open and working.
TEST(FolderWindow, ALetterSentWhileTheOutboxListsItStaysSentWhenItsOutboxRowIsDeleted)
{
    const QString id = "20120305-110000-10000";
    WindowsWorld w;
    // A composed letter stored in folder 2 with one plain "En Clair" recipient.
    w.storeComposedAndIndex(2, id, "Cher confrère,\r\n",
                            {{"Subject", "Avis cardiologique"}, {"To", "cardio@exemple.fr", "En Clair"}});
    ClasseurWindow &outbox = w.folderWindow(2);
    // MessageSent acts on fcurrenttxmessage, so the id is set first; the letter then moves to
    // folder 3, as the "Envoye" check below shows.
    w.engine->fcurrenttxmessage = id;
    ASSERT_TRUE(w.engine->MessageSent());
    const QPointer<MessageWindow> reader = &w.open(3, id);
    // The outbox window still shows the letter after it was sent: this is the stale row the delete
    // acts on.
    ASSERT_EQ(ids(outbox), QStringList{id});

    zeltest::selectRows(*outbox.ListBox1(), {0});
    zeltest::chooseMenuItem(outbox, "messagedetruire");
    // Flushes deferred deletes so that a reader closed by the delete would already be null below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(outbox.ListBox1()->topLevelItemCount(), 0);
    EXPECT_TRUE(QFileInfo(w.directory(3, id)).isDir());
    // No trash directory: the delete moved nothing, it only dropped the stale row.
    EXPECT_FALSE(QFileInfo::exists(w.directory(4, id)));
    EXPECT_EQ(w.indexed("select group_concat(classeur) from messages where dossier='" + id + "'"), "Envoye");
    ASSERT_FALSE(reader.isNull());
    EXPECT_EQ(ids(w.folderWindow(3)), QStringList{id});
    // "Retraiter" there finds the letter where it is.
    zeltest::click(*reader->BevelButton1());
    // The streamed text prints the body when the check fails.
    EXPECT_TRUE(reader->EditFieldbody()->text().contains("Cher confrère")) << reader->EditFieldbody()->text().toStdString();
    EXPECT_EQ(w.indexed("select group_concat(classeur) from messages where dossier='" + id + "'"), "Envoye");
}

// The trash names each message by its correspondent: who wrote received mail, the recipients of the user's own;
// so it stays once the index is rebuilt from the folders.
TEST(FolderWindow, TheTrashNamesWhoWroteReceivedMailAndToWhomSentMailWent)
{
    // One received message in folder 1 and one composed letter in folder 3, both to be deleted
    // into the trash.
    const QString received = "20120305-100000-1000", sent = "20120305-110000-1001";
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail(received, "Résultats"));
    // Two To recipients and one Cc; the expected trash cell lists only the two To addresses.
    w.storeComposedAndIndex(3, sent, "Cher confrère,\r\n",
                            {{"Subject", "Avis cardiologique"},
                             {"To", "cardio@exemple.fr", "ZELVARON"},
                             {"Cc", "secretariat@exemple.fr", "En Clair"},
                             {"To", "labo@exemple.fr", "En Clair"}});
    ClasseurWindow &inbox = w.folderWindow(1);
    ClasseurWindow &sentWindow = w.folderWindow(3);
    ClasseurWindow &trash = w.folderWindow(4);
    zeltest::selectRows(*inbox.ListBox1(), {0});
    zeltest::chooseMenuItem(inbox, "messagedetruire");
    zeltest::selectRows(*sentWindow.ListBox1(), {0});
    // EditClear outside the trash moves to the trash, as messagedetruire does.
    zeltest::chooseMenuItem(sentWindow, "EditClear");

    // Each entry is id, correspondent cell and subject joined by "|"; "Dr Martin" is the sender
    // the received sample carries.
    const QStringList expected = {received + "|Dr Martin|Résultats",
                                  sent + "|cardio@exemple.fr,labo@exemple.fr|Avis cardiologique"};
    // Sorted so the check does not depend on the order in which the two rows reached the trash.
    const auto listed = [](ClasseurWindow &window) {
        QStringList texts;
        for (int i = 0; i < window.ListBox1()->topLevelItemCount(); ++i)
            texts << QStringList{row(window, i)->text(6), row(window, i)->text(1), row(window, i)->text(5)}.join(u'|');
        texts.sort();
        return texts;
    };
    EXPECT_EQ(listed(trash), expected);
    trash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trash));
    // Saves a picture of the trash window as a test artifact.
    saveArtifact(trash, "trash-correspondents.png");

    for (const bool withoutIndex : {false, true}) {
        SCOPED_TRACE(withoutIndex ? "index rebuilt" : "index kept");
        // Restarts with the index kept, then again with it rebuilt from the folders; the trash
        // must name the same correspondents both times.
        w.restart(withoutIndex);
        EXPECT_EQ(listed(w.folderWindow(4)), expected);
        // The index keeps the sender of received mail in its dest column.
        EXPECT_EQ(w.indexed("select dest from messages where dossier='" + received + "'"), "Dr Martin");
    }
}

// The columns open at their set widths, the message id reaching the window's edge; clicking a long subject and
// moving from row to row never scroll the list sideways, wherever the user left it, also in a narrower window.
TEST(FolderWindow, ColumnsOpenAtTheirWidthsAndMovingFromRowToRowNeverScrollsSideways)
{
    WindowsWorld w;
    QString longSubject;
    // Repeats one phrase until the subject is at least 300 characters, well past the subject
    // column's width.
    while (longSubject.size() < 300)
        longSubject += "Compte rendu d'hospitalisation du service de cardiologie, ";
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", longSubject, {"X-ZELVARON: 1"}));
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "Court"));
    w.storeAndIndex(1, receivedMail("20120305-100000-1002", "Bref"));
    ClasseurWindow &inbox = w.folderWindow(1);
    inbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    QTreeWidget &list = *inbox.ListBox1();

    // Set widths of columns 0 to 5; column 6, the message id, takes the rest.
    const int widths[] = {20, 200, 80, 80, 20, 800};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list.columnWidth(column), widths[column]) << "column " << column;
    // The header is at least as long as the viewport, so the id column reaches the window's right
    // edge.
    EXPECT_GE(list.header()->length(), list.viewport()->width());
    EXPECT_GT(list.columnWidth(6), 0);

    // Sets a sideways position, clicks the subject cell of row 0 and moves by keys, checking after
    // each step that the list never scrolled sideways.
    const auto moveThroughSubjects = [&list](int sideways) {
        // Lets pending layout settle, so the scroll value set next is not undone afterwards.
        QApplication::processEvents();
        list.horizontalScrollBar()->setValue(sideways);
        const int correspondent = list.header()->sectionViewportPosition(1);
        // The subject cell is wider than the viewport; clipping it to the viewport keeps the click
        // point on the visible part.
        const QRect cell = list.visualRect(list.model()->index(0, 5)) & list.viewport()->rect();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(list.horizontalScrollBar()->value(), sideways) << "clicked";
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            QTest::keyClick(&list, key);
            EXPECT_EQ(list.horizontalScrollBar()->value(), sideways) << "moved by key";
        }
        // Column 1 keeps its on-screen position, a second sign that nothing scrolled.
        EXPECT_EQ(list.header()->sectionViewportPosition(1), correspondent);
        // Down, Down, Up from row 0 across three rows: 0 to 1 to 2 and back to 1.
        EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    };
    moveThroughSubjects(0);
    saveArtifact(inbox, "folder-window-columns.png");
    moveThroughSubjects(150);

    // A 640-wide window leaves more of the columns off screen; the same moves are checked at the
    // far left and halfway across.
    inbox.resize(640, inbox.height());
    moveThroughSubjects(0);
    moveThroughSubjects(list.horizontalScrollBar()->maximum() / 2);
}

// A long sender is cut at first; the user drags the separator after "De" and reads it whole. Rows arriving, even
// longer ones, and a redraw leave that width and the sideways position as the user set them.
TEST(FolderWindow, TheUserWidensAColumnByItsHeadingAndItStaysSoAsRowsArrive)
{
    WindowsWorld w;
    // A long Reply-To, which the test expects to fill the sender column beyond its set width.
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", "Bilan",
                                    {"Reply-To: Laboratoire d'analyses médicales du Grand Hôpital de Nîmes <l@x.fr>"}));
    ClasseurWindow &inbox = w.folderWindow(1);
    inbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    QTreeWidget &list = *inbox.ListBox1();
    QHeaderView &header = *list.header();
    // sizeHintForColumn is public on QAbstractItemView; calling through that type reaches the tree
    // view's override, the width the cells need.
    const int whole = static_cast<QAbstractItemView &>(list).sizeHintForColumn(1); // what the cells need
    ASSERT_GT(whole, list.columnWidth(1)) << "the sender is cut at first";

    // The separator after "De" is the left edge of column 2, halfway down the header.
    const QPoint separator(header.sectionViewportPosition(2), header.height() / 2);
    // Drags right by the shortfall plus 20 pixels, so the new width covers the whole sender.
    const QPoint dropped = separator + QPoint(whole - list.columnWidth(1) + 20, 0);
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, separator);
    // A first small move starts the drag before the larger one.
    QTest::mouseMove(header.viewport(), separator + QPoint(8, 0));
    QTest::mouseMove(header.viewport(), dropped);
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, dropped);
    const int widened = list.columnWidth(1);
    EXPECT_GE(widened, whole) << "the sender shows whole";
    // Column 2 keeps its set 80: the drag resized only column 1.
    EXPECT_EQ(list.columnWidth(2), 80);

    list.horizontalScrollBar()->setValue(120);
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "Suite",
                                    {"Reply-To: Service de radiologie et d'imagerie médicale du Centre Hospitalier "
                                     "Universitaire de Montpellier <r@x.fr>"}));
    // The new row arrives through a refresh of all windows and shows only a moment later, so the
    // test waits up to 30 seconds for it.
    w.engine->RefreshAllWindows();
    // Shown a moment later, with any other row arriving meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&list] { return list.topLevelItemCount() == 2; }, 30000));
    // Neither a longer sender nor the redraw changes the width the user dragged or the scroll
    // position.
    EXPECT_EQ(list.columnWidth(1), widened);
    EXPECT_EQ(list.horizontalScrollBar()->value(), 120);

    // Deleting the row the user is on moves to the next one, still without scrolling sideways.
    const QRect subject = list.visualRect(list.model()->index(0, 5)) & list.viewport()->rect();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, subject.center());
    zeltest::chooseMenuItem(inbox, "messagedetruire");
    // One row left: the clicked row 0 was deleted.
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(list.columnWidth(1), widened);
}

// changestatus looks the row up by id and sets the mark and the weight for status 0 or 1.
TEST(FolderWindow, AStatusChangeMarksTheRowOfItsIdOnly)
{
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", "Un"));
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "Deux"));
    ClasseurWindow &inbox = w.folderWindow(1);

    inbox.changestatus("20120305-100000-1001", 1);
    EXPECT_EQ(row(inbox, 1)->text(0), "√");
    EXPECT_FALSE(isBold(row(inbox, 1)));
    // Unknown ids and statuses other than 0 and 1 change nothing.
    inbox.changestatus("20120305-100000-9999", 1);
    // Status 7 is neither 0 nor 1, so row 0 stays unread and bold.
    inbox.changestatus("20120305-100000-1000", 7);
    EXPECT_EQ(row(inbox, 0)->text(0), "•");
    EXPECT_TRUE(isBold(row(inbox, 0)));
    // Status 0 puts the unread mark back on a read row.
    inbox.changestatus("20120305-100000-1001", 0);
    EXPECT_EQ(row(inbox, 1)->text(0), "•");
}

TEST(FolderWindow, ClosingUnregistersAndTheMenuItemsAreBound)
{
    WindowsWorld w;
    ClasseurWindow &inbox = w.folderWindow(1);
    for (const char *item : {"FichierFermer", "EditClear", "messagedetruire"})
        EXPECT_TRUE(MenuBar1::shared().isBound(&inbox, item)) << item;
    // expandedTo leaves the size unchanged only if the window is at least 896 wide and 383 high.
    EXPECT_EQ(inbox.size(), inbox.size().expandedTo({896, 383}));
    // The close action reports success and clears the engine's slot for folder 1.
    EXPECT_TRUE(inbox._FichierFermer_Action());
    EXPECT_EQ(w.engine->fclasseurwindow[1], nullptr);
}

TEST(FolderWindow, RowsAreRuledDottedAndColumnsSolid)
{
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail("20120305-100000-1000", "Un"));
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "Deux"));
    ClasseurWindow &inbox = w.folderWindow(1);
    inbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    // Finds the list by object name, so the picture comes from the widget the window actually
    // holds.
    QTreeWidget *list = inbox.findChild<QTreeWidget *>("ListBox1");
    ASSERT_NE(list, nullptr);
    const QImage picture = list->viewport()->grab().toImage();
    // The date cell of row 0: the row's rectangle limited to column 2's span in the viewport.
    const QRect date = list->visualItemRect(row(inbox, 0)).intersected(
        QRect(list->header()->sectionViewportPosition(2), 0, list->columnWidth(2), picture.height()));
    // At least 10 pixels wide, enough for the dotted count below to mean something.
    ASSERT_GT(date.width(), 10);
    // The corner of the cell, where both lines meet, gives the lines' colour.
    const QColor line = picture.pixelColor(date.bottomRight());
    // The pixel just inside the cell is background; it must differ from the line colour, or the
    // counts below would prove nothing.
    ASSERT_NE(line, picture.pixelColor(date.topLeft() + QPoint(1, 1))) << "lines stand out from the background";

    // Counts pixels along the row's bottom edge that have the line colour.
    int dotted = 0;
    for (int x = date.left() + 1; x < date.right(); ++x)
        dotted += picture.pixelColor(x, date.bottom()) == line;
    // Between one fifth and four fifths of the width: a line is drawn, but with gaps.
    EXPECT_GT(dotted, date.width() / 5) << "a line under the row";
    EXPECT_LT(dotted, date.width() * 4 / 5) << "dotted, not solid";
    // Every pixel of the cell's right edge has the line colour: the column line is solid.
    for (int y = date.top(); y < date.bottom(); ++y)
        EXPECT_EQ(picture.pixelColor(date.right(), y), line) << "solid between columns, y " << y;
}

TEST(FolderWindow, EachNewWindowOpensBelowAndRightOfTheLastOne)
{
    WindowsWorld w;
    ClasseurWindow &inbox = w.folderWindow(1);
    ClasseurWindow &outbox = w.folderWindow(2);
    ClasseurWindow &sent = w.folderWindow(3);
    // The engine sets the top edge of the first window at 140.
    EXPECT_EQ(inbox.y(), 140) << "the first window's top edge is the engine's";
    // Each new window sits 22 pixels right of and 22 pixels below the previous open one.
    EXPECT_EQ(outbox.pos(), inbox.pos() + QPoint(22, 22));
    EXPECT_EQ(sent.pos(), outbox.pos() + QPoint(22, 22));
    // A closed window no longer counts.
    sent.close();
    // With sent closed, outbox is the last open window, so the trash cascades from it.
    ClasseurWindow &trash = w.folderWindow(4);
    EXPECT_EQ(trash.pos(), outbox.pos() + QPoint(22, 22));
}

namespace {

// Three received ids stored in each case's folder, in this order.
const QStringList kThree = {"20120305-100000-1000", "20120305-100000-1001", "20120305-100000-1002"};

using Folder = const QPointer<ClasseurWindow> &;

// One way of working the folder window, the folder it is worked in, and what the user then gets.
struct FolderControlCase
{
    // Also the key the coverage check matches against the window's controls.
    const char *name; // the control or menu item worked
    int folder;
    // Works the control on the freshly opened window.
    std::function<void(ClasseurWindow &)> act;
    // Gets the world and a guarded pointer to the window, so a check can see that the window was
    // destroyed.
    std::function<void(WindowsWorld &, Folder)> check;
};

// Titles of the readers still alive; readers already destroyed are skipped.
QStringList readerTitles(const WindowsWorld &world)
{
    QStringList titles;
    for (const QPointer<MessageWindow> &reader : world.windows.readers)
        if (reader)
            titles << reader->windowTitle();
    return titles;
}

} // namespace

// Every way into the folder window's list and every menu item it binds, worked through the window.
TEST(FolderWindow, EveryControlActsThroughTheWindow)
{
    // Each case runs in its own world with kThree stored in its folder, so no case sees another's
    // results.
    const FolderControlCase cases[] = {
        {"ListBox1", 1, [](ClasseurWindow &f) { zeltest::doubleClickRow(*f.ListBox1(), 1); },
         [](WindowsWorld &world, Folder) { EXPECT_EQ(readerTitles(world), QStringList{kThree[1]}); }},
        {"ListBox1", 1,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {2, 0});
             QTest::keyClick(f.ListBox1(), Qt::Key_Return);
         },
         [](WindowsWorld &world, Folder) {
             EXPECT_EQ(readerTitles(world), QStringList({kThree[0], kThree[2]}));
         }},
        {"ListBox1", 1,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {1});
             QTest::keyClick(f.ListBox1(), Qt::Key_Enter);
         },
         [](WindowsWorld &world, Folder) { EXPECT_EQ(readerTitles(world), QStringList{kThree[1]}); }},
        {"FichierFermer", 1, [](ClasseurWindow &f) { zeltest::chooseMenuItem(f, "FichierFermer"); },
         [](WindowsWorld &world, Folder f) {
             EXPECT_TRUE(f.isNull());
             EXPECT_EQ(world.engine->fclasseurwindow[1], nullptr);
             EXPECT_EQ(world.indexed("select count(*) from messages where classeur='Entree'"), "3");
         }},
        {"EditClear", 1,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {0, 2});
             zeltest::chooseMenuItem(f, "EditClear");
         },
         [](WindowsWorld &world, Folder f) {
             // The ids of rows 0 and 2 moved to the trash and left only the middle one.
             EXPECT_EQ(ids(*f), QStringList{kThree[1]});
             // Rows are ordered by id, so the expected text lists kThree in order with each one's
             // folder.
             EXPECT_EQ(world.indexed("select dossier||'|'||classeur from messages order by dossier"),
                       kThree[0] + "|Corbeille\n" + kThree[1] + "|Entree\n" + kThree[2] + "|Corbeille");
             EXPECT_TRUE(QFileInfo(world.directory(4, kThree[2])).isDir());
         }},
        {"messagedetruire", 1,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {1});
             zeltest::chooseMenuItem(f, "messagedetruire");
         },
         [](WindowsWorld &world, Folder f) {
             EXPECT_EQ(ids(*f), QStringList({kThree[0], kThree[2]}));
             EXPECT_EQ(world.indexed("select classeur from messages where dossier='" + kThree[1] + "'"), "Corbeille");
         }},
        // In the trash, both remove the message from the store.
        {"messagedetruire", 4,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {0});
             zeltest::chooseMenuItem(f, "messagedetruire");
         },
         [](WindowsWorld &world, Folder f) {
             EXPECT_EQ(ids(*f), QStringList({kThree[1], kThree[2]}));
             // The trash's first row is gone from the index, leaving only the other two ids.
             EXPECT_EQ(world.indexed("select group_concat(dossier) from messages"), kThree[1] + "," + kThree[2]);
             EXPECT_FALSE(QFileInfo::exists(world.directory(4, kThree[0])));
         }},
        {"EditClear", 4,
         [](ClasseurWindow &f) {
             zeltest::selectRows(*f.ListBox1(), {2});
             zeltest::chooseMenuItem(f, "EditClear");
         },
         [](WindowsWorld &world, Folder f) {
             EXPECT_EQ(ids(*f), QStringList({kThree[0], kThree[1]}));
             EXPECT_EQ(world.indexed("select count(*) from messages"), "2");
             EXPECT_FALSE(QFileInfo::exists(world.directory(4, kThree[2])));
         }},
    };
    for (const FolderControlCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in folder " + std::to_string(c.folder));
        WindowsWorld world;
        for (const QString &id : kThree)
            world.storeAndIndex(c.folder, receivedMail(id, "Sujet"));
        ClasseurWindow &f = world.folderWindow(c.folder);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // Checks that the list exists under its object name before the case acts on it.
        ASSERT_NE(f.findChild<QTreeWidget *>("ListBox1"), nullptr);
        // Taken before act, so a close that destroys the window leaves this pointer null.
        const QPointer<ClasseurWindow> window(&f);
        c.act(f);
        // Runs pending deferred deletes, so windows closed by act are destroyed before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c.check(world, window);
    }

    // A fresh world just to list the window's controls; each one must have at least one case named
    // after it.
    WindowsWorld world;
    QStringList covered;
    for (const FolderControlCase &c : cases)
        covered << c.name;
    for (const QString &name : zeltest::controlsToCover(world.folderWindow(1)))
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " has no row";
}

// Saves a picture of an inbox with a read message with two attachments and two unread ones, one of
// them typed by its header.
TEST(FolderWindow, Screenshot)
{
    WindowsWorld w;
    StoredMessage read = receivedMail("20120305-093012-1000", "Compte rendu d'échographie");
    read.status = 1;
    read.attachments = {"echo.pdf", "images.zip"};
    w.storeAndIndex(1, read);
    w.storeAndIndex(1, receivedMail("20120305-100000-1001", "Résultats biologiques de M. Durand",
                                    {"X-ZELVARON: 1"}));
    w.storeAndIndex(1, receivedMail("20120305-101500-1002", "Rendez-vous du 12 mars"));
    ClasseurWindow &inbox = w.folderWindow(1);
    inbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    saveArtifact(inbox, "folder-window.png");
}
