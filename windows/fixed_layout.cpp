/*
 * Lays out placed controls from their drawn rectangles and anchors each time the content area is
 * resized. documentWindow builds the window, its central area and a layout that the area owns.
 * place and redraw record a control and lay every control out again at once, and the area's resize
 * events do the same through follow.
 */
#include "windows/fixed_layout.h"

#include "shell/controls.h"
#include "shell/menu_bar.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

namespace {

// Where a control stands along one axis once the area grew by delta.
void stretch(int &start, int &length, int delta, bool anchoredStart, bool anchoredEnd)
{
    // With both anchors the length takes the growth; with only the end anchor the control moves.
    // For example, with the area 100 wider, left 10 and width 50: right-only gives left 110; left
    // and right give width 150.
    if (anchoredStart && anchoredEnd)
        length += delta;
    else if (anchoredEnd)
        start += delta;
}

} // namespace

FixedLayout::FixedLayout(QWidget *area, QSize drawnSize)
    : QObject(area)
    , m_area(area)
    , m_drawnSize(drawnSize)
{
    area->resize(drawnSize);
    // Resize events of the area drive follow; the layout is the area's child, so it is deleted
    // with it.
    area->installEventFilter(this);
}

FixedLayout &FixedLayout::documentWindow(QMainWindow *window, const char *name, QSize drawnSize, QSize minimumArea)
{
    window->setObjectName(name);
    window->setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint);
    MenuBar1::shared().attachTo(window);
    auto content = new QWidget(window);
    window->setCentralWidget(content);
    auto layout = new FixedLayout(content, drawnSize);
    // The menu bar's height is added so that the content area, not the whole window, gets the
    // drawn and minimum sizes.
    const int barHeight = window->menuBar()->sizeHint().height();
    window->setMinimumSize(minimumArea.width(), minimumArea.height() + barHeight);
    window->resize(drawnSize.width(), drawnSize.height() + barHeight);
    return *layout;
}

void FixedLayout::place(QWidget *control, const char *name, const QRect &drawn, int edges, int textPoints)
{
    control->setParent(m_area);
    control->setObjectName(name);
    setTextPixels(control, textPoints);
    m_placed.append({control, drawn, edges});
    follow(m_area->size());
}

void FixedLayout::redraw(QWidget *control, const QRect &drawn)
{
    for (Placed &placed : m_placed)
        if (placed.control == control)
            placed.drawn = drawn;
    follow(m_area->size());
}

bool FixedLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        follow(m_area->size());
    return QObject::eventFilter(watched, event);
}

void FixedLayout::follow(const QSize &size)
{
    // Growth is measured from the drawn size, not the last size, so resizes never accumulate; a
    // smaller area gives negative deltas.
    const int dx = size.width() - m_drawnSize.width();
    const int dy = size.height() - m_drawnSize.height();
    for (const Placed &placed : m_placed) {
        int left = placed.drawn.left(), width = placed.drawn.width();
        int top = placed.drawn.top(), height = placed.drawn.height();
        stretch(left, width, dx, placed.edges & kLeft, placed.edges & kRight);
        stretch(top, height, dy, placed.edges & kTop, placed.edges & kBottom);
        placed.control->setGeometry(left, top, width, height);
    }
}
