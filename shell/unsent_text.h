#pragma once

#include <QString>

// A window that holds text the user typed and has not sent yet (a composer). Quitting asks before
// such text is lost.
class UnsentText
{
public:
    virtual ~UnsentText() = default;
    // All that the user typed or added and would lose, as one text that changes whenever any of it does;
    // empty when there is nothing.
    virtual QString unsentText() const = 0;
    bool hasUnsentText() const { return !unsentText().isEmpty(); }
};
