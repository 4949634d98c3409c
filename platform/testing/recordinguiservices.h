#pragma once

#include "platform/uiservices.h"

#include <QList>
#include <QStringList>

// UI services for tests: every call is recorded in order, answers come from queues filled by the test
// (questions answer Yes and choosers cancel once their queue is empty).
class RecordingUiServices : public UiServices
{
public:
    enum class Kind { Beep, MessageBox, Question, OpenUrl, ChooseFile, ChooseFolder, ChooseSaveFile };
    struct Call
    {
        Kind kind;
        QString text; // the message, question, address or prompt
    };

    void beep() override;
    void messageBox(const QString &text) override;
    bool question(const Question &question) override;
    bool openUrl(const QUrl &url) override;
    QString chooseFile(const QString &prompt, const FileType &type = {}) override;
    QString chooseFolder(const QString &prompt) override;
    QString chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName) override;

    // What happened, in order, and the texts of the calls of one kind.
    const QList<Call> &calls() const { return m_calls; }
    QStringList texts(Kind kind) const;
    int count(Kind kind) const;

    // Message boxes, once recorded, are also shown there (the desktop's own, as the user sees them), when set.
    UiServices *boxesShownOn = nullptr;
    QList<bool> questionAnswers;
    QList<Question> questions; // every question asked, whole
    bool openUrlSucceeds = true; // false: as when no browser or file manager can be opened
    QStringList chosenPaths; // answers of the three choosers, in order
    QStringList proposedNames; // what chooseSaveFile was offered
    QList<FileType> fileTypes; // what chooseFile offered

private:
    QString nextPath();

    QList<Call> m_calls;
};
