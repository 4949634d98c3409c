#pragma once

#include <QString>
#include <QUrl>

// A modal question: a message, an optional explanation under it, and two buttons. Empty button texts mean
// the platform's own Yes and No; the action button is the default one unless the action loses the user's
// work, where Return must not do it.
struct Question
{
    QString message;
    QString explanation;
    QString actionButton;
    QString cancelButton;
    bool cancelIsDefault = false;
};

// A kind of file a chooser offers: its name ("Fichiers XML") and extension (".xml"). Empty offers every file.
struct FileType
{
    QString name;
    QString extension;
};

// What the client asks of the desktop: sounds, modal boxes, the browser and file choosers. The headless
// layers reach the user only through this interface; the widgets layer implements it and tests record it.
class UiServices
{
public:
    virtual ~UiServices() = default;

    virtual void beep() = 0;
    // A modal box with the text and one OK button.
    virtual void messageBox(const QString &text) = 0;
    // True when the user pressed the action (Yes) button.
    virtual bool question(const Question &question) = 0;
    // Hands the address to the system (browser, file manager...); false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
    // The chosen existing file or folder, or the empty text when the user cancelled.
    virtual QString chooseFile(const QString &prompt, const FileType &type = {}) = 0;
    virtual QString chooseFolder(const QString &prompt) = 0;
    // The file to save to, starting from a proposed name; the empty text when the user cancelled.
    virtual QString chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName) = 0;
};
