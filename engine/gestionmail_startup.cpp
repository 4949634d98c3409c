// The engine's start-up: its objects, the user folder's four folder directories and the index.
#include "engine/gestionmail.h"

#include "addressbook/gestionphone.h"
#include "engine/app_services.h"
#include "engine/key_folder_settings.h"
#include "engine/messageid.h"
#include "engine/status_file.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/typage.h"
#include "platform/uiservices.h"
#include "transfer/check_timer.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

QString quoted(const QString &text)
{
    return QString::fromUtf8("« %1 »").arg(text);
}

// Exports go to the desktop when the account has one (a minimal account has none), else to the documents.
QString defaultExportFolder()
{
    const QString desktop = files::desktopFolder();
    return QDir(desktop).exists() ? desktop : files::documentsFolder();
}

} // namespace

int gestionmail::initcreate(const QString &folder)
{
    fx509Auth.clear();
    finterfacepasswordmd5.clear();

    fchecktimer = std::make_unique<CheckTimer>();
    QObject::connect(fchecktimer.get(), &CheckTimer::checkDue, fchecktimer.get(), [this] { m_app.lancerreleve(); });

    fserialnumberfilename = QStringLiteral("zelmcnt.txt");

    fTypage = std::make_unique<Typage>();
    fTypage->Initcreate();

    setPilotSwitch();

    fuserexportfolder = defaultExportFolder();
    fuserexportauto = false;
    fserialexportnumber = 0;
    fPrefexpeimmediate = true;
    fLZOOK = false;
    fmax8 = false;
    fCheckInterv = 0;
    fuserfolder = folder;
    fpreffilename = QString::fromLatin1(userfolder::kPreferencesFile);
    fextension = QStringLiteral("txt");
    fnbMaxClasseur = kFolderSlots;
    fclasseurwindow.fill(nullptr);
    fnbclasseurs = 0;
    fserialsend = messageid::kFirstComposedCounter;

    // Without a user folder nothing can be read or kept: the engine runs on defaults, stores nothing and
    // refuses to collect mail.
    m_userFolderReady = prepareUserFolder(folder);
    if (m_userFolderReady)
        LoadSMTPPOPPrefs(folder);
    else
        setPrefsReaderDefaults();

    m_keys.SetDefaultKey(m_keys.fKeyFolderPath);

    initboringheaders();

    fnbmaxmessagewindow = kWindowSlots;
    fnbmaxmessageWRwindow = kWindowSlots;
    fmessagewindow.fill(nullptr);
    fmessageWRwindow.fill(nullptr);

    fgestionphonebook = std::make_unique<gestionphone>(m_ui);
    if (m_userFolderReady)
        fgestionphonebook->InitCreate(folder);

    createReceiveClient();
    fpop->fReceiveInProgress = false;
    fchecktimer->watch(fpop.get());

    Deletesemaphore();

    fsmtp = newSmtpClient();
    fsmtp->fSendnProgress = false;

    if (m_userFolderReady)
        createFolderDirectories(folder);
    LoadClasseurs(folder);
    if (m_userFolderReady)
        reportMissingFolders(folder);

    const int result = m_userFolderReady ? openIndex(folder) : -1;

    fpop->frxfolder = fclasseurs[userfolder::kInbox];

    settimer();
    return result;
}

int gestionmail::LoadClasseurs(const QString &folder)
{
    // Each directory keeps its own number whatever else is missing, so that mail for one folder can never
    // land in another.
    const QDir dir(folder);
    for (int number = 1; number <= userfolder::kFolderCount; ++number) {
        const QString path = dir.absoluteFilePath(userfolder::folderName(number));
        fclasseurs[number] = !folder.isEmpty() && QFileInfo(path).isDir() ? path : QString();
    }
    fnbclasseurs = userfolder::kFolderCount;
    return 0;
}

QString gestionmail::receiveRefusal() const
{
    if (fclasseurs[userfolder::kInbox].isEmpty())
        return QString::fromUtf8("Relève impossible : le dossier de réception %1 n'existe pas dans le dossier "
                                 "utilisateur %2.")
            .arg(quoted(userfolder::folderName(userfolder::kInbox)), quoted(fuserfolder));
    if (!fdb.isConnected())
        return QString::fromUtf8("Relève impossible : la base de données des messages n'a pas pu être créée, "
                                 "les messages reçus ne pourraient pas être classés.");
    return {};
}

void gestionmail::Deletesemaphore()
{
    StatusFile::remove(m_keys.fKeyFolderPath);
}

void gestionmail::writesemaphore(int n)
{
    StatusFile::write(m_keys.fKeyFolderPath, n);
}

