// The end of a benchmark's collection, as the program would see it.
#pragma once

#include "event_loop_watch.h"
#include "transfer/pop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

namespace bench {

// When the collection ends, read before every event the event loop hands out: between two handlers, where one of the
// program's own (a new collection asked for) would read it. The run is over once fReceiveInProgress is false; the
// next collection can start once the session is closed too, which ends the loop.
class CollectionEnd : public QObject
{
public:
    CollectionEnd(const pop &client, QEventLoop &loop) : m_client(client), m_loop(loop) {}

    void start()
    {
        m_cpuAtStart = bench::cpuMs();
        m_clock.start();
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *) override
    {
        if (runMs < 0 && !m_client.fReceiveInProgress) {
            runMs = m_clock.nsecsElapsed() / 1e6;
            runCpuMs = bench::cpuMs() - m_cpuAtStart;
        }
        if (runMs >= 0 && closedMs < 0 && !m_client.sessionOpen()) {
            closedMs = m_clock.nsecsElapsed() / 1e6;
            closedCpuMs = bench::cpuMs() - m_cpuAtStart;
            QCoreApplication::instance()->removeEventFilter(this);
            m_loop.quit();
        }
        return false;
    }

    double runMs = -1;
    double runCpuMs = 0;
    double closedMs = -1;
    double closedCpuMs = 0;

private:
    const pop &m_client;
    QEventLoop &m_loop;
    QElapsedTimer m_clock;
    double m_cpuAtStart = 0;
};

} // namespace bench
