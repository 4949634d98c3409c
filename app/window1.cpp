/*
 * The main window as one shared instance: shared() makes and shows it on first use, existing()
 * only looks, and a QPointer forgets it once it is destroyed. Its fixed-size content holds three
 * buttons whose clicks are passed on as signals for the application, a version label, a busy wheel
 * and a wrapping status line. setStatus resizes the content to fit the text, and the fixed-size
 * layout makes the window follow. The close box never closes the window; it emits quitRequested
 * and leaves the decision to the application.
 */
#include "app/window1.h"

#include "app/busy_wheel.h"
#include "app/product_info.h"

#include "shell/controls.h"
#include "shell/menu_bar.h"
#include "shell/staggered_placement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// QPointer clears itself when the window is destroyed, so shared() then makes a fresh one and
// existing() returns null.
QPointer<Window1> g_mainWindow;

// Content geometry in pixels: with an empty status the content is 336 wide and 32 + 14 + 6 = 52
// tall.
constexpr int kContentWidth = 336;
constexpr int kStatusTop = 32;
constexpr int kStatusLineHeight = 14;
constexpr int kBottomMargin = 6;

} // namespace

Window1 *Window1::shared()
{
    if (!g_mainWindow) {
        g_mainWindow = new Window1;
        g_mainWindow->show();
    }
    return g_mainWindow;
}

Window1 *Window1::existing()
{
    return g_mainWindow;
}

Window1::Window1()
{
    setObjectName("Window1");
    setWindowTitle("Zelmora-A - version mono-utilisateur");
    // Custom hints keep only the title, close and minimise buttons, so there is no maximise on a
    // window that cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    MenuBar1::shared().attachTo(this);

    m_content = new QWidget(this);
    m_content->setObjectName("content");
    m_content->setFixedSize(kContentWidth, kStatusTop + kStatusLineHeight + kBottomMargin);
    setCentralWidget(m_content);
    layout()->setSizeConstraint(QLayout::SetFixedSize); // not resizable

    // Creation order is the tab order.
    m_bevelButton1 = addBevelButton("BevelButton1", "Relève", 1,
                                    "Pour rapatrier les messages en attente sur votre boite aux lettres electronique.");
    // Starts to the right of the busy wheel (x 11, 16 wide) and runs to the right margin: 336 - 39
    // - 6 = 291 pixels wide.
    m_status = addLabel("status", {39, kStatusTop, kContentWidth - 39 - kBottomMargin, kStatusLineHeight},
                        Qt::AlignLeft | Qt::AlignTop);
    // An error is read whole: the line wraps and the window grows down to hold it.
    m_status->setWordWrap(true);
    m_chasingArrows1 = new BusyWheel(m_content);
    m_chasingArrows1->setObjectName("ChasingArrows1");
    m_chasingArrows1->setGeometry(11, 30, 16, 16);
    m_bevelButton2 = addBevelButton("BevelButton2", "Envoi", 61,
                                    "Pour poster les messages en attente d'expédition de votre classeur de sortie.");
    m_bevelNouveau = addBevelButton("BevelNouveau", "Nouveau", 121, "Créer un nouveau message");
    m_versiontexte = addLabel("versiontexte", {192, 2, 108, 20}, Qt::AlignCenter);
    m_line1 = new QFrame(m_content);
    m_line1->setObjectName("Line1");
    m_line1->setFrameShape(QFrame::HLine);
    m_line1->setGeometry(0, 0, 300, 1);
    m_line1->setEnabled(false);

    // The handlers are the application's; they reach it as these signals.
    connect(m_bevelButton1, &QPushButton::clicked, this, &Window1::BevelButton1_Action);
    connect(m_bevelButton2, &QPushButton::clicked, this, &Window1::BevelButton2_Action);
    connect(m_bevelNouveau, &QPushButton::clicked, this, &Window1::BevelNouveau_Action);

    // The window takes the size of its finished content before staggered::place positions it.
    adjustSize();
    staggered::place(*this);
    Event_Open();
}

QPushButton *Window1::addBevelButton(const char *name, const QString &caption, int left, const QString &helpTag)
{
    // Every button is 60 by 22 in the top row; the callers' left edges 1, 61 and 121 set them side
    // by side.
    QPushButton *button = Controls(m_content).bevelButton(caption, helpTag);
    button->setObjectName(name);
    button->setGeometry(left, 2, 60, 22);
    button->setAutoDefault(false);
    setTextPixels(button, 12);
    return button;
}

QLabel *Window1::addLabel(const char *name, const QRect &geometry, Qt::Alignment alignment)
{
    QLabel *label = Controls(m_content).infoLabel(QString(), alignment);
    label->setObjectName(name);
    label->setGeometry(geometry);
    setTextPixels(label, 10);
    return label;
}

void Window1::Event_Open()
{
    // The separator is hidden at open. The label shows the long version with a suffix: a short
    // version 2.1 gives "v2.1 (intel)".
    m_line1->hide();
    m_versiontexte->setText(ProductInfo::longVersion() + " (intel)");
}

void Window1::setStatus(const QString &text)
{
    m_status->setText(text);
    // A word too long for the line is cut: the whole text stays under the pointer.
    m_status->setToolTip(plainToolTip(text));
    // Never less than one line. An empty text takes one line without asking the label; a text that
    // wraps to 42 pixels makes the content 32 + 42 + 6 = 80 tall.
    const int height = text.isEmpty() ? kStatusLineHeight
                                      : std::max(kStatusLineHeight, m_status->heightForWidth(m_status->width()));
    m_status->resize(m_status->width(), height);
    // The layout's fixed-size constraint follows this size, so the window grows or shrinks with
    // the status.
    m_content->setFixedSize(kContentWidth, kStatusTop + height + kBottomMargin);
}

void Window1::setBusy(bool on)
{
    m_chasingArrows1->setVisible(on);
}

void Window1::closeEvent(QCloseEvent *event)
{
    // Closing the main window is quitting the program.
    event->ignore();
    // Ignored so the window stays open; whether the program ends is up to whatever handles
    // quitRequested.
    emit quitRequested();
}
