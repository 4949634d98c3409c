#pragma once

#include "engine/window_views.h"

class App;

// The program's own windows, made for the engine on request: folder windows and reading windows working on
// the application's engine, desktop and page setup, composers with the address book's picker, and the
// progress window of an index rebuild.
class ClientWindows : public WindowFactory
{
public:
    explicit ClientWindows(App &app);

    FolderWindowView *newFolderWindow() override;
    ReadingWindowView *newReadingWindow() override;
    ComposerView *newComposer() override;
    ProgressWindowView *newProgressWindow() override;

private:
    App &m_app;
};
