/*
 * Serves the edit items for Qt's three text widget classes. It reads what the focused widget can
 * do into an EditState, decides per item whether the command applies, then acts. MenuBar1 calls
 * canPerform to enable items and calls perform as the last step of dispatch. perform checks
 * canPerform again, so for any other widget, any other item or a state that rules the command out,
 * it does nothing and returns false.
 */
#include "shell/standard_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// What the focused widget can do, whatever its class.
struct EditState
{
    bool editable = false;
    bool hasSelection = false;
    bool hasText = false;
    bool undoAvailable = false;
};

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Fills state and returns true for a QLineEdit, QTextEdit or QPlainTextEdit. A null focus or any
// other class gives false and leaves state untouched.
bool stateOf(QWidget *focus, EditState &state)
{
    if (auto line = qobject_cast<QLineEdit *>(focus)) {
        state = {!line->isReadOnly(), line->hasSelectedText(), !line->text().isEmpty(), line->isUndoAvailable()};
        return true;
    }
    if (auto text = qobject_cast<QTextEdit *>(focus)) {
        state = {!text->isReadOnly(), text->textCursor().hasSelection(), !text->document()->isEmpty(),
                 text->document()->isUndoAvailable()};
        return true;
    }
    if (auto plain = qobject_cast<QPlainTextEdit *>(focus)) {
        state = {!plain->isReadOnly(), plain->textCursor().hasSelection(), !plain->document()->isEmpty(),
                 plain->document()->isUndoAvailable()};
        return true;
    }
    return false;
}

} // namespace

namespace StandardEdit {

bool isEditItem(const QString &itemName)
{
    static const QStringList names = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};
    return names.contains(itemName);
}

bool canPerform(const QString &itemName, QWidget *focus)
{
    EditState s;
    if (!isEditItem(itemName) || !stateOf(focus, s))
        return false;
    if (itemName == "EditUndo")
        return s.editable && s.undoAvailable;
    if (itemName == "EditCut" || itemName == "EditClear")
        return s.editable && s.hasSelection;
    if (itemName == "EditCopy")
        return s.hasSelection;
    if (itemName == "EditPaste")
        return s.editable && clipboardHasText();
    // Select all needs only some text, so it also works in a read-only field.
    return s.hasText; // EditSelectAll
}

bool perform(const QString &itemName, QWidget *focus)
{
    if (!canPerform(itemName, focus))
        return false;
    if (itemName == "EditClear") {
        // Clearing removes the selection without touching the clipboard.
        if (auto line = qobject_cast<QLineEdit *>(focus)) {
            // With a selection, which canPerform requires here, del removes just the selected
            // text.
            line->del();
        } else if (auto text = qobject_cast<QTextEdit *>(focus)) {
            // textCursor returns a copy, but it works on the widget's own document, so the
            // selection is removed from the widget.
            text->textCursor().removeSelectedText();
        } else if (auto plain = qobject_cast<QPlainTextEdit *>(focus)) {
            plain->textCursor().removeSelectedText();
        }
        return true;
    }
    // The three text widget classes share these slot names.
    static const QHash<QString, const char *> slotNames = {
        {"EditUndo", "undo"}, {"EditCut", "cut"}, {"EditCopy", "copy"}, {"EditPaste", "paste"},
        {"EditSelectAll", "selectAll"}};
    // The slot is called by name. invokeMethod returns false if the widget has no such slot.
    return QMetaObject::invokeMethod(focus, slotNames.value(itemName));
}

} // namespace StandardEdit
