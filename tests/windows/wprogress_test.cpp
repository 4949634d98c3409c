#include "mail_samples.h"
#include "windows_world.h"

#include "windows/wprogress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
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

namespace {

// The paint events of a window and of its controls.
struct PaintCounter : QObject
{
    QPointer<QWidget> window;
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && window && (watched == window || window->isAncestorOf(qobject_cast<QWidget *>(watched))))
            ++paints;
        return false;
    }
};

} // namespace

// A rebuild holds the event loop for as long as it reads the folders: the window gets turns of the loop on the
// way, in which it is drawn, and its close box is no way to pull it from under the rebuild.
TEST(ProgressWindow, ALongRebuildLetsTheWindowBeDrawnOnTheWay)
{
    WindowsWorld w;
    for (int n = 0; n < 400; ++n)
        w.store(1 + n % 4, receivedMail(QStringLiteral("20120305-100000-%1").arg(1000 + n), "Sujet"));

    PaintCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    int turnsWhileShown = 0;
    bool closeRefused = false;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const QPointer<QWidget> window = w.windows.progressWindows.value(1);
        if (!window || !window->isVisible())
            return;
        if (++turnsWhileShown == 1) {
            counter.window = window;
            closeRefused = !window->close() && window->isVisible();
        }
    });
    turns.start(0);
    w.restart(true);
    turns.stop();
    QCoreApplication::instance()->removeEventFilter(&counter);

    EXPECT_GT(turnsWhileShown, 3);
    EXPECT_GT(counter.paints, 3);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(w.indexed("select count(*) from messages"), "400");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.windows.progressWindows.value(1).isNull());
}
