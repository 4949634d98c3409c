#pragma once

#include <functional>
#include <memory>

class Clock;
class KeyFolderSettings;
class RecipientPicker;
class UiServices;
class ZelvaronPlugin;
class gestionmail;

// What a composer works with, all living longer than the window.
struct ComposerServices
{
    gestionmail &engine;
    UiServices &ui;
    const Clock &clock;
    const KeyFolderSettings &keys; // the user's key name and the key folder
    const ZelvaronPlugin &plugin;
    // A new recipient picker for each use; without one, the address book cannot be opened.
    std::function<std::unique_ptr<RecipientPicker>()> newPicker;
    // Starts the send run (it does nothing while a transfer runs).
    std::function<void()> lanceremission;
};
