#pragma once

#include "platform/uiservices.h"

// The desktop's own sound, message boxes, browser and file choosers, over the frontmost window.
class QtUiServices : public UiServices
{
public:
    void beep() override;
    void messageBox(const QString &text) override;
    bool question(const Question &question) override;
    bool openUrl(const QUrl &url) override;
    QString chooseFile(const QString &prompt, const FileType &type = {}) override;
    QString chooseFolder(const QString &prompt) override;
    QString chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName) override;
};
