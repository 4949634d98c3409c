#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class EditFieldSelectAll;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Makes the controls of a window as every window of the client draws them: texts shown as typed, help tags as
// tooltips. Each control is made a child of the parent given; without one, the layout that places the control
// adopts it.
class Controls
{
public:
    explicit Controls(QWidget *parent = nullptr);

    // One line of text.
    QLabel *label(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) const;
    // A line the user reads but cannot select, drawn in black on the window's background.
    QLabel *infoLabel(const QString &text, Qt::Alignment alignment) const;
    // Several lines, wrapped, from the top left corner.
    QLabel *textBlock(const QString &text) const;
    // Return and Enter belong to the window's default button, whatever button has the focus.
    QPushButton *button(const QString &caption, const QString &help = {}) const;
    // Pressing it leaves the keyboard focus where it was.
    QPushButton *bevelButton(const QString &caption, const QString &help = {}) const;
    QCheckBox *checkBox(const QString &caption, const QString &help = {}) const;
    QRadioButton *radioButton(const QString &caption, const QString &help = {}) const;
    QComboBox *popup(const QStringList &items, const QString &help = {}) const;
    QLineEdit *lineEdit(const QString &help = {}) const;
    // A line edit whose "Tout Sélectionner" selects its whole text.
    EditFieldSelectAll *field(const QString &help = {}) const;

private:
    QWidget *m_parent;
};

// A tooltip shows what looks like markup as formatting; this one shows the text as it is, for texts that come from
// outside (a server's reply, a message's subject).
QString plainToolTip(const QString &text);

// The windows give text sizes in points of a 72 dpi screen, that is in pixels; 0 keeps the control's font.
void setTextPixels(QWidget *control, int pixels);
