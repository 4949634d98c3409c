/*
 * Paints eight spokes around the widget's centre, each with its own transparency. A basic timer
 * advances the darkest spoke every 100 ms, only while the widget is shown.
 */
#include "app/busy_wheel.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kSpokes = 8;
constexpr int kStepMs = 100;
} // namespace

BusyWheel::BusyWheel(QWidget *parent)
    : QWidget(parent)
{
    // Clicks pass through to whatever lies beneath the wheel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(side / 8.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke of the current step is the darkest; the others fade behind it.
        QColor colour = pen.color();
        // With m_step 3, spoke 3 gets alpha 1.0, spoke 4 gets 1-1/8 = 0.875, and spoke 2 gets
        // 1-7/8 = 0.125.
        colour.setAlphaF(1.0 - ((i + kSpokes - m_step) % kSpokes) / qreal(kSpokes));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.rotate(360.0 / kSpokes);
    }
}

void BusyWheel::timerEvent(QTimerEvent *event)
{
    // Timers this class did not start go to the base class.
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % kSpokes;
    update();
}

void BusyWheel::showEvent(QShowEvent *event)
{
    m_timer.start(kStepMs, this);
    QWidget::showEvent(event);
}

void BusyWheel::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
