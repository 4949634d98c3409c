#include "shell/staggered_placement.h"

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace staggered {
namespace {

// The windows placed so far, latest last; closed ones drop out by themselves.
QList<QPointer<QWidget>> &placedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

QWidget *lastShown()
{
    QList<QPointer<QWidget>> &windows = placedWindows();
    windows.removeAll(nullptr);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return nullptr;
}

} // namespace

void place(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QPoint first = area.topLeft() + QPoint(kStep, kStep);
    QPoint at = first;
    if (const QWidget *previous = lastShown())
        at = previous->pos() + QPoint(kStep, kStep);
    // Where the top-left corner may go so that the window stays on the area; a window larger than the area
    // goes as far as the middle of it.
    const QSize size = window.frameGeometry().size();
    const QRect room(area.topLeft(), QPoint(std::max(area.right() - size.width(), area.center().x()),
                                            std::max(area.bottom() - size.height(), area.center().y())));
    if (!room.contains(at))
        at = first;
    window.move(at);
    placedWindows().append(&window);
}

} // namespace staggered
