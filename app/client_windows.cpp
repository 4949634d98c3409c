#include "app/client_windows.h"

#include "app/app.h"

#include "windows/classeur_window.h"
#include "windows/message_window.h"
#include "windows/wprogress.h"

ClientWindows::ClientWindows(App &app)
    : m_app(app)
{
}

FolderWindowView *ClientWindows::newFolderWindow()
{
    return new ClasseurWindow;
}

ReadingWindowView *ClientWindows::newReadingWindow()
{
    return new MessageWindow({*m_app.fgestion, m_app.ui(), m_app});
}

ComposerView *ClientWindows::newComposer()
{
    return nullptr;
}

ProgressWindowView *ClientWindows::newProgressWindow()
{
    return new wprogress;
}