bool gestionmail::prepareUserFolder(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_ui.messageBox(QString::fromUtf8("Le dossier utilisateur %1 n'a pas pu être créé. Aucun message ne peut "
                                          "être reçu ni enregistré.")
                            .arg(quoted(folder)));
        return false;
    }
    // The folder holds the account password when no keyring keeps it, and the patients' mail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

void gestionmail::setPilotSwitch()
{
    fDMP = 0;
    if (m_applicationFolder.isEmpty() || !QFileInfo::exists(QDir(m_applicationFolder).filePath("invita.txt")))
        return;
    // Pilot sites ran in 2006 and up to July of 2007.
    const QDate today = m_clock.now().date();
    if (today.year() <= 2007 && (today.month() <= 7 || today.year() == 2006))
        fDMP = 1;
}

void gestionmail::createFolderDirectories(const QString &folder)
{
    QDir dir(folder);
    for (int number : {userfolder::kInbox, userfolder::kTrash, userfolder::kOutbox, userfolder::kSent})
        dir.mkdir(userfolder::folderName(number));
}

void gestionmail::reportMissingFolders(const QString &folder)
{
    QStringList missing;
    for (int number = 1; number <= userfolder::kFolderCount; ++number)
        if (fclasseurs[number].isEmpty())
            missing << quoted(userfolder::folderName(number));
    if (missing.size() == 1)
        m_ui.messageBox(QString::fromUtf8("Le dossier de messages %1 n'a pas pu être créé dans %2. Aucun message "
                                          "ne sera rangé dans ce dossier.")
                            .arg(missing.first(), quoted(folder)));
    else if (missing.size() > 1)
        m_ui.messageBox(QString::fromUtf8("Les dossiers de messages %1 n'ont pas pu être créés dans %2. Aucun "
                                          "message ne sera rangé dans ces dossiers.")
                            .arg(missing.join(QStringLiteral(", ")), quoted(folder)));
}

bool gestionmail::completeIndexSchema()
{
    // An index made by an older version has none of them: its lookups would read every row of the store, and a cut
    // delete would leave nothing to settle it by.
    for (const char *key : userfolder::kIndexKeys)
        if (!fdb.execute(QString::fromLatin1(key)))
            return false;
    return fdb.execute(QString::fromLatin1(userfolder::kMoveJournalSchema));
}

bool gestionmail::hasIndexTable()
{
    const auto rows = fdb.select(QStringLiteral("select name from sqlite_master where type = 'table' and name = ?"),
                                 { QStringLiteral("messages") });
    return rows && !rows->isEmpty();
}

int gestionmail::openIndex(const QString &folder)
{
    fdb.close();
    fdb.setDatabaseFile(QDir(folder).absoluteFilePath(QString::fromLatin1(userfolder::kIndexFile)));
    if (fdb.connectChecked() && hasIndexTable()) {
        // Without them (a read-only file) every lookup still works, only slower, and nothing can be deleted.
        if (completeIndexSchema())
            fdb.commit();
        else
            fdb.rollback();
        settleMoveJournal();
        reconcileOutbox();
        return 0;
    }
    // A damaged index is kept, in case, and made again from the folders, which hold every message. A file that
    // merely could not be read (locked, refused) stays as it is.
    std::optional<QString> kept;
    if (!fdb.isConnected() && fdb.lastErrorIsDamage())
        kept = fdb.keepFileAside();
    // The table and its rebuild are one transaction: a start that dies during the rebuild leaves a file
    // without the table, which the next start fills again, never an index that silently lacks messages.
    if ((fdb.isConnected() || fdb.createDatabaseFile()) && fdb.execute(QString::fromLatin1(userfolder::kIndexSchema))
        && completeIndexSchema()) {
        reloadfromfolders();
        if (kept)
            m_ui.messageBox(QString::fromUtf8("La base de données des messages %1 était endommagée. Elle a été "
                                              "reconstruite à partir de vos dossiers de messages : aucun message "
                                              "n'a été perdu. L'ancien fichier a été conservé sous le nom %2 dans "
                                              "le dossier %3.")
                                .arg(quoted(QString::fromLatin1(userfolder::kIndexFile)),
                                     quoted(QFileInfo(*kept).fileName()),
                                     quoted(QDir::toNativeSeparators(folder))));
        return 0;
    }
    // A file without its table is no index either: nothing may be collected into it. A table made without its
    // keys is not kept: the next start would take it, empty, for the index.
    fdb.rollback();
    fdb.close();
    m_ui.messageBox(QString::fromUtf8("Base de données non créée !"));
    return -1;
}
