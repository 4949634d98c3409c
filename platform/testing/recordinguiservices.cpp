/*
 * Each override appends a Call of its kind and identifying text to m_calls, then answers from the
 * queues and flags the test filled. texts() and count() read that record back. The three choosers
 * share nextPath(), so one queue of paths serves them in call order.
 */
#include "platform/testing/recordinguiservices.h"

void RecordingUiServices::beep()
{
    m_calls.append({Kind::Beep, {}});
}

void RecordingUiServices::messageBox(const QString &text)
{
    m_calls.append({Kind::MessageBox, text});
    if (boxesShownOn)
        boxesShownOn->messageBox(text);
}

bool RecordingUiServices::question(const Question &question)
{
    m_calls.append({Kind::Question, question.message});
    questions.append(question);
    // While the queue is empty every question answers true; otherwise queued answers are used up
    // front first, so false then true answers the first question No and the second Yes.
    return questionAnswers.isEmpty() ? true : questionAnswers.takeFirst();
}

bool RecordingUiServices::openUrl(const QUrl &url)
{
    m_calls.append({Kind::OpenUrl, url.toString()});
    return openUrlSucceeds;
}

QString RecordingUiServices::chooseFile(const QString &prompt, const FileType &type)
{
    m_calls.append({Kind::ChooseFile, prompt});
    fileTypes.append(type);
    return nextPath();
}

QString RecordingUiServices::chooseFolder(const QString &prompt)
{
    m_calls.append({Kind::ChooseFolder, prompt});
    return nextPath();
}

QString RecordingUiServices::chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName)
{
    Q_UNUSED(title);
    m_calls.append({Kind::ChooseSaveFile, prompt});
    proposedNames.append(proposedName);
    return nextPath();
}

QStringList RecordingUiServices::texts(Kind kind) const
{
    QStringList out;
    for (const Call &call : m_calls) {
        if (call.kind == kind)
            out.append(call.text);
    }
    return out;
}

int RecordingUiServices::count(Kind kind) const
{
    return static_cast<int>(texts(kind).size());
}

QString RecordingUiServices::nextPath()
{
    // An empty string is what a chooser returns as cancelled.
    return chosenPaths.isEmpty() ? QString() : chosenPaths.takeFirst();
}
