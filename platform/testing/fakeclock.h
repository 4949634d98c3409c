#pragma once

#include "platform/clock.h"

// A clock that shows the time it is given and moves only when told.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime now) : m_now(std::move(now)) {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
};
