/*
 * Declares the settings dialog and the bundle of services it is built from. The constructor takes
 * the engine, the key-folder settings and the UI services by reference from PreferencesServices,
 * so those objects must outlive the dialog, and it keeps its own copy of the configuration
 * settings. CreateControls makes every control and, through place, records each page control in
 * m_pageControls. Those controls sit on the dialog itself rather than on the tab pages, and
 * showPage, run on each tab change, works from those lists. The control pointers stay null until
 * CreateControls has run, so the accessors and any action that touches a control need it first.
 */
#pragma once

#include "prefs/autoconfig.h"

#include <QDialog>

#include <array>
#include <optional>

class EditFieldSelectAll;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class KeyFolderSettings;
class UiServices;
class gestionmail;

// What the dialog edits and whom it asks.
struct PreferencesServices
{
    gestionmail &engine;     // the settings, and their saving
    KeyFolderSettings &keys; // the key-folder path and the user's key name
    UiServices &ui;
    // Held by value: the dialog copies it and builds each configuration-service query from that
    // copy.
    AutoConfigSettings autoConfig;
};

// The settings dialog: account, export and key-folder settings on four pages, loaded from the engine when it
// opens. The folder choices apply at once, "OK" applies the rest, and closing saves them all. It is left only
// through "OK".
class Preferences : public QDialog
{
    Q_OBJECT

public:
    // Binds the three references from services and copies autoConfig; the referenced objects are
    // not owned and must outlive the dialog.
    explicit Preferences(const PreferencesServices &services, QWidget *parent = nullptr);
    ~Preferences() override;

    // One entry per tab added in CreateControls: page numbers 0 to 3 index m_pageControls, and -1
    // marks a control on no page.
    static constexpr int kPageCount = 4;

    void Layout();
    // Creates each control with its place, text size and tooltip, and registers the page controls.
    // It then connects the tab, extension and popup signals, sets the focus chain and applies the
    // current page. Each call makes every control anew, and place appends to the page lists again.
    void CreateControls();

    // Each accessor returns the raw pointer, which is null until CreateControls has run; the
    // controls themselves belong to their Qt parents.
    QPushButton *OKButton1() const { return m_OKButton1; }
    QTabWidget *TabPanel1() const { return m_TabPanel1; }
    EditFieldSelectAll *EditFieldsmtp() const { return m_EditFieldsmtp; }
    QLabel *StaticText1() const { return m_StaticText1; }
    EditFieldSelectAll *EditFieldpop3() const { return m_EditFieldpop3; }
    QLabel *StaticText2() const { return m_StaticText2; }
    EditFieldSelectAll *EditFieldcomptepop() const { return m_EditFieldcomptepop; }
    EditFieldSelectAll *EditFieldpassword() const { return m_EditFieldpassword; }
    EditFieldSelectAll *EditFieldemail() const { return m_EditFieldemail; }
    QLabel *StaticText3() const { return m_StaticText3; }
    QLabel *StaticText4() const { return m_StaticText4; }
    QLabel *StaticText5() const { return m_StaticText5; }
    QLabel *StaticText6() const { return m_StaticText6; }
    QLabel *StaticText7() const { return m_StaticText7; }
    QLabel *StaticText8() const { return m_StaticText8; }
    QLabel *StaticText9() const { return m_StaticText9; }
    QCheckBox *CheckBoxCrypted() const { return m_CheckBoxCrypted; }
    QCheckBox *CheckBoxAuth() const { return m_CheckBoxAuth; }
    QLabel *StaticText10() const { return m_StaticText10; }
    QLabel *StaticText11exportpath() const { return m_StaticText11exportpath; }
    QPushButton *PushButton1choisir() const { return m_PushButton1choisir; }
    QCheckBox *CheckBoxcrhprim() const { return m_CheckBoxcrhprim; }
    QCheckBox *CheckBox1expeimmediate() const { return m_CheckBox1expeimmediate; }
    QLabel *StaticText12() const { return m_StaticText12; }
    QLabel *StaticText13cheminclefs() const { return m_StaticText13cheminclefs; }
    QPushButton *PushButton2choisircheminclefs() const { return m_PushButton2choisircheminclefs; }
    QPushButton *PushButton2() const { return m_PushButton2; }
    QCheckBox *CheckBoxLZOOK() const { return m_CheckBoxLZOOK; }
    QLineEdit *EditFieldExtension() const { return m_EditFieldExtension; }
    QLabel *StaticText17() const { return m_StaticText17; }
    QComboBox *PopupMenu1() const { return m_PopupMenu1; }
    QCheckBox *CheckBox1exportauto() const { return m_CheckBox1exportauto; }
    QComboBox *PopupMenu2() const { return m_PopupMenu2; }
    QLabel *StaticText18() const { return m_StaticText18; }
    EditFieldSelectAll *EditFieldADELI() const { return m_EditFieldADELI; }
    QLabel *StaticText19() const { return m_StaticText19; }
    QGroupBox *GroupBox1() const { return m_GroupBox1; }
    QRadioButton *RadioButtonformat1() const { return m_RadioButtonformat1; }
    QRadioButton *RadioButtonformat2() const { return m_RadioButtonformat2; }
    QRadioButton *RadioButtonformat3() const { return m_RadioButtonformat3; }
    QRadioButton *RadioButtonformat4() const { return m_RadioButtonformat4; }
    QLabel *StaticText16() const { return m_StaticText16; }
    QCheckBox *CheckBoxsubmit() const { return m_CheckBoxsubmit; }
    QPushButton *PushButton1() const { return m_PushButton1; }

