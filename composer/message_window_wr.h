#pragma once

#include "shell/unsent_text.h"
#include "composer/composer_services.h"
#include "composer/patient_header.h"
#include "composer/recipient_picker.h"
#include "engine/window_views.h"
#include "windows/registered_window.h"

#include <QString>

#include <memory>

class BodyArea;
class EditFieldSelectAll;
class FixedLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class SqlDatabase;

// The composer: one new outgoing message (recipients, subject, optional patient header, body, attachments)
// written into its own outbox directory and queued for sending. The engine opens one for each new outbox
// entry and keeps it in a slot of its registry until the window closes; the window is freed then.
class MessageWindowWR : public RegisteredWindowOf<ComposerView>, public UnsentText
{
    Q_OBJECT

public:
    // Columns of a recipient row; the last two are held but never seen.
    enum DestColumn { kKind = 0, kDisplay = 1, kModeText = 2, kModeNumber = 3, kAddress = 4, kDestColumns = 5 };
    // The most the user can type into the body.
    static constexpr int kMaxBodyLength = 200000;

    explicit MessageWindowWR(ComposerServices services, QWidget *parent = nullptr);
    ~MessageWindowWR() override;

    void Layout();
    void CreateControls();

    QTreeWidget *ListBoxDest() const { return m_ListBoxDest; }
    EditFieldSelectAll *SubjectField() const { return m_SubjectField; }
    EditFieldSelectAll *NomPatient() const { return m_NomPatient; }
    EditFieldSelectAll *PrenomPatient() const { return m_PrenomPatient; }
    EditFieldSelectAll *JourNaissance() const { return m_JourNaissance; }
    EditFieldSelectAll *MoisNaissance() const { return m_MoisNaissance; }
    EditFieldSelectAll *AnneeNaissance() const { return m_AnneeNaissance; }
    EditFieldSelectAll *Secu() const { return m_Secu; }
    EditFieldSelectAll *aqs() const { return m_aqs; }
    EditFieldSelectAll *nropatient() const { return m_nropatient; }
    EditFieldSelectAll *adresse1() const { return m_adresse1; }
    EditFieldSelectAll *adresse2() const { return m_adresse2; }
    EditFieldSelectAll *cp() const { return m_cp; }
    EditFieldSelectAll *ville() const { return m_ville; }
    EditFieldSelectAll *jourdossier() const { return m_jourdossier; }
    EditFieldSelectAll *moisdossier() const { return m_moisdossier; }
    EditFieldSelectAll *anneedossier() const { return m_anneedossier; }
    BodyArea *messagefield() const { return m_messagefield; }
    QLabel *StaticText4() const { return m_StaticText4; }
    QPushButton *SendButton() const { return m_SendButton; }
    QLabel *StaticText5() const { return m_StaticText5; }
    QLabel *StaticText6() const { return m_StaticText6; }
    QLabel *StaticText7() const { return m_StaticText7; }
    QLabel *StaticText8() const { return m_StaticText8; }
    QLabel *StaticText9() const { return m_StaticText9; }
    QLabel *StaticText10() const { return m_StaticText10; }
    QLabel *StaticText11() const { return m_StaticText11; }
    QLabel *StaticText12() const { return m_StaticText12; }
    QCheckBox *entetehprim() const { return m_entetehprim; }
    QPushButton *BevelButton1() const { return m_BevelButton1; }
    QListWidget *ListBoxpj() const { return m_ListBoxpj; }
    QPushButton *BevelButton2() const { return m_BevelButton2; }
    QPushButton *BevelButtonsupdest() const { return m_BevelButtonsupdest; }
    QPushButton *BevelButton3() const { return m_BevelButton3; }
    QLabel *staticaqs() const { return m_staticaqs; }
    QComboBox *PopupTypage() const { return m_PopupTypage; }
    QLabel *Statictype() const { return m_Statictype; }
    QFrame *Separator1() const { return m_Separator1; }

    // Control events.
    // Any key but Tab opens the address book; the key is never consumed.
    bool ListBoxDest_KeyDown(const QString &key);
    // Removes the selected recipient; on an empty list opens the address book.
    void ListBoxDest_DoubleClick();
    // Saves the message into its outbox directory and queues it.
    void SendButton_Action();
    void entetehprim_Action();
    // Lets the user choose a file and lists it as an attachment.
    void BevelButton1_Action();
    void ListBoxpj_DoubleClick();
    void BevelButton2_Action();
    void BevelButtonsupdest_Action();
    void BevelButton3_Action();

    void AddMenuHandlers();
    // Unregisters the window from the engine.
    void Event_Close();
    // "Fermer": closes this composer. Reports the command as not handled.
    bool _FichierFermer_Action();

