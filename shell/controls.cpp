#include "shell/controls.h"

#include "shell/edit_field_select_all.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

Controls::Controls(QWidget *parent)
    : m_parent(parent)
{
}

QLabel *Controls::label(const QString &text, Qt::Alignment alignment) const
{
    auto control = new QLabel(text, m_parent);
    control->setTextFormat(Qt::PlainText);
    control->setAlignment(alignment);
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
    if (pixels <= 0)
        return;
    QFont font = control->font();
    font.setPixelSize(pixels);
    control->setFont(font);
}
