// The engine's settings on disk: the preferences file of the user folder, the keyring, the check timer.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/key_folder_settings.h"
#include "engine/password_store.h"
#include "engine/prefs_file.h"
#include "platform/files.h"
#include "platform/uiservices.h"
#include "transfer/check_timer.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

void gestionmail::setPrefsReaderDefaults()
{
    fPrefSMTPserveur.clear();
    fPrefPOPserveur.clear();
    fPrefPOPuser.clear();
    fPrefemail.clear();
    fPrefPOPpassword.clear();
    fadeli.clear();
    fx509Auth.clear();
    finterfacepasswordmd5.clear();
    fPrefEncryptedPassword = false;
    fPrefAuthSMTP = false;
    fPrefsubmit = false;
    fmax8 = false;
    fcrhprim = false;
    fformatnomfichier = 1;
    fCheckInterv = 0;
    fdefaultsignchecked = true;
    fextension = QStringLiteral("txt");
    m_keys.fKeyFolderPath = QStringLiteral("-");
}

void gestionmail::LoadSMTPPOPPrefs(const QString &folder)
{
    setPrefsReaderDefaults();
    const auto bytes = files::readAll(QDir(folder).filePath(fpreffilename));
    if (!bytes) {
        m_app.openprefdialog(0);
        return;
    }

    const PrefsFileContent content = PrefsFile::parse(*bytes);
    // A damaged file is kept, in case, and the settings are asked for again as at a first start; were it left in
    // place, its garbage would pass for settings at every start.
    if (!content.readWhole) {
        if (const std::optional<QString> kept = files::keepAside(QDir(folder).filePath(fpreffilename))) {
            m_ui.messageBox(QString::fromUtf8("Le fichier de préférences « %1 » était endommagé et n'a pas pu être "
                                              "lu : vos réglages vont vous être demandés à nouveau. L'ancien "
                                              "fichier a été conservé sous le nom « %2 » dans le dossier « %3 ».")
                                .arg(fpreffilename, QFileInfo(*kept).fileName(), QDir::toNativeSeparators(folder)));
            // The keyring still holds the account's password: the window offers it rather than ask for it too.
            if (m_passwords.available())
                fPrefPOPpassword = m_passwords.read(keyringAccount()).value_or(QString());
            m_app.openprefdialog(0);
            return;
        }
    }
    const QString currentExportFolder = fuserexportfolder;
    static_cast<MailSettings &>(*this) = content.settings;
    // A stored path that names no folder keeps the current export folder, unless that one is gone too.
    fuserexportfolder = currentExportFolder;
    if (!setexportfolder(content.settings.fuserexportfolder)
        && (fuserexportfolder.isEmpty() || !QDir(fuserexportfolder).exists()))
        fuserexportfolder = files::documentsFolder();
    m_keys.fKeyFolderPath = content.keyFolderPath;
    if (fformatnomfichier == 0)
        fformatnomfichier = fmax8 ? 2 : 1;

    // An older file keeps the password in clear, and a file written without a keyring keeps it in Base64:
    // either moves to its proper place at once.
    if (!fPrefPOPpassword.isEmpty()) {
        if (m_passwords.available())
            SaveSMTPPOPPrefs();
    } else if (!content.clearPassword.isEmpty()) {
        fPrefPOPpassword = content.clearPassword;
        SaveSMTPPOPPrefs();
    } else if (m_passwords.available()) {
        fPrefPOPpassword = m_passwords.read(keyringAccount()).value_or(QString());
    }
}

void gestionmail::SaveSMTPPOPPrefs()
{
    bool written = false;
    if (!fuserfolder.isEmpty() && QDir(fuserfolder).exists()) {
        PrefsFileContent content{*this, {}, m_keys.fKeyFolderPath};
        if (m_passwords.available() && m_passwords.write(keyringAccount(), fPrefPOPpassword))
            content.settings.fPrefPOPpassword.clear();
        // Only the owner may read the file: without a keyring it holds the password.
        written = files::replaceWhole(preferencesFile(), PrefsFile::serialize(content),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The settings stay in force until the program quits; the user must know they will be gone after that.
    if (!written)
        m_ui.messageBox(QString::fromUtf8("Les préférences n'ont pas pu être enregistrées dans le fichier « %1 » "
                                          "du dossier « %2 ». Elles restent en vigueur jusqu'à la fermeture de "
                                          "Zelmora-A.")
                            .arg(fpreffilename, QDir::toNativeSeparators(fuserfolder)));
    settimer();
}

void gestionmail::settimer()
{
    if (fchecktimer)
        fchecktimer->setIntervalMinutes(fCheckInterv);
}

QString gestionmail::preferencesFile() const
{
    return QDir(fuserfolder).absoluteFilePath(fpreffilename);
}

// One password per user folder, as the preferences file keeps one.
QString gestionmail::keyringAccount() const
{
    return QDir(fuserfolder).absolutePath();
}
