#pragma once

#include <QString>

// What the engine and the transfer runs ask of the application object: its Preferences window, the main
// window's status line and busy wheel, and a collection run. The application implements it; tests record it.
class AppServices
{
public:
    virtual ~AppServices() = default;

    // Shows the Preferences window on that tab (0 is the first) and returns once it has closed.
    virtual void openprefdialog(int tab) = 0;
    virtual void statusmessage(const QString &text) = 0;
    virtual void statusball(bool visible) = 0;
    // Starts a collection unless a transfer is running.
    virtual void lancerreleve() = 0;
};
