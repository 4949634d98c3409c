// The window's controls: places, texts and help tags, in the order they are created.
#include "addressbook_ui/phonebook.h"

#include "shell/controls.h"
#include "windows/fixed_layout.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The size the control rectangles below are laid out in, and the smallest size the window takes.
constexpr QSize kDrawnSize(796, 288);
// Text sizes in points of a 72 dpi screen.
constexpr int kText = 12;
// The "-" buttons get a larger size than the other texts.
constexpr int kMinus = 18;

// Help texts shown as tooltips of the controls they describe.
const QString kHelpContacts = QStringLiteral(
    "Un double-click sur un correspondant l'ajoutera à la liste des destinataires. Vous pouvez aussi selectionner "
    "une ou plusieurs lignes et les ajouter aux destinataires via les 3 boutons de droite.");
const QString kHelpImport = QStringLiteral(
    "Importe un fichier XML d'export des adresses des utilisateurs, tel que le propose l'annuaire des utilisateurs "
    "du site web Zelvaron.");
const QString kHelpNom = QStringLiteral(
    "Saisissez ici le prenom et le nom du destinataire que vous souhaitez rechercher ou créer");
const QString kHelpEmail = QStringLiteral(
    "Saisissez ici l'adresse email du destinataire que vous souhaitez rechercher ou créer");

// columns counts the hidden cells too. Example: newList(3, {409, 75}) shows columns 0 and 1 at
// those widths and hides column 2, which holds the entry number.
QTreeWidget *newList(int columns, std::initializer_list<int> visibleWidths)
{
    auto list = new QTreeWidget;
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    // Several rows can be selected, which addselectedrow and both delete actions work through.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting stays off, so the contact list keeps the store's order and the chosen list the order
    // of choice.
    list->setSortingEnabled(false);
    // Clicking a heading does nothing, as no column can be sorted.
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    // The columns fill the list as drawn; what a column cannot show is cut, not scrolled to.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int column = 0;
    for (const int width : visibleWidths)
        list->setColumnWidth(column++, width);
    // The other columns carry what the window reads back, not what the user sees.
    for (; column < columns; ++column)
        list->setColumnHidden(column, true);
    return list;
}

} // namespace

void phonebook::Layout()
{
    setObjectName("phonebook");
    setWindowTitle(QStringLiteral("Choix des correspondants"));
    // The window gets a title, system menu, close and minimize buttons, but no maximize button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setModal(true);
    // CreateControls finds this layout with findChild, so Layout must run before it.
    new FixedLayout(this, kDrawnSize);
    setMinimumSize(kDrawnSize);
}

void phonebook::CreateControls()
{
    auto layout = findChild<FixedLayout *>();
    const Controls make;
    // The frame first, so that the fields drawn on it stay in front.
    m_GroupBox1 = new QGroupBox(QStringLiteral(" "));
    // Each rectangle is given in kDrawnSize coordinates, together with the edges its control
    // follows and its text size.
    layout->place(m_GroupBox1, "GroupBox1", {20, 190, 440, 90}, FixedLayout::kBottomLeft, kText);

    m_ListBox1 = newList(3, {409, 75});
    m_ListBox1->setToolTip(kHelpContacts);
    // The contact list is the only control placed with kAll.
    layout->place(m_ListBox1, "ListBox1", {20, 28, 484, 131}, FixedLayout::kAll, kText);
    // The type is read whole ("ZELVARON"); the name takes what is left beside the scroll bar.
    m_ListBox1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 1 is sized to its contents so that the mode text is never cut; column 0 stretches
    // over the rest.
    m_ListBox1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Five columns: kind and name are shown, while number, mode and address stay hidden for
    // chosenRecipients and the duplicate check.
    m_ListBox2 = newList(5, {50, 160});
    layout->place(m_ListBox2, "ListBox2", {558, 28, 218, 125}, FixedLayout::kTopRight, kText);

    m_ToButton = make.button(QStringLiteral("À"));
    layout->place(m_ToButton, "ToButton", {514, 48, 36, 24}, FixedLayout::kTopRight, kText);
    m_CCButton = make.button(QStringLiteral("Cc"));
    layout->place(m_CCButton, "CCButton", {514, 78, 36, 24}, FixedLayout::kTopRight, kText);
    m_BCCbutton = make.button(QStringLiteral("Bcc"));
    layout->place(m_BCCbutton, "BCCbutton", {514, 108, 36, 24}, FixedLayout::kTopRight, kText);
    m_deldest = make.button(QStringLiteral("-"));
    // Removes the selected recipients from the chosen list.
    layout->place(m_deldest, "deldest", {752, 159, 24, 22}, FixedLayout::kBottomRight, kMinus);
    m_delcorresp = make.button(QStringLiteral("-"));
    // Deletes the selected contacts from the book itself.
    layout->place(m_delcorresp, "delcorresp", {480, 165, 24, 22}, FixedLayout::kBottomRight, kMinus);
    m_PushButton3 = make.button(QStringLiteral("Importer..."), kHelpImport);
    layout->place(m_PushButton3, "PushButton3", {20, 165, 100, 22}, FixedLayout::kBottomLeft, kText);

    m_FieldNom = make.lineEdit(kHelpNom);
    layout->place(m_FieldNom, "FieldNom", {84, 210, 260, 22}, FixedLayout::kBottomLeft, kText);
    m_FieldEmail = make.lineEdit(kHelpEmail);
    layout->place(m_FieldEmail, "FieldEmail", {84, 244, 260, 22}, FixedLayout::kBottomLeft, kText);
    m_addcorresp = make.button(QStringLiteral("Créer"));
    layout->place(m_addcorresp, "addcorresp", {354, 243, 90, 24}, FixedLayout::kBottomLeft, kText);

    m_PushButton1 = make.button(QStringLiteral("OK"));
    // As the default button, OK is what Enter presses in the window.
    m_PushButton1->setDefault(true);
    layout->place(m_PushButton1, "PushButton1", {696, 252, 80, 26}, FixedLayout::kBottomRight, kText);
    m_PushButton2 = make.button(QStringLiteral("Annuler"));
    // Annuler sits left of OK, both kept to the bottom right corner.
    layout->place(m_PushButton2, "PushButton2", {604, 252, 80, 26}, FixedLayout::kBottomRight, kText);

    m_StaticText2 = make.label(QStringLiteral("Correspondants :"));
    layout->place(m_StaticText2, "StaticText2", {20, 6, 200, 20}, FixedLayout::kTopLeft, kText);
    m_StaticText1 = make.label(QStringLiteral("Destinataires :"));
    layout->place(m_StaticText1, "StaticText1", {558, 6, 200, 20}, FixedLayout::kTopRight, kText);
    // The two field labels are right-aligned against the fields beside them.
    m_StaticText3 = make.label(QStringLiteral("Nom :"), Qt::AlignRight | Qt::AlignVCenter);
    layout->place(m_StaticText3, "StaticText3", {28, 211, 50, 20}, FixedLayout::kBottomLeft, kText);
    m_StaticText4 = make.label(QStringLiteral("email"), Qt::AlignRight | Qt::AlignVCenter);
    layout->place(m_StaticText4, "StaticText4", {28, 245, 50, 20}, FixedLayout::kBottomLeft, kText);

    // Tab goes from the name field to the address field and then through both lists.
    setTabOrder(m_FieldNom, m_FieldEmail);
    setTabOrder(m_FieldEmail, m_ListBox1);
    setTabOrder(m_ListBox1, m_ListBox2);
}
