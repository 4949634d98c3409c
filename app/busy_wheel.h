#pragma once

#include <QBasicTimer>
#include <QWidget>

// A small spinning wheel that says "busy" while it is visible.
class BusyWheel : public QWidget
{
    Q_OBJECT

public:
    explicit BusyWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};
