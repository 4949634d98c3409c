#pragma once

#include <QString>

class Clock;
class UiServices;

// The folder that holds the key folder "Clefs" and the name of the user's key of the current year. The
// application object owns one; the engine's start-up and the Preferences window choose through it.
class KeyFolderSettings
{
public:
    // applicationFolder: the folder of the running program, which the setting "-" names.
    KeyFolderSettings(const Clock &clock, UiServices &ui, QString applicationFolder);

    QString fKeyFolderPath; // ends in "/" when derived from "-"
    QString fdefaultKey;    // empty when no key of the year is installed

    // Takes the key-folder setting ("-", or a path of the folder that holds "Clefs"), sets both properties and
    // warns when no key of the year is installed or when the keys cannot be written.
    void SetDefaultKey(const QString &setting);

private:
    const Clock &m_clock;
    UiServices &m_ui;
    QString m_applicationFolder;
};
