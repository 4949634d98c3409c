// The registry of open windows: one folder window per folder, reading windows and composers by slot.
#include "engine/gestionmail.h"

#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "platform/uiservices.h"

#include <QDir>

#include <algorithm>

namespace {

// Where the first window of the client below the main window goes.
constexpr int kFirstWindowTop = 140;

template <typename Window>
using SlotTable = std::array<Window *, gestionmail::kWindowSlots + 1>;

template <typename Window>
int slotShowing(const SlotTable<Window> &table, const QString &id)
{
    for (int slot = 1; slot <= gestionmail::kWindowSlots; ++slot)
        if (table[slot] && table[slot]->messageId().compare(id, Qt::CaseInsensitive) == 0)
            return slot;
    return -1;
}

template <typename Window>
int firstFreeSlot(const SlotTable<Window> &table)
{
    for (int slot = 1; slot <= gestionmail::kWindowSlots; ++slot)
        if (!table[slot])
            return slot;
    return -1;
}

template <typename Iterator>
bool anyRegistered(Iterator first, Iterator last)
{
    return std::any_of(first, last, [](const RegisteredWindow *window) { return window != nullptr; });
}

// A window's own number handed back when it closes; anything else is not in the table.
template <typename Table>
void forget(Table &table, int index)
{
    if (index >= 1 && index < static_cast<int>(table.size()))
        table[index] = nullptr;
}

int folderWindowMode(int folder)
{
    switch (folder) {
    case userfolder::kOutbox:
    case userfolder::kSent:
        return FolderWindowView::kOutgoing;
    case userfolder::kTrash:
        return FolderWindowView::kTrash;
    default:
        return FolderWindowView::kIncoming;
    }
}

} // namespace

bool gestionmail::ShowClasseurWindow(int folder)
{
    if (!m_windows || folder < 1 || folder > kFolderSlots)
        return false;
    if (FolderWindowView *open = fclasseurwindow[folder]) {
        open->Show();
        return false;
    }
    // The window reads its rows through the index's connection, which sees the received rows not yet committed:
    // they are committed and named first, so that the window lists them once, each opening its message.
    if (folder == userfolder::kInbox)
        commitReceived();
    const bool othersOpen = thereisatleastawindow();
    FolderWindowView *window = m_windows->newFolderWindow();
    if (!window)
        return false;
    fclasseurwindow[folder] = window;
    if (!othersOpen)
        window->setTop(kFirstWindowTop);
    window->initcreate(folder, *this, folderWindowMode(folder));
    window->Show();
    return true;
}

void gestionmail::KillClasseurWindow(int folder)
{
    forget(fclasseurwindow, folder);
}

bool gestionmail::openmessagewindow(int folder, const QString &id)
{
    if (!m_windows)
        return false;
    if (const int open = GetMessageWindowForID(id); open != -1) {
        // Shown as it is: the message is not loaded again.
        fmessagewindow[open]->Show();
        return false;
    }
    const int slot = GetNewMessageWindowNum();
    if (slot == -1) {
        m_ui.beep();
        return false;
    }
    ReadingWindowView *window = m_windows->newReadingWindow();
    if (!window)
        return false;
    fmessagewindow[slot] = window;
    window->initcreate(folder, id, slot);
    return false;
}

int gestionmail::GetMessageWindowForID(const QString &id) const
{
    return slotShowing(fmessagewindow, id);
}

int gestionmail::GetNewMessageWindowNum() const
{
    return firstFreeSlot(fmessagewindow);
}

void gestionmail::KillMessageWindow(int slot)
{
    forget(fmessagewindow, slot);
}

bool gestionmail::openNewMessageWindowWR(int folder, const QString &id, int &slot)
{
    slot = -1;
    if (!m_windows)
        return false;
    if (const int open = GetMessageWRWindowForID(id); open != -1) {
        fmessageWRwindow[open]->Show();
        return false;
    }
    const bool othersOpen = thereisatleastawindow();
    const int free = GetNewMessageWRWindowNum();
    if (free == -1) {
        m_ui.beep();
        return false;
    }
    // Every composer works on a message of its own, made in the outbox whatever folder was asked for.
    const QString newId = createemptynewmessagefolder();
    if (newId.isEmpty())
        return false; // the user has been told
    ComposerView *composer = m_windows->newComposer();
    if (!composer)
        return false; // the outbox directory stays empty, and goes at quit like any abandoned draft
    fmessageWRwindow[free] = composer;
    auto db = opendbforwrmessage(QDir(fclasseurs[userfolder::kOutbox]).filePath(newId));
    if (!composer->InitCreate(folder, newId, free, std::move(db))) {
        // A composer that could not be prepared is never shown; it must not hold its slot either.
        composer->Close();
        KillMessageWRWindow(free);
        return false;
    }
    if (!othersOpen)
        composer->setTop(kFirstWindowTop);
    composer->Show();
    slot = free;
    return false;
}

int gestionmail::GetMessageWRWindowForID(const QString &id) const
{
    return slotShowing(fmessageWRwindow, id);
}

int gestionmail::GetNewMessageWRWindowNum() const
{
    return firstFreeSlot(fmessageWRwindow);
}

void gestionmail::KillMessageWRWindow(int slot)
{
    forget(fmessageWRwindow, slot);
}

void gestionmail::forgetWindow(const RegisteredWindow *window)
{
    const auto drop = [window](auto &table) {
        for (auto &entry : table)
            if (entry && static_cast<const RegisteredWindow *>(entry) == window)
                entry = nullptr;
    };
    drop(fclasseurwindow);
    drop(fmessagewindow);
    drop(fmessageWRwindow);
}

bool gestionmail::thereisatleastawindow() const
{
    const int folders = std::clamp(fnbclasseurs, 0, kFolderSlots);
    return anyRegistered(fclasseurwindow.begin() + 1, fclasseurwindow.begin() + 1 + folders)
           || anyRegistered(fmessagewindow.begin() + 1, fmessagewindow.end())
           || anyRegistered(fmessageWRwindow.begin() + 1, fmessageWRwindow.end());
}

void gestionmail::RefreshAllWindows()
{
    const auto refresh = [](RegisteredWindow *window) {
        if (window)
            window->Refresh();
    };
    std::for_each(fmessagewindow.begin() + 1, fmessagewindow.end(), refresh);
    std::for_each(fmessageWRwindow.begin() + 1, fmessageWRwindow.end(), refresh);
    std::for_each(fclasseurwindow.begin() + 1, fclasseurwindow.end(), refresh);
}
