/*
 * Implements the control factory and its two helpers. Each factory method creates one control
 * under the parent given at construction, sets its tooltip from the help text, and returns it,
 * owned by that parent when one was given. infoLabel and textBlock start from label and adjust it,
 * while setTextPixels and plainToolTip work on any widget or text.
 */
#include "shell/controls.h"

#include "shell/edit_field_select_all.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

Controls::Controls(QWidget *parent)
    : m_parent(parent)
{
}

QLabel *Controls::label(const QString &text, Qt::Alignment alignment) const
{
    auto control = new QLabel(text, m_parent);
    // Plain text, so a caption that contains markup is shown character for character.
    control->setTextFormat(Qt::PlainText);
    control->setAlignment(alignment);
    return control;
}

QLabel *Controls::infoLabel(const QString &text, Qt::Alignment alignment) const
{
    QLabel *control = label(text, alignment);
    control->setTextInteractionFlags(Qt::NoTextInteraction);
    control->setAutoFillBackground(true);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    control->setPalette(palette);
    return control;
}

QLabel *Controls::textBlock(const QString &text) const
{
    QLabel *control = label(text, Qt::AlignLeft | Qt::AlignTop);
    control->setWordWrap(true);
    return control;
}

QPushButton *Controls::button(const QString &caption, const QString &help) const
{
    auto control = new QPushButton(caption, m_parent);
    // Auto-default off keeps Return and Enter for the window's default button even when this
    // button has the focus.
    control->setAutoDefault(false);
    control->setToolTip(help);
    return control;
}

QPushButton *Controls::bevelButton(const QString &caption, const QString &help) const
{
    auto control = new QPushButton(caption, m_parent);
    control->setFocusPolicy(Qt::NoFocus);
    control->setToolTip(help);
    return control;
}

QCheckBox *Controls::checkBox(const QString &caption, const QString &help) const
{
    auto control = new QCheckBox(caption, m_parent);
    control->setToolTip(help);
    return control;
}

QRadioButton *Controls::radioButton(const QString &caption, const QString &help) const
{
    auto control = new QRadioButton(caption, m_parent);
    control->setToolTip(help);
    return control;
}

QComboBox *Controls::popup(const QStringList &items, const QString &help) const
{
    auto control = new QComboBox(m_parent);
    control->addItems(items);
    control->setToolTip(help);
    return control;
}

QLineEdit *Controls::lineEdit(const QString &help) const
{
    auto control = new QLineEdit(m_parent);
    control->setToolTip(help);
    return control;
}

EditFieldSelectAll *Controls::field(const QString &help) const
{
    auto control = new EditFieldSelectAll(m_parent);
    control->setToolTip(help);
    return control;
}

void setTextPixels(QWidget *control, int pixels)
{
    // Zero or a negative size leaves the control's font untouched.
    if (pixels <= 0)
        return;
    QFont font = control->font();
    font.setPixelSize(pixels);
    control->setFont(font);
}

QString plainToolTip(const QString &text)
{
    // Text that Qt would not read as rich text is returned unchanged. Otherwise it is escaped and
    // wrapped in a pre-wrap paragraph, so "<b>x</b>" shows its tags literally and its spaces and
    // line breaks are kept.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
