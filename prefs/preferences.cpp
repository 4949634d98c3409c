#include "prefs/preferences.h"

#include "platform/uiservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

Preferences::Preferences(UiServices &ui, QWidget *parent)
    : QDialog(parent)
    , m_ui(ui)
{
    Layout();
    CreateControls();
}

Preferences::~Preferences() = default;

void Preferences::Layout()
{
    // A movable modal dialog of fixed size without close or zoom box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Préférences"));
    setFixedSize(584, 446);
    setSizeGripEnabled(false);
    setModal(true);
}

void Preferences::showPage(int page)
{
    for (int p = 0; p < kPageCount; ++p)
        for (QWidget *control : m_pageControls.at(p))
            control->setVisible(p == page);
}

void Preferences::initcreate(int tab)
{
    m_TabPanel1->setCurrentIndex(tab);
}

void Preferences::reject()
{
}

void Preferences::EditFieldExtension_TextChange()
{
    QString text = m_EditFieldExtension->text();
    if (!text.contains(u'.'))
        return;
    text.remove(u'.');
    m_EditFieldExtension->setText(text);
    m_ui.beep();
}

void Preferences::PopupMenu1_Change()
{
    m_EditFieldExtension->setText(m_PopupMenu1->currentText());
}
