/*
 * Runs the window for choosing recipients: the contact list (ListBox1) shows the book's entries,
 * filtered live by the name and address fields, and the chosen list (ListBox2) holds the
 * recipients. Each row keeps the entry number in a hidden cell. Choosing a contact reads that
 * number back and fetches the entry again from the store, so a chosen row is built from stored
 * data, not from the text shown. Chosen rows keep kind, name, number, mode and address in cells,
 * from which chosenRecipients rebuilds ChosenRecipient values.
 */
#include "addressbook_ui/phonebook.h"

#include "addressbook/directory_import.h"
#include "addressbook/gestionphone.h"
#include "addressbook/network_address.h"
#include "addressbook_ui/wimport.h"
#include "platform/message_type.h"
#include "platform/uiservices.h"
#include "shell/selected_rows.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Cells of a contact row.
enum ContactColumn { kDisplay = 0, kModeText = 1, kContactNumber = 2 };
// Cells of a chosen row.
enum ChosenColumn { kKind = 0, kName = 1, kChosenNumber = 2, kMode = 3, kAddress = 4 };

// Any kind other than kTo and kCc, kBcc included, reads as "Bcc:".
QString kindText(int kind)
{
    switch (kind) {
    case phonebook::kTo:
        return QStringLiteral("À:");
    case phonebook::kCc:
        return QStringLiteral("Cc:");
    default:
        return QStringLiteral("Bcc:");
    }
}

QString bracketed(const QString &email)
{
    return u'<' + email + u'>';
}

} // namespace

phonebook::phonebook(gestionphone &store, UiServices &ui, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_ui(ui)
{
    // The order matters: CreateControls looks up the layout that Layout makes, ConnectControls
    // needs the controls, and Event_Open fills the contact list they show.
    Layout();
    CreateControls();
    ConnectControls();
    Event_Open();
}

phonebook::~phonebook() = default;

void phonebook::ConnectControls()
{
    connect(m_FieldNom, &QLineEdit::textChanged, this, &phonebook::FieldNom_TextChange);
    connect(m_FieldEmail, &QLineEdit::textChanged, this, &phonebook::FieldEmail_TextChange);
    connect(m_ListBox1, &QTreeWidget::itemDoubleClicked, this, &phonebook::ListBox1_DoubleClick);
    connect(m_ListBox2, &QTreeWidget::itemDoubleClicked, this, &phonebook::ListBox2_DoubleClick);
    connect(m_ToButton, &QPushButton::clicked, this, &phonebook::ToButton_Action);
    connect(m_CCButton, &QPushButton::clicked, this, &phonebook::CCButton_Action);
    connect(m_BCCbutton, &QPushButton::clicked, this, &phonebook::BCCbutton_Action);
    connect(m_addcorresp, &QPushButton::clicked, this, &phonebook::addcorresp_Action);
    connect(m_PushButton1, &QPushButton::clicked, this, &phonebook::PushButton1_Action);
    connect(m_PushButton2, &QPushButton::clicked, this, &phonebook::PushButton2_Action);
    connect(m_deldest, &QPushButton::clicked, this, &phonebook::deldest_Action);
    connect(m_delcorresp, &QPushButton::clicked, this, &phonebook::delcorresp_Action);
    connect(m_PushButton3, &QPushButton::clicked, this, &phonebook::PushButton3_Action);
}

std::optional<QList<ChosenRecipient>> phonebook::choose()
{
    // exec returns only once the window is dismissed; fok is set before accept only by OK, so
    // Annuler and the close box give nothing.
    exec();
    if (!fok)
        return std::nullopt;
    return chosenRecipients();
}

QList<ChosenRecipient> phonebook::chosenRecipients() const
{
    QList<ChosenRecipient> chosen;
    for (int row = 0; row < m_ListBox2->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_ListBox2->topLevelItem(row);
        // Only the mode number is stored in the row; the mode text is derived from it here, so the
        // two fields agree.
        const int mode = item->text(kMode).toInt();
        chosen.append({item->text(kKind), item->text(kName), messageTypeText(mode), mode,
                       item->text(kAddress)});
    }
    return chosen;
}

void phonebook::FieldNom_TextChange()
{
    livesearch();
}

void phonebook::FieldEmail_TextChange()
{
    livesearch();
}

void phonebook::ListBox1_DoubleClick()
{
    addselectedrow(kTo);
}

void phonebook::ListBox2_DoubleClick()
{
    DeleteSelectedDest();
}

void phonebook::ToButton_Action()
{
    addselectedrow(kTo);
}

void phonebook::CCButton_Action()
{
    addselectedrow(kCc);
}

void phonebook::BCCbutton_Action()
{
    addselectedrow(kBcc);
}

namespace {

// An address as typed, blanks around it dropped (pasted addresses often carry them, and no server takes them);
// empty when it cannot be one mailbox: one "@" between a name and a domain, no blank inside, a "." somewhere.
QString typedAddress(const QString &typed)
{
    const QString address = typed.trimmed();
    const qsizetype at = address.indexOf(u'@');
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1 || !address.contains(u'.')
        || address.contains(blank))
        return {};
    return address;
}

} // namespace

