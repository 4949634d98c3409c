/*
 * Implements WindowFactory by building the program's concrete windows. Reading windows and
 * composers are handed the App's engine, UI services and the App itself. Both dereference
 * fgestion, so they may only be requested once the engine exists.
 */
#include "app/client_windows.h"

#include "app/app.h"

#include "composer/message_window_wr.h"
#include "composer/phonebook_picker.h"
#include "engine/gestionmail.h"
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
    // Sending from a composer goes through App::lanceremission, which starts nothing once quitting
    // has begun.
    return new MessageWindowWR({*m_app.fgestion, m_app.ui(), m_app.clock(), m_app.keyFolder(), m_app.plugin(),
                                [app = &m_app](QWidget *composer) -> std::unique_ptr<RecipientPicker> {
                                    // A picker is made on request for each composer, reading the
                                    // engine's phonebook at that moment.
                                    return std::make_unique<PhonebookPicker>(*app->fgestion->fgestionphonebook,
                                                                             app->ui(), composer);
                                },
                                [app = &m_app] { app->lanceremission(); }});
}

ProgressWindowView *ClientWindows::newProgressWindow()
{
    return new wprogress;
}
