#include "app/app.h"

#include "app/about_window.h"
#include "app/client_windows.h"
#include "app/file_types.h"
#include "app/product_info.h"
#include "app/web_page.h"
#include "app/window1.h"
#include "shell/menu_bar.h"
#include "shell/qt_ui_services.h"
#include "shell/unsent_text.h"

#include "engine/gestionmail.h"
#include "engine/key_folder_settings.h"
#include "engine/password_store.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/uiservices.h"
#include "platform/zelvaron.h"
#include "prefs/preferences.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace {

// How long quitting waits for a collection to end properly, or for the server's answer to a letter it is taking.
constexpr int kTransferEndWaitMs = 20000;

const QString kUsersFolderName = QStringLiteral("Zelmora");
const QString kUserFolderName = QStringLiteral("Utilisateur1");

// Creates the user folder when missing, private to its owner: it keeps the mail and the preferences.
bool ensurePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    return !info.exists()
           && QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_desktopUi(std::make_unique<QtUiServices>())
    , m_ui(m_desktopUi.get())
    , m_clientWindows(std::make_unique<ClientWindows>(*this))
    , m_windows(m_clientWindows.get())
    , m_clock(std::make_unique<SystemClock>())
    , m_passwords(std::make_unique<KeyringPasswordStore>())
{
    setApplicationName("Zelmora-A");
    setApplicationVersion(ProductInfo::shortVersion());
    // Quitting goes through requestQuit only, whatever windows remain.
    setQuitOnLastWindowClosed(false);
    connect(this, &QCoreApplication::aboutToQuit, this, &App::Event_Close);
    // The program speaks French whatever the system's language: Qt's own dialogs and buttons too, and the
    // kinds of file its choosers list.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (m_qtTranslator.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTranslator);
}

App::~App()
{
    delete fAboutWindow;
    delete Window1::existing();
}

App *App::instance()
{
    return static_cast<App *>(QCoreApplication::instance());
}

void App::setUiServices(UiServices *ui)
{
    m_ui = ui ? ui : m_desktopUi.get();
}

UiServices &App::ui() const
{
    return *m_ui;
}

void App::setWindowFactory(WindowFactory *windows)
{
    m_windows = windows ? windows : m_clientWindows.get();
}

bool App::launch(const QString &pluginPath)
{
    QString error;
    m_plugin = ZelvaronPlugin::load(pluginPath, error);
    if (!m_plugin) {
        ui().messageBox("Zelmora-A ne peut pas démarrer : son module de cryptographie n'a pas pu être chargé.\n\n"
                        + error);
        return false;
    }
    FileTypes::Initialize();
    MenuBar1::shared().setApplicationTarget(this);
    bindMenuHandlers();
    // The main window shows the busy wheel until the engine has started.
    Window1 *window = Window1::shared();
    window->setBusy(true);
    connect(window, &Window1::BevelButton1_Action, this, &App::lancerreleve, Qt::UniqueConnection);
    connect(window, &Window1::BevelButton2_Action, this, &App::lanceremission, Qt::UniqueConnection);
    connect(window, &Window1::BevelNouveau_Action, this, &App::nouveauMessage, Qt::UniqueConnection);
    connect(window, &Window1::quitRequested, this, &App::requestQuit, Qt::UniqueConnection);
    m_quitting = false;
    m_textsToLose.clear();
    return true;
}

void App::bindMenuHandlers()
{
    MenuBar1 &bar = MenuBar1::shared();
    bar.bind(this, "preferences", [this] { return preferences_Action(); });
    bar.bind(this, "AppleAproposdZelmora…", [this] { return AppleAproposdZelmora_Action(); });
    bar.bind(this, "ClasseursEntrée", [this] { return ClasseursEntree_Action(); });
    bar.bind(this, "ClasseursSortie", [this] { return ClasseursSortie_Action(); });
    bar.bind(this, "ClasseursEnvoyés", [this] { return ClasseursEnvoyes_Action(); });
    bar.bind(this, "ClasseursCorbeille", [this] { return ClasseursCorbeille_Action(); });
    bar.bind(this, "CheckMail", [this] { return CheckMail_Action(); });
    bar.bind(this, "SendMail", [this] { return SendMail_Action(); });
    bar.bind(this, "AideManuel", [this] { return AideManuel_Action(); });
    bar.bind(this, "NouveauMessage", [this] { return NouveauMessage_Action(); });
    bar.bind(this, "FichierFormatdImpression", [this] { return FichierFormatdImpression_Action(); });
    bar.bind(this, "lastversion", [this] { return lastversion_Action(); });
}

bool App::Event_Open()
{
    fpagesetup = std::make_unique<QPrinter>();
    fpagesetupdone = false;
    faboutopened = false;
    if (!prepareUserFolder())
        return false;
    initgestionmail();
    return true;
}

