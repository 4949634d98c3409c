#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

class QMainWindow;
class QWidget;

// Controls placed at fixed coordinates in a content area, as the windows were drawn. A control anchored to
// an edge keeps its distance to that edge when the area is resized, so one anchored to two opposite edges
// stretches; a control anchored to neither of two opposite edges keeps its position along them.
class FixedLayout : public QObject
{
public:
    enum Edge {
        kLeft = 1,
        kTop = 2,
        kRight = 4,
        kBottom = 8,
        kAll = 15,
        kTopLeft = kLeft | kTop,
        kTopRight = kRight | kTop,
        kBottomLeft = kLeft | kBottom,
        kBottomRight = kRight | kBottom,
    };

    // The content area as drawn, at its drawn size.
    FixedLayout(QWidget *area, QSize drawnSize);

    // Makes the window a document window of the client (close, minimise and zoom boxes, the shared menu bar)
    // whose content area is laid out as drawn and shown at its drawn size; the area is never made smaller
    // than minimumArea.
    static FixedLayout &documentWindow(QMainWindow *window, const char *name, QSize drawnSize, QSize minimumArea);

    // Places the control on the area, named as drawn, with its text size in points of a 72 dpi screen.
    void place(QWidget *control, const char *name, const QRect &drawn, int edges, int textPoints = 0);
    // Draws a placed control again at another place or size, its anchors kept.
    void redraw(QWidget *control, const QRect &drawn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placed
    {
        QWidget *control;
        QRect drawn;
        int edges;
    };

    void follow(const QSize &size);

    QWidget *m_area;
    QSize m_drawnSize;
    QList<Placed> m_placed;
};