void phonebook::addcorresp_Action()
{
    // The typed address is checked before anything is stored; it is stored lowercased with the
    // lowercased name, and with mode 1 for a network address, 0 otherwise.
    const QString email = typedAddress(m_FieldEmail->text());
    if (email.isEmpty()) {
        m_ui.beep();
        return;
    }
    // Nothing could be stored: the typed texts stay for another try.
    if (m_store.Addentry(email.toLower(), m_FieldNom->text().toLower(), iszelvaronadd(email) ? 1 : 0) < 0) {
        m_ui.beep();
        return;
    }
    // Each emptying searches again, so the list ends showing the whole book, the new entry included.
    m_FieldEmail->clear();
    m_FieldNom->clear();
    // Focus returns to the name field, ready for the next contact.
    m_FieldNom->setFocus();
}

void phonebook::PushButton1_Action()
{
    // fok is set before accept so that choose reads it once exec returns.
    fok = true;
    accept();
}

void phonebook::PushButton2_Action()
{
    fok = false;
    reject();
}

void phonebook::deldest_Action()
{
    DeleteSelectedDest();
}

void phonebook::delcorresp_Action()
{
    DeleteSelectedCorresp();
}

void phonebook::PushButton3_Action()
{
    const QString path = m_ui.chooseFile(QString(), {QStringLiteral("Fichiers XML"), QStringLiteral(".xml")});
    if (path.isEmpty())
        return;
    QFile file(path);
    bool partlyRead = false;
    // A file that cannot be opened imports nothing; the list is still refreshed and no notice is
    // shown.
    if (file.open(QIODevice::ReadOnly)) {
        // The notice lives only for the import and goes away when this block ends.
        wimport notice(this);
        notice.show();
        // The notice is modal, so yielding draws it and keeps the application alive without letting the
        // user act in the picker meanwhile.
        partlyRead = DirectoryImport(m_store, [] { QCoreApplication::processEvents(); }).run(file).partlyRead;
    }
    m_store.fdb.commit();
    // Clearing an already empty field emits no text change, so the whole book is loaded explicitly
    // below to show the imported entries.
    m_FieldEmail->clear();
    m_FieldNom->clear();
    loadfromdatabase({});
    if (partlyRead)
        m_ui.messageBox(QStringLiteral("Une partie du fichier n'a pas pu être lue : les utilisateurs qu'elle "
                                       "contient n'ont pas été importés. Les autres l'ont été."));
}

void phonebook::Event_Open()
{
    m_ListBox1->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Type")});
    // The kind column gets no heading.
    m_ListBox2->setHeaderLabels({QString(), QStringLiteral("Nom")});
    loadfromdatabase({});
}

void phonebook::loadfromdatabase(const AddressSearch &search)
{
    // clear deletes the previous rows before the matching ones are added.
    m_ListBox1->clear();
    QList<QTreeWidgetItem *> rows;
    for (const AddressEntry &entry : m_store.entries(search)) {
        // Rows are built without a parent and added in one call, in the order the store returns
        // them.
        auto row = new QTreeWidgetItem;
        row->setText(kDisplay, entry.nom.isEmpty() ? bracketed(entry.email) : entry.nom + u' ' + bracketed(entry.email));
        row->setText(kModeText, messageTypeText(entry.typemessage));
        row->setText(kContactNumber, QString::number(entry.numero));
        rows.append(row);
    }
    m_ListBox1->addTopLevelItems(rows);
}

void phonebook::adddestrow(int numero, int kind)
{
    const QString number = QString::number(numero);
    // More than one entry comes back only for a number stored twice; each is checked on its own.
    for (const AddressEntry &entry : m_store.entriesNumbered(numero)) {
        bool chosen = false;
        // A contact is already chosen when a chosen row holds its number, whatever kind it was
        // chosen as; it is then not added again.
        for (int row = 0; row < m_ListBox2->topLevelItemCount() && !chosen; ++row)
            chosen = m_ListBox2->topLevelItem(row)->text(kChosenNumber) == number;
        if (chosen) {
            m_ui.beep();
            continue;
        }
        // Giving the list as parent appends the row at the end, so the chosen list keeps the order
        // of choice.
        auto row = new QTreeWidgetItem(m_ListBox2);
        row->setText(kKind, kindText(kind));
        row->setText(kName, entry.nom.isEmpty() ? bracketed(entry.email) : entry.nom);
        row->setText(kChosenNumber, number);
        // The mode is kept as the number text that chosenRecipients reads back.
        row->setText(kMode, QString::number(entry.typemessage));
        row->setText(kAddress, entry.email);
    }
}

void phonebook::addselectedrow(int kind)
{
    // Rows are visited top to bottom, so the contacts are added in the list's order, not the order
    // they were selected in.
    for (int row = 0; row < m_ListBox1->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_ListBox1->topLevelItem(row);
        if (item->isSelected())
            adddestrow(item->text(kContactNumber).toInt(), kind);
    }
}

void phonebook::livesearch()
{
    // Each change of either field queries the store again.
    loadfromdatabase({m_FieldNom->text(), m_FieldEmail->text()});
}

// Rows come from selectedRowsFromLast and each is removed by its index, the book entry first.
void phonebook::DeleteSelectedCorresp()
{
    // A row whose entry could not be deleted stays.
    for (const int row : selectedRowsFromLast(*m_ListBox1))
        if (m_store.deleteEntry(m_ListBox1->topLevelItem(row)->text(kContactNumber).toInt()))
            delete m_ListBox1->takeTopLevelItem(row);
}

void phonebook::DeleteSelectedDest()
{
    // Only the chosen list changes; the address book is left as it is.
    removeSelectedRows(*m_ListBox2);
}
