// What a benchmark's child process reports of itself: the longest time its event loop went without a turn and its
// processor time (its peak memory: resident_memory.h).
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <sys/resource.h>

namespace bench {

// The processor time of this process so far.
inline double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Between start() and stop(), a repeating timer finds the longest time the event loop went without a turn. With an
// interval of 0 the timer fires on every turn, so that the loop never sleeps: its pauses are the work it did.
class LoopPauseWatch
{
public:
    explicit LoopPauseWatch(int intervalMs)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(intervalMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { turn(); });
    }

    void start()
    {
        m_clock.start();
        m_startMonotonicMs = m_clock.msecsSinceReference();
        m_lastTurnNs = 0;
        m_tick.start();
    }

    // The time since start(), in milliseconds.
    double stop()
    {
        turn();
        m_tick.stop();
        return m_clock.nsecsElapsed() / 1e6;
    }

    bool running() const { return m_tick.isActive(); }
    // How long the loop has gone without a turn so far: read at the end of a handler, the pause it ends.
    double sinceLastTurnMs() const { return (m_clock.nsecsElapsed() - m_lastTurnNs) / 1e6; }
    double longestPauseMs() const { return m_longestPauseMs; }
    // When the longest pause ended, in milliseconds since start() and on the system's monotonic clock (the clock of
    // `perf record -k CLOCK_MONOTONIC`, so that the samples of that pause can be picked out).
    double longestPauseEndMs() const { return m_longestEndNs / 1e6; }
    double longestPauseEndMonotonicMs() const { return m_startMonotonicMs + m_longestEndNs / 1e6; }

    // On a shared machine an idle loop has its pauses too: the longest over ms with nothing to do. What was found
    // before is kept.
    double idlePauseMs(double ms)
    {
        const double found = std::exchange(m_longestPauseMs, 0);
        start();
        QEventLoop idle;
        QTimer::singleShot(static_cast<int>(ms) + 1, &idle, &QEventLoop::quit);
        idle.exec();
        stop();
        return std::exchange(m_longestPauseMs, found);
    }

private:
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if ((now - m_lastTurnNs) / 1e6 > m_longestPauseMs) {
            m_longestPauseMs = (now - m_lastTurnNs) / 1e6;
            m_longestEndNs = now;
        }
        m_lastTurnNs = now;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastTurnNs = 0;
    double m_longestPauseMs = 0;
    qint64 m_longestEndNs = 0;
    qint64 m_startMonotonicMs = 0;
};

} // namespace bench
