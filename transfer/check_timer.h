#pragma once

#include <QTimer>

#include <limits>

class pop;

// The periodic mail check. Each tick asks for a collection unless the watched POP3 client is already
// collecting.
class CheckTimer : public QTimer
{
    Q_OBJECT

public:
    // The longest period a timer can hold, about 24.8 days.
    static constexpr qint64 kMaxPeriodMs = std::numeric_limits<int>::max();

    explicit CheckTimer(QObject *parent = nullptr);

    void watch(const pop *client) { m_pop = client; }
    // Repeats every `minutes` minutes; 0 or less stops the timer. Periods beyond what a timer can hold are
    // bounded to the longest one.
    void setIntervalMinutes(qint32 minutes);

signals:
    void checkDue();

private:
    void onTick();

    const pop *m_pop = nullptr;
};
