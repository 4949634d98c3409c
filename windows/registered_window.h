#pragma once

#include <QMainWindow>

// A window that the engine keeps in its registry of open windows: shown, closed, redrawn and placed at its
// request. Its Close event must hand its number back to the engine.
template <class View>
class RegisteredWindowOf : public QMainWindow, public View
{
public:
    using QMainWindow::QMainWindow;

    void Show() override
    {
        show();
        raise();
        activateWindow();
    }
    void Close() override { close(); }
    void Refresh() override { repaint(); }
    void setTop(int pixels) override { move(x(), pixels); }
};
