/*
 * Implements the UiServices calls with Qt. Each dialog is modal and parented to the active window,
 * if there is one, and message boxes carry the program's name as title. Message texts are shown as
 * plain text. The three file choosers all pass through chosen, which forces Qt's own dialog with
 * French file columns and returns the first selected path or an empty string.
 */
#include "shell/qt_ui_services.h"

#include "shell/french_file_columns.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("Zelmora-A");

QWidget *frontWindow()
{
    return QApplication::activeWindow();
}

// Qt's own chooser rather than the desktop's, which would speak the system's language.
QString chosen(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The proxy has the dialog as parent and is deleted with it.
    dialog.setProxyModel(new FrenchFileColumns(&dialog));
    // Cancelling, or accepting with nothing selected, yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::messageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, frontWindow());
    // The texts carry what came from outside (a server's reply, a subject, a file name): shown as they are, never
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtUiServices::question(const Question &question)
{
    // NoButton leaves the buttons to be added below: one to act and one to cancel.
    QMessageBox box(QMessageBox::Question, kTitle, question.message, QMessageBox::NoButton, frontWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(question.explanation);
    // The box's text format does not reach the explanation's own label.
    if (auto explanation = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        explanation->setTextFormat(Qt::PlainText);
    // A button without a caption of its own is the standard Yes or No.
    QAbstractButton *action = question.actionButton.isEmpty()
                                  ? box.addButton(QMessageBox::Yes)
                                  : box.addButton(question.actionButton, QMessageBox::AcceptRole);
    QAbstractButton *cancel = question.cancelButton.isEmpty()
                                  ? box.addButton(QMessageBox::No)
                                  : box.addButton(question.cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(question.cancelIsDefault ? cancel : action));
    // Escape presses the cancel button, so only a click on the action button returns true.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == action;
}

bool QtUiServices::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString QtUiServices::chooseFile(const QString &prompt, const FileType &type)
{
    QFileDialog dialog(frontWindow(), prompt);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!type.extension.isEmpty())
        dialog.setNameFilter(type.name + QStringLiteral(" (*") + type.extension + u')');
    return chosen(dialog);
}

QString QtUiServices::chooseFolder(const QString &prompt)
{
    QFileDialog dialog(frontWindow(), prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosen(dialog);
}

QString QtUiServices::chooseSaveFile(const QString &title, const QString &prompt, const QString &proposedName)
{
    // The save dialog opens in the home directory with the proposed name already in the file
    // field.
    QFileDialog dialog(frontWindow(), title, QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    dialog.selectFile(proposedName);
    return chosen(dialog);
}
