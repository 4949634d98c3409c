/*
 * Tests how gestionmail keeps its open windows, which are made by the fake window factory of
 * EngineWorld. Folder windows go in fclasseurwindow by folder number. Reading windows and
 * composers each take the lowest free slot from 1 to 99 in fmessagewindow and fmessageWRwindow,
 * and a full table beeps. Asking again for a window that is already open brings it to the front
 * without a second init. Closing a window empties its slot, and thereisatleastawindow is true
 * while any kind remains open.
 */
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using Kind = RecordingUiServices::Kind;
using qtest::qpath;

// An engine with its four folder directories and fake windows.
class WindowRegistry : public ::testing::Test
{
protected:
    // The fixed clock, 3 February 2012 at 09:05:07, is what the composer message ids below spell.
    WindowRegistry() : world(QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))), engine(world.services())
    {
        // Gives the fake window factory the engine under test before any window is opened.
        world.windows.engine = &engine;
        for (int folder = 1; folder <= userfolder::kFolderCount; ++folder) {
            const QString path = qpath(dir.path()) + "/" + userfolder::folderName(folder);
            QDir().mkpath(path);
            engine.fclasseurs[folder] = path;
        }
        // The folder count is set along with the folder paths.
        engine.fnbclasseurs = userfolder::kFolderCount;
    }

    QStringList outboxEntries() const
    {
        return QDir(engine.fclasseurs[userfolder::kOutbox]).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // openNewMessageWindowWR returns false even when it makes a composer, so the test reads the
    // slot it writes back, which is -1 when none was taken.
    int newComposer()
    {
        int slot = 0;
        EXPECT_FALSE(engine.openNewMessageWindowWR(userfolder::kOutbox, "", slot));
        return slot;
    }
    // These helpers index the fakes in the order they were made, which need not be their slot
    // numbers.
    FakeFolderWindow &folderWindow(int made) { return *world.windows.folderWindows.at(made); }
    FakeReadingWindow &readingWindow(int made) { return *world.windows.readingWindows.at(made); }
    FakeComposer &composer(int made) { return *world.windows.composers.at(made); }

    zeltest::TempDir dir;
    EngineWorld world;
    gestionmail engine;
};

// A second request for the same folder returns false, calls no second init and counts a second
// show.
TEST_F(WindowRegistry, AFolderWindowOpensOnceAndComesToTheFrontWhenAskedAgain)
{
    EXPECT_TRUE(engine.ShowClasseurWindow(1));
    EXPECT_FALSE(engine.ShowClasseurWindow(1));
    ASSERT_EQ(world.windows.folderWindows.size(), 1u);
    FakeFolderWindow &inbox = folderWindow(0);
    EXPECT_EQ(engine.fclasseurwindow[1], &inbox);
    EXPECT_EQ(inbox.inits, 1);
    EXPECT_EQ(inbox.engine, &engine);
    EXPECT_EQ(inbox.shows, 2);
    // The first window of the client goes below the main window; the next keeps its own place.
    EXPECT_EQ(inbox.top, 140);
    EXPECT_TRUE(engine.ShowClasseurWindow(3));
    EXPECT_EQ(folderWindow(1).top, std::nullopt);
}

TEST_F(WindowRegistry, FolderWindowModesFollowTheFolder)
{
    // Folder 1 gives mode 0, folders 2 and 3 mode 1, folder 4 mode 2, and folder 30 mode 0, so
    // numbers up to 30 are accepted.
    const std::pair<int, int> modes[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {30, 0}};
    for (const auto &[folder, mode] : modes) {
        ASSERT_TRUE(engine.ShowClasseurWindow(folder)) << folder;
        EXPECT_EQ(world.windows.folderWindows.back()->fnumclasseur, folder);
        EXPECT_EQ(world.windows.folderWindows.back()->mode, mode) << folder;
    }
}

TEST_F(WindowRegistry, FolderNumbersOutsideTheTableOpenNothing)
{
    // 0, negative numbers and 31 open nothing, and KillClasseurWindow takes them without effect.
    for (int folder : {0, -1, 31})
        EXPECT_FALSE(engine.ShowClasseurWindow(folder)) << folder;
    EXPECT_TRUE(world.windows.folderWindows.empty());
    engine.KillClasseurWindow(31);
    engine.KillClasseurWindow(-1);
}

TEST_F(WindowRegistry, AClosedFolderWindowIsForgottenAndOpensAnewAtTheTop)
{
    engine.ShowClasseurWindow(2);
    // The fake's Close empties the engine's slot for folder 2.
    folderWindow(0).Close();
    EXPECT_EQ(engine.fclasseurwindow[2], nullptr);
    EXPECT_FALSE(engine.thereisatleastawindow());
    EXPECT_TRUE(engine.ShowClasseurWindow(2));
    ASSERT_EQ(world.windows.folderWindows.size(), 2u);
    // With no window left open, the new window is again placed at top 140, and the closed one is
    // not shown again.
    EXPECT_EQ(folderWindow(1).top, 140);
    EXPECT_EQ(folderWindow(0).shows, 1);
}

