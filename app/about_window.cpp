/*
 * Builds the About window from fixed-position labels, then fills in the version and centres it
 * when it opens. The web-host label acts as a link: an event filter turns a mouse press on it into
 * opening the site through UiServices. Escape and Ctrl+W close the window. Closing emits closed()
 * so the owner can track whether the window is open.
 */
#include "app/about_window.h"

#include "app/product_info.h"
#include "app/web_page.h"

#include "platform/uiservices.h"
#include "shell/controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>

AboutWindow::AboutWindow(UiServices &ui)
    : m_ui(ui)
{
    setObjectName("AboutWindow");
    setWindowTitle("À propos d'Zelmora");
    // The window deletes itself once closed, so whoever holds it needs a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setFixedSize(349, 224);

    auto title = addLabel("StaticText1", {20, 14, 310, 20}, 14, "Zelmora-A pour système 10.7 et +");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    addLabel("StaticText2", {20, 33, 310, 19}, 12, "© Zelvaron. Tous droits réservés.")->setWordWrap(true);
    addLabel("StaticText6", {26, 49, 304, 20}, 10, "Conception et réalisation : l'équipe Zelmora-A");
    // Left empty here; Event_Open writes the long version into it.
    m_staticText3 = addLabel("StaticText3", {19, 81, 310, 20}, 12, QString());
    addLabel("StaticText4", {20, 107, 310, 65}, 12, "Client de messagerie intégrant la sécurisation\nZELVARON")
        ->setWordWrap(true);
    m_staticText5 = addLabel("StaticText5", {20, 184, 310, 20}, 12, ProductInfo::webHost());
    QFont underlined = m_staticText5->font();
    underlined.setUnderline(true);
    m_staticText5->setFont(underlined);
    QPalette linkPalette = m_staticText5->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(29, 0, 255));
    m_staticText5->setPalette(linkPalette);
    m_staticText5->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter watches this label for presses.
    m_staticText5->installEventFilter(this);

    // Closed from the keyboard as the program's other windows are.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);

    // Runs last, after m_staticText3 exists, because it writes into that label; centring also
    // needs the fixed size already set.
    Event_Open();
}

QLabel *AboutWindow::addLabel(const char *name, const QRect &geometry, int pixelSize, const QString &text)
{
    // Each label gets its object name, absolute geometry and pixel size here, so the constructor
    // only passes position, size and text.
    QLabel *label = Controls(this).infoLabel(text, Qt::AlignHCenter | Qt::AlignTop);
    label->setObjectName(name);
    label->setGeometry(geometry);
    setTextPixels(label, pixelSize);
    return label;
}

void AboutWindow::Event_Open()
{
    m_staticText3->setText(ProductInfo::longVersion());
    // Centred on the screen that holds the frontmost window.
    const QWidget *front = QApplication::activeWindow();
    // With no active window, the primary screen is used; with no screen at all, the window is not
    // moved.
    const QScreen *screen = front ? front->screen() : QGuiApplication::primaryScreen();
    // Subtracting rect().center() puts the window's centre, not its corner, on the screen's
    // centre: for the 349x224 box, rect().center() is (174,111), so with an available centre of
    // (960,540) the top-left goes to (786,429).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void AboutWindow::StaticText5_MouseDown()
{
    openWebPage(m_ui, ProductInfo::siteUrl());
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_staticText5 && event->type() == QEvent::MouseButtonPress) {
        StaticText5_MouseDown();
        // Returning true consumes the press, so the label never handles it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AboutWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base handling, so the owner can reset its open flag while the window
    // still exists.
    emit closed();
    QWidget::closeEvent(event);
}
