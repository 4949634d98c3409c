// The composer's recipient and attachment lists: rows added from the address book, a reply or a file
// chooser, and the selected row removed.
#include "composer/message_window_wr.h"

#include "composer/recipient_picker.h"

#include "shell/edit_field_select_all.h"
#include "shell/selected_rows.h"
#include "engine/gestionmail.h"
#include "platform/uiservices.h"

#include <QListWidget>
#include <QTreeWidget>

namespace {

// The attachment container lists its files separated by this character: a path holding it would be read
// as two.
constexpr QChar kAttachmentSeparator = u'|';

} // namespace

void MessageWindowWR::adddest(const QString &kind, const QString &name, const QString &address, int mode)
{
    auto row = new QTreeWidgetItem(m_ListBoxDest);
    row->setText(kKind, kind);
    row->setText(kDisplay, name + u'<' + address + u'>');
    row->setText(kModeText, gestionmail::TypeMessageToStr(mode));
    row->setText(kModeNumber, QString::number(mode));
    row->setText(kAddress, address);
}

void MessageWindowWR::openphonebook()
{
    // A fresh picker each time, held in fphonebook only while choose runs; nothing is appended
    // when choose gives no result, and the subject gets the focus either way.
    fphonebook = m_services.newPicker(this);
    if (const auto chosen = fphonebook->choose()) {
        for (const ChosenRecipient &recipient : *chosen)
            adddest(recipient.kind, recipient.name, recipient.address, recipient.mode);
    }
    fphonebook.reset();
    m_SubjectField->setFocus();
}

void MessageWindowWR::delseldest()
{
    removeSelectedRows(*m_ListBoxDest);
}

void MessageWindowWR::deselpj()
{
    removeSelectedRows(*m_ListBoxpj);
}

bool MessageWindowWR::ListBoxDest_KeyDown(const QString &key)
{
    // Compared as text: only a lone tab character is exempt.
    if (key != QStringLiteral("\t"))
        openphonebook();
    return false;
}

void MessageWindowWR::ListBoxDest_DoubleClick()
{
    if (m_ListBoxDest->topLevelItemCount() > 0)
        delseldest();
    else
        openphonebook();
}

void MessageWindowWR::BevelButton2_Action()
{
    openphonebook();
}

void MessageWindowWR::BevelButtonsupdest_Action()
{
    delseldest();
}

void MessageWindowWR::BevelButton1_Action()
{
    const QString path = m_services.ui.chooseFile(QStringLiteral("Choisissez le fichier à joindre au message."));
    // An empty path is a cancelled chooser.
    if (path.isEmpty())
        return;
    // Checked here because outbox_texts joins the attachment paths with this character before
    // handing them to the plug-in.
    if (path.contains(kAttachmentSeparator)) {
        m_services.ui.messageBox(QStringLiteral("Ce fichier ne peut pas être joint au message : son chemin "
                                                "contient le caractère « | ».\n\nRenommez le fichier ou le dossier "
                                                "qui le contient, puis joignez-le à nouveau."));
        return;
    }
    m_ListBoxpj->addItem(path);
}

void MessageWindowWR::ListBoxpj_DoubleClick()
{
    deselpj();
}

void MessageWindowWR::BevelButton3_Action()
{
    deselpj();
}