bool App::prepareUserFolder()
{
    const QString documents = files::documentsFolder();
    fusersfolder = documents + "/" + kUsersFolderName;
    fuserfolder = fusersfolder + "/" + kUserFolderName;
    const bool created = !documents.isEmpty() && QDir().mkpath(fusersfolder) && ensurePrivateFolder(fuserfolder);
    if (!created || !QFileInfo(fuserfolder).isWritable()) {
        ui().messageBox(QString("Zelmora-A ne peut pas ranger vos messages dans le dossier « %1 » : ce dossier ne "
                                "peut pas être créé ou n'est pas accessible en écriture.\n\nVérifiez les droits "
                                "de votre dossier Documents, puis relancez Zelmora-A.")
                            .arg(QDir::toNativeSeparators(fuserfolder)));
        return false;
    }
    // Two copies working on the same messages would overwrite each other's files.
    m_userFolderLock = std::make_unique<QLockFile>(fusersfolder + "/." + kUserFolderName + ".lock");
    m_userFolderLock->setStaleLockTime(0);
    if (!m_userFolderLock->tryLock(0)) {
        const bool otherCopy = m_userFolderLock->error() == QLockFile::LockFailedError;
        m_userFolderLock.reset();
        ui().messageBox(otherCopy ? QString("Zelmora-A est déjà ouvert. Utilisez la fenêtre de la copie déjà "
                                            "lancée : deux copies ne peuvent pas travailler sur les mêmes "
                                            "messages.")
                                  : QString("Zelmora-A ne peut pas écrire dans le dossier « %1 ». Vérifiez les "
                                            "droits de votre dossier Documents, puis relancez Zelmora-A.")
                                        .arg(QDir::toNativeSeparators(fusersfolder)));
        return false;
    }
    return true;
}

int App::initgestionmail()
{
    m_keyFolder = std::make_unique<KeyFolderSettings>(*m_clock, ui(), applicationDirPath());
    fgestion = std::make_unique<gestionmail>(
        EngineServices{*m_clock, ui(), *this, *m_keyFolder, *m_passwords, *m_plugin, applicationDirPath(),
                       m_windows});
    const int result = fgestion->initcreate(fuserfolder);
    statusball(false);
    return result;
}

void App::Event_Close()
{
    if (!fgestion)
        return;
    fgestion->cleanoutbasket();
    fgestion->Deletesemaphore();
    m_userFolderLock.reset(); // another copy may start from here on
}

bool App::requestQuit()
{
    if (m_quitting)
        return true;
    if (!mayLoseUnsentText())
        return false;
    m_quitting = true;
    if (fgestion && fgestion->fpop->sessionOpen()) {
        // A collection under way ends first, with QUIT, so that the server lets go of what was stored; a server
        // that does not answer holds the quit up for a short while only (the next run recognises what was stored).
        waitBeforeQuitting(QString::fromUtf8("Fin de la relève en cours…"));
        connect(fgestion->fpop.get(), &POP3Socket::disconnected, m_quitWait.get(), [this] { endQuit(); },
                Qt::QueuedConnection);
        fgestion->fpop->finishSoon();
        return true;
    }
    if (fgestion && fgestion->fsmtp->finishSoon()) {
        // A letter the server is taking gets its answer first: the server keeps it whatever becomes of the line,
        // so a letter left in "Sortie" would go a second time. A server that does not answer holds the quit up for
        // a short while only, and the letter then stays in "Sortie". What the run tells the user is shown before
        // the program ends.
        waitBeforeQuitting(QString::fromUtf8("Fin de l'envoi en cours…"));
        connect(fgestion->fsmtp.get(), &smtp::runEnded, m_quitWait.get(), [this] { endQuit(); },
                Qt::QueuedConnection);
        return true;
    }
    QCoreApplication::exit(0);
    return true;
}

void App::waitBeforeQuitting(const QString &status)
{
    m_quitWait = std::make_unique<QObject>();
    QTimer::singleShot(kTransferEndWaitMs, m_quitWait.get(), [this] { endQuit(); });
    statusmessage(status);
}

void App::endQuit()
{
    // The wait's signals are done with, whichever came first; deleted later, as one of them is being delivered.
    if (!m_quitWait)
        return;
    m_quitWait.release()->deleteLater();
    // The windows stay usable while the program waits: a letter begun or taken up meanwhile is asked about too.
    if (!mayLoseUnsentText()) {
        // The user keeps working: what was agreed for this quit holds for this one only.
        m_quitting = false;
        m_textsToLose.clear();
        return;
    }
    QCoreApplication::exit(0);
}