    void OKButton1_Action();
    void PushButton1choisir_Action();
    void PushButton2choisircheminclefs_Action();
    void PushButton2_Action();
    void EditFieldExtension_TextChange();
    void PopupMenu1_Change();
    // "Préconfigurer": fills the account controls from the configuration service.
    void PushButton1_Action();

    void Event_Close();
    void Event_Open();

    void updateMessagerieField();
    void updateexportfolder();
    // Selects the page shown first: 0 "Messagerie" to 3 "Divers".
    void initcreate(int tab);
    void UpdateDivers();

    // The dialog has no cancel: Escape does nothing.
    void reject() override;

protected:
    void UpdateZelvaron();

private:
    // The wait for the configuration service, with a busy cursor and a way to give up. Nothing when the
    // service gave no answer; cancelled tells whether the user gave up.
    std::optional<AutoConfigReply> askConfigService(bool &cancelled);
    // Copies each value the reply carries into its control and leaves controls with no value as
    // they were. The ADELI field is filled only while it is empty, and no password is set.
    void applyAutoConfig(const AutoConfigReply &reply);
    void showExportFolder();
    void showKeyFolder();
    // Names, sizes and places a control in its parent's coordinates, applies the text size, and
    // adds the control to its page's list unless page is -1. Returning the control lets creation
    // and assignment share one statement.
    template <class Control>
    Control *place(Control *control, const char *name, int page, int left, int top, int width, int height,
                   int textPixels);
    // Receives the tab widget's new index on every tab change, and is called once with the current
    // index at the end of CreateControls.
    void showPage(int page);
    // Chains the keyboard focus through a fixed list of controls, page by page, ending with the
    // Préconfigurer button.
    void setTabOrders();

    // Not owned: bound once in the constructor and never rebound.
    gestionmail &m_engine;
    KeyFolderSettings &m_keys;
    UiServices &m_ui;
    AutoConfigSettings m_autoConfig;
    // The controls of each page sit on the window at window coordinates and show with their page.
    std::array<QList<QWidget *>, kPageCount> m_pageControls;

    // Null until CreateControls. The radio buttons are children of the group box; every other
    // control is a child of the dialog.
    QPushButton *m_OKButton1 = nullptr;
    QTabWidget *m_TabPanel1 = nullptr;
    EditFieldSelectAll *m_EditFieldsmtp = nullptr;
    QLabel *m_StaticText1 = nullptr;
    EditFieldSelectAll *m_EditFieldpop3 = nullptr;
    QLabel *m_StaticText2 = nullptr;
    EditFieldSelectAll *m_EditFieldcomptepop = nullptr;
    EditFieldSelectAll *m_EditFieldpassword = nullptr;
    EditFieldSelectAll *m_EditFieldemail = nullptr;
    QLabel *m_StaticText3 = nullptr;
    QLabel *m_StaticText4 = nullptr;
    QLabel *m_StaticText5 = nullptr;
    QLabel *m_StaticText6 = nullptr;
    QLabel *m_StaticText7 = nullptr;
    QLabel *m_StaticText8 = nullptr;
    QLabel *m_StaticText9 = nullptr;
    QCheckBox *m_CheckBoxCrypted = nullptr;
    QCheckBox *m_CheckBoxAuth = nullptr;
    QLabel *m_StaticText10 = nullptr;
    QLabel *m_StaticText11exportpath = nullptr;
    QPushButton *m_PushButton1choisir = nullptr;
    QCheckBox *m_CheckBoxcrhprim = nullptr;
    QCheckBox *m_CheckBox1expeimmediate = nullptr;
    QLabel *m_StaticText12 = nullptr;
    QLabel *m_StaticText13cheminclefs = nullptr;
    QPushButton *m_PushButton2choisircheminclefs = nullptr;
    QPushButton *m_PushButton2 = nullptr;
    QCheckBox *m_CheckBoxLZOOK = nullptr;
    QLineEdit *m_EditFieldExtension = nullptr;
    QLabel *m_StaticText17 = nullptr;
    QComboBox *m_PopupMenu1 = nullptr;
    QCheckBox *m_CheckBox1exportauto = nullptr;
    QComboBox *m_PopupMenu2 = nullptr;
    QLabel *m_StaticText18 = nullptr;
    EditFieldSelectAll *m_EditFieldADELI = nullptr;
    QLabel *m_StaticText19 = nullptr;
    QGroupBox *m_GroupBox1 = nullptr;
    QRadioButton *m_RadioButtonformat1 = nullptr;
    QRadioButton *m_RadioButtonformat2 = nullptr;
    QRadioButton *m_RadioButtonformat3 = nullptr;
    QRadioButton *m_RadioButtonformat4 = nullptr;
    QLabel *m_StaticText16 = nullptr;
    QCheckBox *m_CheckBoxsubmit = nullptr;
    QPushButton *m_PushButton1 = nullptr;
};
