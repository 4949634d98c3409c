#pragma once

// A window that holds text the user typed and has not sent yet (a composer). Quitting asks before
// such text is lost.
class UnsentText
{
public:
    virtual ~UnsentText() = default;
    virtual bool hasUnsentText() const = 0;
};
