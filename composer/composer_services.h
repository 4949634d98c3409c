#pragma once

#include <functional>
#include <memory>

class Clock;
class QWidget;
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
    // A new recipient picker over the composer for each use.
    std::function<std::unique_ptr<RecipientPicker>(QWidget *composer)> newPicker;
    // Starts the send run (it does nothing while a transfer runs).
    std::function<void()> lanceremission;
};
