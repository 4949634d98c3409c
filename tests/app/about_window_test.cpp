/*
 * Tests drive a real About window against recording UI services. They check its fixed title, size
 * and six labels, and that only a click on the link label asks to open the site's root page. When
 * that open fails, the window shows one message box ending with the address. Closing the window,
 * by close(), Escape or Ctrl+W, emits closed and deletes it. A last test checks that the manual
 * address percent-encodes the version into its query and ends with mac=1.
 */
#include "app/about_window.h"

#include "app/product_info.h"
#include "artifacts.h"

#include "platform/testing/recordinguiservices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Kind = RecordingUiServices::Kind;

TEST(AboutWindow, SixLabelsAndTheLink)
{
    RecordingUiServices ui;
    // QPointer turns null once the window is deleted, which is how the end of the test tells a
    // destroyed window from a merely hidden one.
    QPointer<AboutWindow> about = new AboutWindow(ui);
    about->show();
    EXPECT_EQ(about->windowTitle(), "À propos d'Zelmora");
    EXPECT_EQ(about->size(), QSize(349, 224));
    EXPECT_EQ(about->findChildren<QLabel *>().size(), 6);
    auto text = [&](const char *name) { return about->findChild<QLabel *>(name)->text(); };
    EXPECT_EQ(text("StaticText1"), "Zelmora-A pour système 10.7 et +");
    EXPECT_EQ(text("StaticText3"), ProductInfo::longVersion());
    EXPECT_EQ(text("StaticText4"), "Client de messagerie intégrant la sécurisation\nZELVARON");
    EXPECT_EQ(text("StaticText5"), ProductInfo::webHost());
    // Pending events run before the grab so the saved image shows the window as laid out.
    QApplication::processEvents();
    saveArtifact(about->grab().toImage(), "about_window.png");

    // A click elsewhere does nothing; a click anywhere on the link opens the site's root page.
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ui.count(Kind::OpenUrl), 0);
    auto link = about->findChild<QLabel *>("StaticText5");
    // The click lands near the label's bottom-right corner rather than on its text, so the whole
    // label area must act as the link.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 2, link->height() - 2));
    EXPECT_EQ(ui.texts(Kind::OpenUrl), QStringList("http://" + ProductInfo::webHost() + "/"));
    EXPECT_EQ(ui.count(Kind::MessageBox), 0) << "an opened page needs no word";

    // Without a browser the click is not lost in silence: the user is given the address.
    ui.openUrlSucceeds = false;
    // With openUrlSucceeds false the recording services report failure, so exactly one box must
    // appear, ending with the same root address.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(ui.count(Kind::MessageBox), 1);
    EXPECT_TRUE(ui.texts(Kind::MessageBox).first().endsWith("http://" + ProductInfo::webHost() + "/"));

    QSignalSpy closed(about.data(), &AboutWindow::closed);
    about->close();
    EXPECT_EQ(closed.count(), 1);
    // Deletion arrives as a deferred-delete event; flushing those here lets the QPointer check see
    // it without running an event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull()) << "a closed About window goes";
}

TEST(AboutWindow, EscapeAndCtrlWCloseIt)
{
    RecordingUiServices ui;
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        QPointer<AboutWindow> about = new AboutWindow(ui);
        about->show();
        // Key clicks only reach an active window, so activation is waited for; the assert stops
        // the case if it never comes.
        QApplication::setActiveWindow(about);
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        QSignalSpy closed(about.data(), &AboutWindow::closed);
        QTest::keyClick(about, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(closed.count(), 1);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull());
    }
}

TEST(ProductInfo, ManualAddressCarriesTheVersionEncoded)
{
    const QString base = "http://" + ProductInfo::webHost() + "/page5/files/zelmora-a/doc/index.php?version=";
    struct Case
    {
        const char *version;
        const char *query;
    };
    // The second case traces the encoding: the space gives %20, ê gives its UTF-8 bytes %C3%AA,
    // and & and = give %26 and %3D, so they cannot start a new query field. An empty version gives
    // "version=" followed directly by "&mac=1".
    for (const Case &c : {Case{"1.0.0", "1.0.0"}, Case{"2.1 bêta&x=1", "2.1%20b%C3%AAta%26x%3D1"},
                          Case{"", ""}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(ProductInfo::manualUrl(QString::fromUtf8(c.version)).toString(QUrl::FullyEncoded),
                  base + c.query + "&mac=1");
    }
    EXPECT_EQ(ProductInfo::updatePageUrl().toString(), "http://" + ProductInfo::webHost() + "/page5/zelmora-a.html");
}
