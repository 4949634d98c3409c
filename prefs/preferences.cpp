#include "prefs/preferences.h"

#include "engine/gestionmail.h"
#include "engine/key_folder_settings.h"
#include "engine/prefs_file.h"
#include "platform/uiservices.h"

#include "shell/edit_field_select_all.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

namespace {

// Minutes between mail checks, by item of the "Relèver" menu.
constexpr std::array<qint32, 5> kCheckIntervals = {0, 5, 15, 30, 60};

// The preferences file keeps a folder's path in 255 bytes of Mac OS Roman; a path it would cut or change would
// name another folder at the next start.
const QString kPathNotKept = QStringLiteral(
    "Le chemin de ce dossier ne peut pas être enregistré dans les préférences : il dépasse 255 caractères ou "
    "contient des caractères non pris en charge. Choisissez un dossier dont le chemin est plus court.");

} // namespace

Preferences::Preferences(const PreferencesServices &services, QWidget *parent)
    : QDialog(parent)
    , m_engine(services.engine)
    , m_keys(services.keys)
    , m_ui(services.ui)
    , m_autoConfig(services.autoConfig)
{
    Layout();
    CreateControls();
    connect(m_OKButton1, &QPushButton::clicked, this, &Preferences::OKButton1_Action);
    connect(m_PushButton1choisir, &QPushButton::clicked, this, &Preferences::PushButton1choisir_Action);
    connect(m_PushButton2choisircheminclefs, &QPushButton::clicked, this,
            &Preferences::PushButton2choisircheminclefs_Action);
    connect(m_PushButton2, &QPushButton::clicked, this, &Preferences::PushButton2_Action);
    connect(m_PushButton1, &QPushButton::clicked, this, &Preferences::PushButton1_Action);
    connect(this, &QDialog::finished, this, &Preferences::Event_Close);
    Event_Open();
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

void Preferences::Event_Open()
{
    updateMessagerieField();
    updateexportfolder();
    UpdateZelvaron();
    UpdateDivers();
}

void Preferences::Event_Close()
{
    m_engine.SaveSMTPPOPPrefs();
}

void Preferences::initcreate(int tab)
{
    m_TabPanel1->setCurrentIndex(tab);
}

void Preferences::reject()
{
}

void Preferences::updateMessagerieField()
{
    m_EditFieldsmtp->setText(m_engine.fPrefSMTPserveur);
    m_EditFieldpop3->setText(m_engine.fPrefPOPserveur);
    m_EditFieldcomptepop->setText(m_engine.fPrefPOPuser);
    m_EditFieldpassword->setText(m_engine.fPrefPOPpassword);
    m_EditFieldemail->setText(m_engine.fPrefemail);
    m_CheckBoxCrypted->setChecked(m_engine.fPrefEncryptedPassword);
    m_CheckBoxAuth->setChecked(m_engine.fPrefAuthSMTP);
    m_CheckBoxsubmit->setChecked(m_engine.fPrefsubmit);
    m_CheckBox1expeimmediate->setChecked(m_engine.fPrefexpeimmediate);
    // Another stored value leaves the menu as it is.
    const auto item = std::find(kCheckIntervals.begin(), kCheckIntervals.end(), m_engine.fCheckInterv);
    if (item != kCheckIntervals.end())
        m_PopupMenu2->setCurrentIndex(static_cast<int>(item - kCheckIntervals.begin()));
}

void Preferences::updateexportfolder()
{
    showExportFolder();
    m_CheckBox1exportauto->setChecked(m_engine.fuserexportauto);
    m_CheckBoxcrhprim->setChecked(m_engine.fcrhprim);
    // Line ends of the HPRIM norm only concern the Windows version; the stored value passes through unchanged.
    m_CheckBoxcrhprim->setEnabled(false);
}

void Preferences::showExportFolder()
{
    if (!m_engine.fuserexportfolder.isEmpty())
        m_StaticText11exportpath->setText(QDir::toNativeSeparators(QFileInfo(m_engine.fuserexportfolder).absoluteFilePath()));
}

void Preferences::UpdateZelvaron()
{
    showKeyFolder();
    m_CheckBoxLZOOK->setChecked(m_engine.fLZOOK);
    const qint32 scheme = m_engine.fformatnomfichier;
    m_RadioButtonformat4->setChecked(scheme == 4);
    m_RadioButtonformat2->setChecked(scheme == 2);
    m_RadioButtonformat3->setChecked(scheme == 3);
    m_RadioButtonformat1->setChecked(scheme != 2 && scheme != 3 && scheme != 4);
    m_EditFieldExtension->setText(m_engine.fextension);
}

void Preferences::showKeyFolder()
{
    // Until the start-up resolves it, the setting may still be the stored "-" (the program's folder), which
    // means nothing to the user.
    const QString &path = m_keys.fKeyFolderPath;
    m_StaticText13cheminclefs->setText(path.contains(u'/') ? path : QString::fromUtf8("Aucun dossier choisi"));
}

void Preferences::UpdateDivers()
{
    m_EditFieldADELI->setText(m_engine.fadeli);
}

void Preferences::OKButton1_Action()
{
    m_engine.fPrefSMTPserveur = m_EditFieldsmtp->text();
    m_engine.fPrefPOPserveur = m_EditFieldpop3->text();
    m_engine.fPrefPOPuser = m_EditFieldcomptepop->text();
    m_engine.fPrefPOPpassword = m_EditFieldpassword->text();
    m_engine.fPrefemail = m_EditFieldemail->text();
    m_engine.fPrefEncryptedPassword = m_CheckBoxCrypted->isChecked();
    m_engine.fPrefAuthSMTP = m_CheckBoxAuth->isChecked();
    m_engine.fPrefsubmit = m_CheckBoxsubmit->isChecked();
    m_engine.fuserexportauto = m_CheckBox1exportauto->isChecked();
    m_engine.fPrefexpeimmediate = m_CheckBox1expeimmediate->isChecked();
    m_engine.fLZOOK = m_CheckBoxLZOOK->isChecked();
    if (m_RadioButtonformat4->isChecked())
        m_engine.fformatnomfichier = 4;
    else if (m_RadioButtonformat3->isChecked())
        m_engine.fformatnomfichier = 3;
    else if (m_RadioButtonformat2->isChecked())
        m_engine.fformatnomfichier = 2;
    else
        m_engine.fformatnomfichier = 1;
    m_engine.fextension = m_EditFieldExtension->text();
    m_engine.fcrhprim = m_CheckBoxcrhprim->isChecked();
    const int interval = m_PopupMenu2->currentIndex();
    if (interval >= 0 && interval < static_cast<int>(kCheckIntervals.size()))
        m_engine.fCheckInterv = kCheckIntervals.at(interval);
    m_engine.fadeli = m_EditFieldADELI->text();
    accept();
}

// The folder choices apply at once. Only the folder's own label is shown again, so that what was changed
// elsewhere in the dialog and not yet confirmed stays as the user left it.
void Preferences::PushButton1choisir_Action()
{
    const QString folder = m_ui.chooseFolder(QString());
    if (folder.isEmpty())
        return;
    if (!m_engine.setexportfolder(QFileInfo(folder).absoluteFilePath())) {
        m_ui.messageBox(kPathNotKept);
        return;
    }
    showExportFolder();
}

void Preferences::PushButton2choisircheminclefs_Action()
{
    const QString chosen = m_ui.chooseFolder(QString());
    if (chosen.isEmpty())
        return;
    // The setting names the folder that holds "Clefs", not "Clefs" itself. The chooser gives a plain path, so
    // a backslash in a folder name is a real character and stays.
    QFileInfo folder(chosen);
    if (folder.fileName().compare(QLatin1String("Clefs"), Qt::CaseInsensitive) == 0)
        folder = QFileInfo(folder.absolutePath());
    QString path = folder.absoluteFilePath();
    if (!path.endsWith(u'/'))
        path += u'/';
    if (!PrefsFile::keepsPath(path)) {
        m_ui.messageBox(kPathNotKept);
        return;
    }
    m_keys.SetDefaultKey(path);
    showKeyFolder();
}

void Preferences::PushButton2_Action()
{
    m_keys.SetDefaultKey(QStringLiteral("-"));
    showKeyFolder();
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
