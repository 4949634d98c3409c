#pragma once

#include "engine/app_services.h"
#include "windows/print_services.h"

#include <QApplication>
#include <QLockFile>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

class AboutWindow;
class ClientWindows;
class Clock;
class KeyFolderSettings;
class PasswordStore;
class QPrinter;
class UiServices;
class WindowFactory;
class ZelvaronPlugin;
class gestionmail;

// The application object: starts the program (plug-in, menus, main window, mail engine), ends it
// (abandoned drafts and the status file go), serves the menu commands that belong to no window and
// carries the main window's status line and busy wheel for the rest of the client.
class App : public QApplication, public AppServices, public PrintServices
{
    Q_OBJECT

public:
    App(int &argc, char **argv);
    ~App() override;

    // The one application object of the program.
    static App *instance();

    // Desktop services by default; tests hand in a recording double before start-up.
    void setUiServices(UiServices *ui);
    UiServices &ui() const;
    // What makes the folder, reading and composer windows that the engine opens: the program's own windows
    // by default; tests hand in fakes before start-up.
    void setWindowFactory(WindowFactory *windows);

    // Start-up before the event loop: the plug-in, the menu bar and its bindings, the main window.
    // False, after telling the user why, when the program cannot run.
    bool launch(const QString &pluginPath);

    // The application's Open event, raised once the event loop runs. False, after telling the user
    // why, when the user folder cannot be used; the engine is then not started.
    bool Event_Open();
    // The application's Close event, when the program quits.
    void Event_Close();
    int initgestionmail();

    // Quitting, from the "Quitter" command or the main window's close box; false when the user
    // chose to keep typed text that quitting would lose.
    bool requestQuit();

    void lancerreleve() override;
    void lanceremission();
    void statusmessage(const QString &text) override;
    void statusball(bool on) override;
    // The Preferences window on that tab (0 is the first); returns once it has closed.
    void openprefdialog(int tab) override;
    // Brings the running program to the front, its main window raised and active, as long as the program's
    // own executable is still there.
    void ActivateMySelf();
    void DoPageSetup() override;
    bool pageSetupDone() const override { return fpagesetupdone; }
    QPrinter *printDialog() override;
    // A new composer with a new outgoing message ("Nouveau" and "NouveauMessage").
    void nouveauMessage();

    const ZelvaronPlugin &plugin() const { return *m_plugin; }
    const Clock &clock() const { return *m_clock; }
    // The key-folder path and the user's key name (fKeyFolderPath, fdefaultKey) with their discovery.
    KeyFolderSettings &keyFolder() const { return *m_keyFolder; }

    bool faboutopened = false;
    QPointer<AboutWindow> fAboutWindow;
    std::unique_ptr<gestionmail> fgestion;
    QString fuserfolder;
    QString fusersfolder;
    bool fpagesetupdone = false;
    std::unique_ptr<QPrinter> fpagesetup;

protected:
    bool event(QEvent *event) override;

private:
    void bindMenuHandlers();
    bool prepareUserFolder();
    // Asks before text typed in a window and not sent is lost, unless the user has agreed to lose it as it
    // stands; false when the user keeps it.
    bool mayLoseUnsentText();
    // The program waits for a transfer to end before it ends, for a while at most; the status line says so.
    void waitBeforeQuitting(const QString &status);
    void endQuit();
    void showFolderWindow(int folder);

    bool preferences_Action();
    bool AppleAproposdZelmora_Action();
    bool ClasseursEntree_Action();
    bool ClasseursSortie_Action();
    bool ClasseursEnvoyes_Action();
    bool ClasseursCorbeille_Action();
    bool CheckMail_Action();
    bool SendMail_Action();
    bool AideManuel_Action();
    bool NouveauMessage_Action();
    bool FichierFormatdImpression_Action();
    bool lastversion_Action();

    std::unique_ptr<UiServices> m_desktopUi;
    UiServices *m_ui = nullptr;
    std::unique_ptr<ClientWindows> m_clientWindows;
    WindowFactory *m_windows = nullptr;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<ZelvaronPlugin> m_plugin;
    std::unique_ptr<KeyFolderSettings> m_keyFolder;
    std::unique_ptr<PasswordStore> m_passwords;
    std::unique_ptr<QLockFile> m_userFolderLock;
    QTranslator m_qtTranslator;
    bool m_quitting = false;
    // What holds the wait at quit (the transfer's end, the time limit) while it lasts.
    std::unique_ptr<QObject> m_quitWait;
    // Texts typed and not sent that the user agreed to lose by quitting, each with its window.
    struct TypedText
    {
        QPointer<QWidget> window;
        QString text;
        bool operator==(const TypedText &) const = default;
    };
    std::vector<TypedText> m_textsToLose;
};
