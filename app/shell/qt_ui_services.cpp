/*
 * Carries out the program's interface requests with Qt's own dialogs and desktop services: beeps,
 * messages, yes/no questions, file, folder and save pickers, and opening addresses. Each dialog
 * runs modally, parented to the application's active window when there is one. The message boxes
 * carry the program's name as their title.
 */
#include "app/shell/qt_ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("Zelmora-A");

// Null when no window of the application is active, and the dialogs are then top-level windows.
QWidget *frontWindow()
{
    return QApplication::activeWindow();
}

} // namespace

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::messageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, frontWindow());
    box.exec();
}

bool QtUiServices::question(const Question &question)
{
    QMessageBox box(QMessageBox::Question, kTitle, question.message, QMessageBox::NoButton, frontWindow());
    box.setInformativeText(question.explanation);
    // With no button text given, the standard Yes and No buttons are used. Either way the cancel
    // button is also the escape button, so Escape counts as refusal.
    QAbstractButton *action = question.actionButton.isEmpty()
                                  ? box.addButton(QMessageBox::Yes)
                                  : box.addButton(question.actionButton, QMessageBox::AcceptRole);
    QAbstractButton *cancel = question.cancelButton.isEmpty()
                                  ? box.addButton(QMessageBox::No)
                                  : box.addButton(question.cancelButton, QMessageBox::RejectRole);
    // cancelIsDefault makes Return pick the cancel button instead of the action.
    box.setDefaultButton(qobject_cast<QPushButton *>(question.cancelIsDefault ? cancel : action));
    box.setEscapeButton(cancel);
    box.exec();
    // True only when the action button was clicked; cancel, Escape or closing the box all give
    // false.
    return box.clickedButton() == action;
}

bool QtUiServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString QtUiServices::chooseFile(const QString &prompt, const FileType &type)
{
    // A type named "Text" with extension ".txt" gives the filter "Text (*.txt)". An empty
    // extension gives no filter, so every file is shown.
    const QString filter = type.extension.isEmpty() ? QString() : type.name + QStringLiteral(" (*") + type.extension + u')';
    return QFileDialog::getOpenFileName(frontWindow(), prompt, QString(), filter);
}

QString QtUiServices::chooseFolder(const QString &prompt)
{
    return QFileDialog::getExistingDirectory(frontWindow(), prompt);
}

QString QtUiServices::chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName)
{
    QFileDialog dialog(frontWindow(), title, QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    dialog.selectFile(proposedName);
    // A cancelled dialog, or one accepted with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