    bool InitCreate(int folder, const QString &id, int slot, std::unique_ptr<SqlDatabase> db) override;
    QString messageId() const override { return fmessid; }

    // Writes the rows of "infos2.rdb" and the message texts: 0, the failing plug-in status, or a negative
    // status for a file or database that could not be written.
    int savedata();
    // Lets the user choose recipients in the address book and appends them.
    void openphonebook();
    void delseldest();
    // Asks whether the message may go in clear; true when the user confirmed.
    bool confirmerclair();
    void deselpj();
    // Appends a recipient row: the kind ("À:", "Cc:", "Bcc:", or "À" for the sender of a message replied
    // to), the name with the address in angle brackets, the mode of the type code and the bare address.
    void adddest(const QString &kind, const QString &name, const QString &address, int mode) override;

    // The reply's fillings: patient fields from a received patient header, the patient-header box, the
    // quoted text, the subject with its encoded words decoded.
    void sethprimcontent(const QString &header) override;
    void setokentete(bool on) override;
    void setcontentstring(const QString &text) override;
    void setsubject(const QString &subject) override;
    // Enables or disables the patient fields and their labels.
    void enablehprimfiels(bool enable);

    // Whatever the user put in (a recipient, the subject, a patient field, the body, an attachment): what
    // closing or quitting would lose.
    QString unsentText() const override;

    int fclasseurnum = 0;
    QString fmessid;
    int fcurrentwindownum = 0;
    std::unique_ptr<RecipientPicker> fphonebook;
    std::unique_ptr<SqlDatabase> fdb;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _CreateControls0(FixedLayout &layout);
    void _CreateControls1(FixedLayout &layout);
    void setFocusOrder();
    // Asks whether the typed message may be thrown away; true when the user chose to close.
    bool mayDiscard();
    PatientFields patientFields() const;
    void setPatientFields(const PatientFields &fields);
    QString messageDirectory() const;
    // The first recipient row (from 0) with no address, or -1.
    int firstRowWithoutAddress() const;
    // Writes the rows of infos; false at the first statement the database refused.
    bool writeInfos();
    int writeTexts(const QString &directory);

    ComposerServices m_services;
    // Set once the message is queued: its window then closes without a question.
    bool m_queued = false;
    // The patient block as opened, its file date filled in: what the user changed of it is typed text.
    PatientFields m_openingPatientFields;

    QTreeWidget *m_ListBoxDest = nullptr;
    EditFieldSelectAll *m_SubjectField = nullptr;
    EditFieldSelectAll *m_NomPatient = nullptr;
    EditFieldSelectAll *m_PrenomPatient = nullptr;
    EditFieldSelectAll *m_JourNaissance = nullptr;
    EditFieldSelectAll *m_MoisNaissance = nullptr;
    EditFieldSelectAll *m_AnneeNaissance = nullptr;
    EditFieldSelectAll *m_Secu = nullptr;
    EditFieldSelectAll *m_aqs = nullptr;
    EditFieldSelectAll *m_nropatient = nullptr;
    EditFieldSelectAll *m_adresse1 = nullptr;
    EditFieldSelectAll *m_adresse2 = nullptr;
    EditFieldSelectAll *m_cp = nullptr;
    EditFieldSelectAll *m_ville = nullptr;
    EditFieldSelectAll *m_jourdossier = nullptr;
    EditFieldSelectAll *m_moisdossier = nullptr;
    EditFieldSelectAll *m_anneedossier = nullptr;
    BodyArea *m_messagefield = nullptr;
    QLabel *m_StaticText4 = nullptr;
    QPushButton *m_SendButton = nullptr;
    QLabel *m_StaticText5 = nullptr;
    QLabel *m_StaticText6 = nullptr;
    QLabel *m_StaticText7 = nullptr;
    QLabel *m_StaticText8 = nullptr;
    QLabel *m_StaticText9 = nullptr;
    QLabel *m_StaticText10 = nullptr;
    QLabel *m_StaticText11 = nullptr;
    QLabel *m_StaticText12 = nullptr;
    QCheckBox *m_entetehprim = nullptr;
    QPushButton *m_BevelButton1 = nullptr;
    QListWidget *m_ListBoxpj = nullptr;
    QPushButton *m_BevelButton2 = nullptr;
    QPushButton *m_BevelButtonsupdest = nullptr;
    QPushButton *m_BevelButton3 = nullptr;
    QLabel *m_staticaqs = nullptr;
    QComboBox *m_PopupTypage = nullptr;
    QLabel *m_Statictype = nullptr;
    QFrame *m_Separator1 = nullptr;
};