TEST_F(WindowRegistry, AMessageAlreadyShownComesToTheFrontWithoutReloading)
{
    // The message id fills slot 1; the second call for the same id returns false and only shows
    // the window again.
    engine.openmessagewindow(1, "20120203-090507-1000");
    EXPECT_FALSE(engine.openmessagewindow(1, "20120203-090507-1000"));
    ASSERT_EQ(world.windows.readingWindows.size(), 1u);
    FakeReadingWindow &window = readingWindow(0);
    EXPECT_EQ(window.inits, 1);
    EXPECT_EQ(window.shows, 2);
    EXPECT_EQ(window.fcurrentwindownum, 1);
    EXPECT_EQ(window.fclasseurnum, 1);
    EXPECT_EQ(window.top, std::nullopt);
    EXPECT_EQ(engine.GetMessageWindowForID("20120203-090507-1000"), 1);
    EXPECT_EQ(engine.GetMessageWindowForID("20120203-090507-1001"), -1);
}

// After slot 1 is freed, the fourth window made takes slot 1 rather than slot 4, and the others
// keep their slots.
TEST_F(WindowRegistry, AFreedReadingSlotIsTakenFirst)
{
    for (const char *id : {"a-1", "a-2", "a-3"})
        engine.openmessagewindow(1, id);
    readingWindow(0).Close();
    EXPECT_EQ(engine.fmessagewindow[1], nullptr);
    EXPECT_EQ(engine.GetMessageWindowForID("a-1"), -1);
    engine.openmessagewindow(3, "a-4");
    EXPECT_EQ(readingWindow(3).fcurrentwindownum, 1);
    EXPECT_EQ(engine.GetMessageWindowForID("a-4"), 1);
    EXPECT_EQ(engine.GetMessageWindowForID("a-3"), 3);
}

// All 99 slots fill, so GetNewMessageWindowNum gives -1; the hundredth message beeps once and
// opens nothing, while an already open message still comes to the front. Closing the window of
// "m-50" frees slot 50.
TEST_F(WindowRegistry, NinetyNineReadingWindowsAtMostThenABeep)
{
    for (int n = 1; n <= 99; ++n)
        engine.openmessagewindow(1, QString("m-%1").arg(n));
    EXPECT_EQ(engine.GetNewMessageWindowNum(), -1);
    EXPECT_EQ(engine.GetMessageWindowForID("m-99"), 99);
    engine.openmessagewindow(1, "m-100");
    EXPECT_EQ(world.windows.readingWindows.size(), 99u);
    EXPECT_EQ(engine.GetMessageWindowForID("m-100"), -1);
    EXPECT_EQ(world.ui.count(Kind::Beep), 1);
    // An open one still comes to the front.
    engine.openmessagewindow(1, "m-50");
    EXPECT_EQ(readingWindow(49).shows, 2);
    readingWindow(49).Close();
    EXPECT_EQ(engine.GetNewMessageWindowNum(), 50);
}

// Each composer gets a new outbox directory whose id is the clock time with a suffix from 10000,
// so two in the same second get 10000 and 10001. Its database is connected to infos2.rdb inside
// that directory, and only the first composer gets top 140.
TEST_F(WindowRegistry, ANewComposerWorksOnANewOutboxMessage)
{
    EXPECT_EQ(newComposer(), 1);
    EXPECT_EQ(newComposer(), 2);
    ASSERT_EQ(world.windows.composers.size(), 2u);
    FakeComposer &first = composer(0);
    FakeComposer &second = composer(1);
    // Two messages started within one second still get ids of their own.
    EXPECT_EQ(first.fmessid, "20120203-090507-10000");
    EXPECT_EQ(second.fmessid, "20120203-090507-10001");
    EXPECT_EQ(outboxEntries(), QStringList({first.fmessid, second.fmessid}));
    EXPECT_EQ(first.fclasseurnum, 2);
    EXPECT_EQ(first.fcurrentwindownum, 1);
    ASSERT_TRUE(first.fdb && first.fdb->isConnected());
    EXPECT_EQ(first.fdb->databaseFile(), engine.fclasseurs[2] + "/" + first.fmessid + "/infos2.rdb");
    EXPECT_EQ(first.shows, 1);
    EXPECT_EQ(first.top, 140);
    EXPECT_EQ(second.top, std::nullopt);
    EXPECT_EQ(engine.GetMessageWRWindowForID(second.fmessid), 2);
}

