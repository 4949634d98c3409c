/*
 * Checks the main window shared by the whole program: its fixed layout and button captions, how
 * the status line and busy wheel respond to setStatus and setBusy, which signals the buttons and
 * the close box emit, and a saved picture of it. Every test takes the one window from
 * Window1::shared(), so state set by one test carries into the next. By default the tests run in
 * the order written, so LaidOutAsTheMainWindow sees the empty status and visible busy wheel before
 * later tests change them.
 */
#include "app/window1.h"

#include "app/product_info.h"
#include "artifacts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

// Looks a control up by object name on the shared window; a miss records a non-fatal failure that
// names the control and returns null.
template <typename T>
T *control(const char *name)
{
    T *found = Window1::shared()->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST(Window1, LaidOutAsTheMainWindow)
{
    Window1 *window = Window1::shared();
    // A second call must hand back the same pointer, so the window exists only once.
    EXPECT_EQ(Window1::shared(), window) << "one main window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Zelmora-A - version mono-utilisateur");
    // 336 by 52 is the resting size; StatusLineAndBusyWheel expects the window to come back to it
    // after a long status.
    EXPECT_EQ(window->centralWidget()->size(), QSize(336, 52));
    // Equal minimum and maximum sizes pin the window to one size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->menuBar()->actions().size(), 5);
    // The first window placed staggered: one step in from the top-left corner of the screen's free area.
    EXPECT_EQ(window->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(22, 22));

    // Expected caption, geometry inside the central widget, and tooltip of one button.
    struct Button
    {
        const char *name;
        const char *caption;
        QRect geometry;
        const char *tooltip;
    };
    // The buttons sit edge to edge, 60 pixels wide each: x = 1 + 60 × i gives 1, 61 and 121.
    const Button buttons[] = {
        {"BevelButton1", "Relève", {1, 2, 60, 22},
         "Pour rapatrier les messages en attente sur votre boite aux lettres electronique."},
        {"BevelButton2", "Envoi", {61, 2, 60, 22},
         "Pour poster les messages en attente d'expédition de votre classeur de sortie."},
        {"BevelNouveau", "Nouveau", {121, 2, 60, 22}, "Créer un nouveau message"},
    };
    for (const Button &b : buttons) {
        SCOPED_TRACE(b.name);
        auto button = control<QPushButton>(b.name);
        // Captions and tooltips carry accents in UTF-8 literals, hence fromUtf8 before comparing.
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->geometry(), b.geometry);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tooltip));
        // A click on these buttons must not take the keyboard focus.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(control<QLabel>("versiontexte")->text(), ProductInfo::longVersion() + " (intel)");
    EXPECT_TRUE(control<QLabel>("status")->text().isEmpty());
    // The busy wheel starts visible, and the window keeps showing it until something calls
    // setBusy(false).
    EXPECT_TRUE(control<QWidget>("ChasingArrows1")->isVisible()) << "busy until the engine has started";
    EXPECT_FALSE(control<QWidget>("Line1")->isVisible());
}

TEST(Window1, StatusLineAndBusyWheel)
{
    Window1 *window = Window1::shared();
    auto status = control<QLabel>("status");
    window->setStatus("Envoi des messages en attente");
    EXPECT_EQ(status->text(), "Envoi des messages en attente");
    window->setBusy(false);
    EXPECT_FALSE(control<QWidget>("ChasingArrows1")->isVisible());
    window->setBusy(true);
    EXPECT_TRUE(control<QWidget>("ChasingArrows1")->isVisible());

    // A long error wraps inside the window, which grows down to show it whole, and shrinks back after it.
    const QString error = "Erreur SMTP : le serveur smtp.exemple.fr a refusé le message : 554 5.7.1 Relay access "
                          "denied ; 2 messages restent en attente dans le classeur de sortie";
    window->setStatus(error);
    // Lets the layout react to the new text before any geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(status->text(), error);
    EXPECT_EQ(status->toolTip(), error);
    // Wrapped text must stay inside the 336-pixel width and fit its height; more than two 14-pixel
    // lines proves it wrapped and grew.
    EXPECT_LE(status->geometry().right(), window->centralWidget()->width());
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    EXPECT_GT(status->height(), 2 * 14);
    EXPECT_GE(window->centralWidget()->height(), status->geometry().bottom());
    EXPECT_EQ(window->centralWidget()->width(), 336);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "still not resizable by the user";

    // A server's reply is shown as it came, on the line and under the pointer, even when it looks like markup.
    const QString reply = "Erreur POP : -ERR <b>Quota</b> d\u00e9pass\u00e9 <img src=\"x.png\"> & plus";
    window->setStatus(reply);
    // Plain text format makes tags in a server reply show literally instead of being rendered.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    // Parsing the tooltip as HTML and getting the raw reply back shows the tooltip is escaped.
    QTextDocument tip;
    tip.setHtml(status->toolTip());
    EXPECT_EQ(tip.toPlainText(), reply);

    window->setStatus("");
    EXPECT_TRUE(status->text().isEmpty());
    // An empty status returns the line to one 14-pixel row and the window to 336 by 52.
    EXPECT_EQ(status->height(), 14);
    EXPECT_EQ(window->centralWidget()->size(), QSize(336, 52));
}

TEST(Window1, ButtonsAndCloseBoxReachTheApplication)
{
    Window1 *window = Window1::shared();
    QSignalSpy releve(window, &Window1::BevelButton1_Action);
    QSignalSpy envoi(window, &Window1::BevelButton2_Action);
    QSignalSpy nouveau(window, &Window1::BevelNouveau_Action);
    QSignalSpy quit(window, &Window1::quitRequested);
    QTest::mouseClick(control<QPushButton>("BevelButton1"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("BevelNouveau"), Qt::LeftButton);
    // Two clicks must give two signals, so each click emits exactly once.
    QTest::mouseClick(control<QPushButton>("BevelNouveau"), Qt::LeftButton);
    EXPECT_EQ(releve.count(), 1);
    EXPECT_EQ(envoi.count(), 0);
    EXPECT_EQ(nouveau.count(), 2);

    // close() returns false because the close event is refused; the window only emits
    // quitRequested and stays up.
    EXPECT_FALSE(window->close()) << "the window goes only with the program";
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST(Window1, Picture)
{
    Window1 *window = Window1::shared();
    window->setStatus("Relève terminée : 3 messages reçus");
    window->setBusy(true);
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    // The grab is in device pixels, so at a ratio of 2 the width is 672.
    EXPECT_EQ(picture.width(), 336 * picture.devicePixelRatio());
    saveArtifact(picture, "window1.png");
}
