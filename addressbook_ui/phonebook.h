#pragma once

#include "addressbook/chosen_recipient.h"

#include <QDialog>
#include <QList>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class UiServices;
class gestionphone;
struct AddressSearch;

// "Choix des correspondants": the modal window in which the user chooses the recipients of a message from the
// address book, as To, Cc or Bcc recipients, and where contacts are searched, created, deleted and imported.
// A new window serves one choice: it opens with an empty chosen list.
class phonebook : public QDialog
{
    Q_OBJECT

public:
    // Kinds of chosen recipient.
    enum Kind { kTo = 1, kCc = 2, kBcc = 3 };

    phonebook(gestionphone &store, UiServices &ui, QWidget *parent = nullptr);
    ~phonebook() override;

    // True once the user confirmed with OK; Annuler and the close box leave it false.
    bool fok = false;

    // Shows the window modally until the user dismisses it: the chosen recipients, in the order they were
    // chosen, when the user confirmed with OK; nothing otherwise.
    std::optional<QList<ChosenRecipient>> choose();
    // The rows of the chosen list, in order.
    QList<ChosenRecipient> chosenRecipients() const;

    QTreeWidget *ListBox1() const { return m_ListBox1; }
    QTreeWidget *ListBox2() const { return m_ListBox2; }
    QPushButton *ToButton() const { return m_ToButton; }
    QPushButton *CCButton() const { return m_CCButton; }
    QPushButton *BCCbutton() const { return m_BCCbutton; }
    QPushButton *deldest() const { return m_deldest; }
    QPushButton *delcorresp() const { return m_delcorresp; }
    QPushButton *PushButton3() const { return m_PushButton3; }
    QLineEdit *FieldNom() const { return m_FieldNom; }
    QLineEdit *FieldEmail() const { return m_FieldEmail; }
    QPushButton *addcorresp() const { return m_addcorresp; }
    QPushButton *PushButton1() const { return m_PushButton1; }
    QPushButton *PushButton2() const { return m_PushButton2; }
    QLabel *StaticText2() const { return m_StaticText2; }
    QLabel *StaticText1() const { return m_StaticText1; }
    QGroupBox *GroupBox1() const { return m_GroupBox1; }
    QLabel *StaticText3() const { return m_StaticText3; }
    QLabel *StaticText4() const { return m_StaticText4; }

    void FieldNom_TextChange();
    void FieldEmail_TextChange();
    void ListBox1_DoubleClick();
    void ListBox2_DoubleClick();
    void ToButton_Action();
    void CCButton_Action();
    void BCCbutton_Action();
    // "Créer": a contact from the two fields.
    void addcorresp_Action();
    // "OK"
    void PushButton1_Action();
    // "Annuler"
    void PushButton2_Action();
    void deldest_Action();
    void delcorresp_Action();
    // "Importer...": the network's user directory from an XML file.
    void PushButton3_Action();
    void Event_Open();

    // Refills the contact list with the entries that match.
    void loadfromdatabase(const AddressSearch &search);
    // Adds contact numero to the chosen list as a recipient of that kind; beeps when it is there already.
    void adddestrow(int numero, int kind);
    // Adds every selected contact to the chosen list, in the contact list's order.
    void addselectedrow(int kind);
    // The contact list of the contacts whose name and address begin with the texts of the two fields.
    void livesearch();
    // Deletes the selected contacts from the address book and from the contact list, without asking.
    void DeleteSelectedCorresp();
    void DeleteSelectedDest();

private:
    void Layout();
    void CreateControls();
    void ConnectControls();

    gestionphone &m_store;
    UiServices &m_ui;

    QTreeWidget *m_ListBox1 = nullptr;
    QTreeWidget *m_ListBox2 = nullptr;
    QPushButton *m_ToButton = nullptr;
    QPushButton *m_CCButton = nullptr;
    QPushButton *m_BCCbutton = nullptr;
    QPushButton *m_deldest = nullptr;
    QPushButton *m_delcorresp = nullptr;
    QPushButton *m_PushButton3 = nullptr;
    QLineEdit *m_FieldNom = nullptr;
    QLineEdit *m_FieldEmail = nullptr;
    QPushButton *m_addcorresp = nullptr;
    QPushButton *m_PushButton1 = nullptr;
    QPushButton *m_PushButton2 = nullptr;
    QLabel *m_StaticText2 = nullptr;
    QLabel *m_StaticText1 = nullptr;
    QGroupBox *m_GroupBox1 = nullptr;
    QLabel *m_StaticText3 = nullptr;
    QLabel *m_StaticText4 = nullptr;
};