TEST_F(WindowRegistry, AComposerOpenedBesideAFolderWindowKeepsItsPlace)
{
    engine.ShowClasseurWindow(1);
    newComposer();
    EXPECT_EQ(composer(0).top, std::nullopt);
}

// Passing the id of a composer that is open shows it again, writes -1 to slot, and makes neither a
// composer nor an outbox directory.
TEST_F(WindowRegistry, AskingForAnOpenComposerBringsItToTheFront)
{
    newComposer();
    int slot = 0;
    engine.openNewMessageWindowWR(2, composer(0).fmessid, slot);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(composer(0).shows, 2);
    EXPECT_EQ(world.windows.composers.size(), 1u);
    EXPECT_EQ(outboxEntries().size(), 1);
}

// Slots 1 to 98 are filled with one composer that lives on the stack, so the next request takes 99
// and the one after is refused with a beep. The refused request leaves no outbox directory behind,
// and once slot 7 is freed the next composer takes it.
TEST_F(WindowRegistry, NinetyNineComposersAtMostAndNoDraftForARefusedOne)
{
    // Slots 1 to 98 taken by composers of earlier messages.
    FakeComposer earlier(&engine);
    earlier.fmessid = "20120203-090000-10000";
    std::fill(engine.fmessageWRwindow.begin() + 1, engine.fmessageWRwindow.begin() + 99, &earlier);
    EXPECT_EQ(newComposer(), 99);
    EXPECT_EQ(newComposer(), -1);
    EXPECT_EQ(world.windows.composers.size(), 1u);
    EXPECT_EQ(outboxEntries().size(), 1);
    EXPECT_EQ(world.ui.count(Kind::Beep), 1);
    engine.KillMessageWRWindow(7);
    EXPECT_EQ(engine.GetNewMessageWRWindowNum(), 7);
    EXPECT_EQ(newComposer(), 7);
}

// When the composer's init fails, it is closed once, never shown, and its slot is emptied.
TEST_F(WindowRegistry, AComposerThatCannotBePreparedIsClosedAndHoldsNoSlot)
{
    world.windows.composerInitResult = false;
    EXPECT_EQ(newComposer(), -1);
    EXPECT_EQ(composer(0).shows, 0);
    EXPECT_EQ(composer(0).closes, 1);
    EXPECT_EQ(engine.fmessageWRwindow[1], nullptr);
    EXPECT_FALSE(engine.thereisatleastawindow());
}

TEST_F(WindowRegistry, AnOutboxThatTakesNoDirectoryOpensNoComposer)
{
    // The outbox path points to a directory that does not exist; the engine does not create it,
    // opens no composer, and shows one message box.
    engine.fclasseurs[2] = qpath(dir.path()) + "/gone";
    EXPECT_EQ(newComposer(), -1);
    EXPECT_TRUE(world.windows.composers.empty());
    EXPECT_EQ(world.ui.texts(Kind::MessageBox), QStringList{"Base de données non créée !"});
}

// RefreshAllWindows refreshes each open window once, whatever its kind, and thereisatleastawindow
// turns false only when the last of the three closes.
TEST_F(WindowRegistry, EveryKindOfWindowCountsAsOpenUntilItCloses)
{
    EXPECT_FALSE(engine.thereisatleastawindow());
    engine.ShowClasseurWindow(4);
    engine.openmessagewindow(1, "x");
    newComposer();
    ASSERT_TRUE(engine.thereisatleastawindow());
    engine.RefreshAllWindows();
    EXPECT_EQ(folderWindow(0).refreshes, 1);
    EXPECT_EQ(readingWindow(0).refreshes, 1);
    EXPECT_EQ(composer(0).refreshes, 1);

    folderWindow(0).Close();
    EXPECT_TRUE(engine.thereisatleastawindow());
    readingWindow(0).Close();
    EXPECT_TRUE(engine.thereisatleastawindow());
    composer(0).Close();
    EXPECT_FALSE(engine.thereisatleastawindow());
}

// Without a window factory nothing opens, openNewMessageWindowWR writes -1, and no draft directory
// is made in the outbox path.
TEST(WindowRegistryWithoutWindows, NothingOpensAndNoDraftIsMade)
{
    zeltest::TempDir dir;
    EngineWorld world;
    EngineServices services = world.services();
    services.windows = nullptr;
    gestionmail engine(services);
    engine.fclasseurs[2] = qpath(dir.path());
    int slot = 0;
    EXPECT_FALSE(engine.ShowClasseurWindow(1));
    EXPECT_FALSE(engine.openmessagewindow(1, "x"));
    EXPECT_FALSE(engine.openNewMessageWindowWR(2, "", slot));
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(QDir(engine.fclasseurs[2]).isEmpty());
    EXPECT_FALSE(engine.thereisatleastawindow());
}

} // namespace
