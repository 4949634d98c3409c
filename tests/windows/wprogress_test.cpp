#include "mail_samples.h"
#include "windows_world.h"

#include "windows/wprogress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

TEST(ProgressWindow, ShowsTheFolderAndTheMessageBeingIndexed)
{
    wprogress window;
    EXPECT_EQ(window.windowTitle(), "Création de la base de données");
    EXPECT_EQ(window.size(), QSize(370, 87));
    window.Show();
    window.setFolder("2/4", 12);
    window.setMessage(5, "20120305-100000-1000");
    EXPECT_EQ(window.StaticText1()->text(), "2/4");
    EXPECT_EQ(window.ProgressBar1()->maximum(), 12);
    EXPECT_EQ(window.ProgressBar1()->value(), 5);
    EXPECT_EQ(window.StaticText2()->text(), "20120305-100000-1000");
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.Close();
    EXPECT_FALSE(window.isVisible());
}

TEST(ProgressWindow, ARebuildOfTheIndexShowsItAndClosesIt)
{
    WindowsWorld w;
    // The start-up built a new index under one.
    ASSERT_EQ(w.windows.progressWindows.size(), 1);
    w.store(1, receivedMail("20120305-100000-1000", "Un"));
    w.store(4, receivedMail("20120305-100000-1001", "Deux"));
    w.engine->reloadfromfolders();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.windows.progressWindows.size(), 2);
    EXPECT_TRUE(w.windows.progressWindows.at(1).isNull());
    EXPECT_EQ(w.indexed("select classeur, dossier from messages order by dossier"),
              "Entree|20120305-100000-1000\nCorbeille|20120305-100000-1001");
}
