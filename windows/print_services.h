#pragma once

class QPrinter;

// The application's single page setup and the print dialog, as printing a message needs them.
class PrintServices
{
public:
    virtual ~PrintServices() = default;

    // True once the user has confirmed a page setup during this run.
    virtual bool pageSetupDone() const = 0;
    // The page-setup dialog for the application's page setup.
    virtual void DoPageSetup() = 0;
    // The print dialog for the application's page setup: the printer to print on, or null when cancelled.
    virtual QPrinter *printDialog() = 0;
};
