#include "windows/wprogress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

namespace {

// The rebuild holds the event loop, and the window is drawn only when the loop runs: it runs every so many
// messages, or sooner when they are slow to read, a cost lost in the rebuild's.
constexpr int kMessagesBetweenTurns = 32;
constexpr qint64 kMillisecondsBetweenTurns = 40;

} // namespace

wprogress::wprogress()
    : m_ProgressBar1(new QProgressBar(this))
    , m_StaticText1(new QLabel(this))
    , m_StaticText2(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("wprogress");
    setWindowTitle(QStringLiteral("Création de la base de données"));
    // Movable and modal, with no button in its title bar: it goes when the rebuild is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(370, 87);
    m_ProgressBar1->setObjectName("ProgressBar1");
    m_ProgressBar1->setGeometry(20, 24, 330, 20);
    m_ProgressBar1->setRange(0, 100);
    m_ProgressBar1->setValue(0);
    m_StaticText1->setObjectName("StaticText1");
    m_StaticText1->setGeometry(272, 47, 78, 20);
    m_StaticText2->setObjectName("StaticText2");
    m_StaticText2->setGeometry(20, 47, 240, 20);
}

void wprogress::Show()
{
    show();
    letTheLoopRun();
}

void wprogress::setFolder(const QString &text, int maximum)
{
    m_StaticText1->setText(text);
    m_ProgressBar1->setMaximum(maximum);
    letTheLoopRun();
}

void wprogress::setMessage(int position, const QString &id)
{
    m_ProgressBar1->setValue(position);
    m_StaticText2->setText(id);
    if (++m_messagesSinceTurn >= kMessagesBetweenTurns || m_sinceTurn.elapsed() >= kMillisecondsBetweenTurns)
        letTheLoopRun();
}

void wprogress::Close()
{
    m_closing = true;
    close();
}

void wprogress::closeEvent(QCloseEvent *event)
{
    // Only the rebuild closes it: the window manager's close would pull it from under the rebuild.
    if (m_closing)
        QWidget::closeEvent(event);
    else
        event->ignore();
}

void wprogress::letTheLoopRun()
{
    // Drawn only: a click or a key would reach the windows of a program still starting.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_messagesSinceTurn = 0;
    m_sinceTurn.start();
}
