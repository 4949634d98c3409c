#pragma once

#include <QDateTime>

// The local date and time, behind an interface so that years, message ids and export names can be tested
// at any chosen moment.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
