/*
 * Drives the periodic mail check: the timer repeats at the set interval, and each timeout emits
 * checkDue unless the watched POP3 client is already receiving.
 */
#include "transfer/check_timer.h"

#include "transfer/pop.h"

#include <algorithm>

CheckTimer::CheckTimer(QObject *parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &CheckTimer::onTick);
}

void CheckTimer::setIntervalMinutes(qint32 minutes)
{
    setSingleShot(false);
    if (minutes <= 0) {
        stop();
        return;
    }
    const qint64 period = std::min<qint64>(qint64(minutes) * 60000, kMaxPeriodMs);
    start(static_cast<int>(period));
}

void CheckTimer::onTick()
{
    if (!m_pop || !m_pop->fReceiveInProgress)
        emit checkDue();
}