bool App::mayLoseUnsentText()
{
    std::vector<TypedText> typed;
    for (QWidget *window : topLevelWidgets())
        if (auto holder = dynamic_cast<UnsentText *>(window))
            if (QString text = holder->unsentText(); !text.isEmpty())
                typed.push_back({window, std::move(text)});
    // Text that the user already agreed to lose, as it then stood, is not asked about again.
    const bool asked = std::all_of(typed.begin(), typed.end(), [this](const TypedText &text) {
        return std::find(m_textsToLose.begin(), m_textsToLose.end(), text) != m_textsToLose.end();
    });
    if (asked)
        return true;
    // Quitting sends the unsent messages' folders to the Trash; Return keeps them, as one key must not lose a
    // letter.
    Question question{"Des messages en cours de rédaction n'ont pas été envoyés.",
                      "Si vous quittez maintenant, le texte que vous y avez tapé sera perdu.", "Quitter sans envoyer",
                      "Annuler"};
    question.cancelIsDefault = true;
    if (!ui().question(question))
        return false;
    m_textsToLose = std::move(typed);
    return true;
}

bool App::event(QEvent *event)
{
    // The platform's quit command ("Quitter", the session ending) takes the same road as the main window.
    if (event->type() == QEvent::Quit) {
        event->setAccepted(requestQuit());
        return true;
    }
    return QApplication::event(event);
}

// Once the user has quit, no run starts any more (a click, the check timer): the program ends as soon as the
// collection under way has, and a run begun meanwhile would be cut off.
void App::lancerreleve()
{
    if (fgestion && !m_quitting)
        fgestion->LancerRX();
}

void App::lanceremission()
{
    if (fgestion && !m_quitting)
        fgestion->LancerTX();
}

void App::statusmessage(const QString &text)
{
    Window1::shared()->setStatus(text);
}

void App::statusball(bool on)
{
    Window1::shared()->setBusy(on);
}

void App::openprefdialog(int tab)
{
    // Without a running engine there are no settings to edit.
    if (!fgestion)
        return;
    Preferences dialog(
        {*fgestion, *m_keyFolder, ui(), {AutoConfigSettings::deployedService(), ProductInfo::shortVersion()}});
    dialog.initcreate(tab);
    dialog.exec();
}

void App::DoPageSetup()
{
    QPageSetupDialog dialog(fpagesetup.get(), nullptr);
    if (dialog.exec() == QDialog::Accepted)
        fpagesetupdone = true;
}

QPrinter *App::printDialog()
{
    if (!fpagesetup)
        return nullptr;
    QPrintDialog dialog(fpagesetup.get(), nullptr);
    return dialog.exec() == QDialog::Accepted ? fpagesetup.get() : nullptr;
}

void App::nouveauMessage()
{
    if (!fgestion)
        return;
    int slot = -1;
    fgestion->openNewMessageWindowWR(userfolder::kOutbox, QString(), slot);
}

bool App::preferences_Action()
{
    openprefdialog(0);
    return true;
}

bool App::AppleAproposdZelmora_Action()
{
    if (faboutopened && fAboutWindow) {
        fAboutWindow->show();
        fAboutWindow->raise();
        fAboutWindow->activateWindow();
        return true;
    }
    fAboutWindow = new AboutWindow(ui());
    connect(fAboutWindow, &AboutWindow::closed, this, [this] { faboutopened = false; });
    fAboutWindow->show();
    faboutopened = true;
    return true;
}

bool App::ClasseursEntree_Action()
{
    showFolderWindow(userfolder::kInbox);
    return true;
}

bool App::ClasseursSortie_Action()
{
    showFolderWindow(userfolder::kOutbox);
    return true;
}

bool App::ClasseursEnvoyes_Action()
{
    showFolderWindow(userfolder::kSent);
    return true;
}

bool App::ClasseursCorbeille_Action()
{
    showFolderWindow(userfolder::kTrash);
    return true;
}

void App::showFolderWindow(int folder)
{
    if (fgestion)
        fgestion->ShowClasseurWindow(folder);
}

bool App::CheckMail_Action()
{
    lancerreleve();
    return true;
}

bool App::SendMail_Action()
{
    lanceremission();
    return true;
}

bool App::AideManuel_Action()
{
    openWebPage(ui(), ProductInfo::manualUrl(ProductInfo::shortVersion()));
    return true;
}

bool App::NouveauMessage_Action()
{
    nouveauMessage();
    return true;
}

bool App::FichierFormatdImpression_Action()
{
    DoPageSetup();
    return true;
}

bool App::lastversion_Action()
{
    openWebPage(ui(), ProductInfo::updatePageUrl());
    return true;
}

void App::ActivateMySelf()
{
    if (!QFileInfo::exists(applicationFilePath()))
        return;
    if (Window1 *main = Window1::existing()) {
        main->raise();
        main->activateWindow();
    }
}
