#pragma once

#include "engine/mail_settings.h"
#include "engine/messageinfos.h"
#include "engine/received_filing.h"
#include "engine/received_ids.h"
#include "platform/files.h"
#include "platform/pop3listing.h"
#include "platform/sqldatabase.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppServices;
class CheckTimer;
class ComposerView;
class FolderWindowView;
class Clock;
class KeyFolderSettings;
class PasswordStore;
class ReceiveHost;
class SendHost;
class ReadingWindowView;
class RegisteredWindow;
class Typage;
class UiServices;
class WindowFactory;
class ZelvaronPlugin;
class gestionphone;
class pop;
class smtp;
struct OutboxEntryForms;

// What the engine works with, all owned by the application object and living longer than the engine.
struct EngineServices
{
    const Clock &clock;
    UiServices &ui;
    AppServices &app;
    KeyFolderSettings &keys;  // the application's key-folder path and default key
    PasswordStore &passwords; // the desktop keyring, when there is one
    const ZelvaronPlugin &plugin; // the cryptography and MIME library, loaded at start
    QString applicationFolder; // where the pilot switch file "invita.txt" is looked for
    WindowFactory *windows = nullptr; // makes the folder, reading and composer windows; none opens without it
};

// The mail engine: the single object that keeps the message store, the index, the settings and the
// registry of open windows. Windows and the transfer reach it and call its operations directly. The settings
// of the preferences file are its MailSettings properties.
class gestionmail : public MailSettings
{
public:
    static constexpr int kFolderSlots = 30;
    // Reading windows and composers open at once, each.
    static constexpr int kWindowSlots = 99;

    explicit gestionmail(const EngineServices &services);
    ~gestionmail();
    gestionmail(const gestionmail &) = delete;
    gestionmail &operator=(const gestionmail &) = delete;

    // The user folder: the folder directories, the index, the address book and the preferences file.
    QString fuserfolder;
    // Folder directories (absolute paths) by folder number, 1 "Entree" to 4 "Corbeille"; entry 0 unused. A
    // number keeps its directory whatever else is missing: the entry of a directory that could not be made
    // stays empty, and nothing may be stored through an empty entry.
    std::array<QString, kFolderSlots + 1> fclasseurs;
    // Folder numbers in use (4 after start-up); entries within it may be empty, see fclasseurs.
    int fnbclasseurs = 0;
    int fnbMaxClasseur = 0;
    // The index "toc2.rdb"; not connected when it could be neither opened nor created.
    SqlDatabase fdb;
    int fnbmaxmessagewindow = 0;
    int fnbmaxmessageWRwindow = 0;

    // The open windows: the folder window of each folder number, reading windows and composers by slot;
    // entry 0 unused. The engine does not own them: a window lives until it closes, and then unregisters.
    std::array<FolderWindowView *, kFolderSlots + 1> fclasseurwindow{};
    std::array<ReadingWindowView *, kWindowSlots + 1> fmessagewindow{};
    std::array<ComposerView *, kWindowSlots + 1> fmessageWRwindow{};

    std::unique_ptr<pop> fpop;
    std::unique_ptr<smtp> fsmtp;
    std::unique_ptr<CheckTimer> fchecktimer;
    std::unique_ptr<gestionphone> fgestionphonebook;
    std::unique_ptr<Typage> fTypage;
    // Header-name prefixes the reading window hides.
    QStringList fboringheaders;

    // Counter of the ids of composed messages: from 10000 at every start, one more per message.
    int fserialsend;
    QString fcurrenttxmessage;
    // The SMTP server's ports for mail and for submission (fPrefsubmit); benchmarks point them at a private
    // server.
    quint16 fSmtpPort = 25;
    quint16 fSubmissionPort = 587;
    qint32 fserialexportnumber = 0;
    QString fserialnumberfilename;
    QString fpreffilename;
    // 1 turns on the composer's DMP fields (pilot sites only).
    qint32 fDMP = 0;

    // Starts the engine on the user folder: settings, default key, address book, mail clients, the four
    // folders and the index. 0, or -1 when the user folder or the index is unusable (the user has been told).
    int initcreate(const QString &folder);
    // Registers the folder directories of `folder` under their fixed numbers. Returns 0.
    int LoadClasseurs(const QString &folder);

    // Reads the preferences file of `folder` into the settings; without one, the Preferences window opens.
    void LoadSMTPPOPPrefs(const QString &folder);
    // Writes every setting to the preferences file of the user folder (the user is told when it cannot be
    // written), then re-arms the check timer.
    void SaveSMTPPOPPrefs();
    void settimer();

    // At quit: outbox directories without "corps.txt", opened in a composer and never sent, go to the Trash.
    void cleanoutbasket();
    // Sends every outbox entry, in queue order, each in up to three forms, over one SMTP connection on a new
    // client, unless a transfer runs; the outbox window closes in every case. An entry without any recipient,
    // or whose per-message database cannot be read, stays in the outbox and the user is told.
    void LancerTX();
    // The send run's side of the SMTP client: the next entry to send with the forms it has left, and the
    // record of each form the server accepted (see SendHost).
    std::optional<OutboxEntryForms> nextOutboxEntry();
    QString outboxFormSent(const QString &id, const QString &mode);
    // Every form of the current outbox entry (fcurrenttxmessage) has been accepted: it moves to the sent
    // folder. False when it could not move.
    bool MessageSent();

    void Deletesemaphore();
    void writesemaphore(int n);

    // Why a collection cannot run now, in words for the user; empty when it can. Mail must never be taken
    // off the server while there is no inbox to store it in or no index to list it.
    QString receiveRefusal() const;
    // Starts a collection of the POP3 account into the inbox; does nothing while a transfer runs, and shows
    // why on the status line when no collection can run.
    void LancerRX();

    void initboringheaders();

    // Shows the folder window of `folder`, brought to the front when open. True when it was created.
    bool ShowClasseurWindow(int folder);
    void KillClasseurWindow(int folder);
    // Shows message `id` of `folder` in a reading window, brought to the front when one shows it already.
    // Always false.
    bool openmessagewindow(int folder, const QString &id);
    // The slot of the reading window that shows `id`, or -1.
    int GetMessageWindowForID(const QString &id) const;
    // The lowest free reading-window slot, or -1.
    int GetNewMessageWindowNum() const;
    void KillMessageWindow(int slot);
    // Brings the composer of outbox message `id` to the front, or opens a composer on a new outbox message
    // of `folder` (always 2); `slot` is the new composer's slot, -1 when none opened. Always false.
    bool openNewMessageWindowWR(int folder, const QString &id, int &slot);
    // The slot of the composer of `id`, or -1.
    int GetMessageWRWindowForID(const QString &id) const;
    // The lowest free composer slot, or -1.
    int GetNewMessageWRWindowNum() const;
    void KillMessageWRWindow(int slot);
    // Drops every slot that still holds `window`: a window going away unregisters itself even when it was never
    // closed, so that the registry keeps no pointer to a deleted window.
    void forgetWindow(const RegisteredWindow *window);
    // True when a folder, reading or composer window is open; the main window does not count.
    bool thereisatleastawindow() const;
    void RefreshAllWindows();

    // Makes the outbox directory of a new composed message with its empty "infos2.rdb" and returns its id;
    // the empty text when the directory cannot be made (the user is told).
    QString createemptynewmessagefolder();

    // The per-message database of a message directory (see MessageInfos).
    int Createinfos2Db(const QString &messageDir);
    std::unique_ptr<SqlDatabase> opendbforwrmessage(const QString &messageDir);
    static void getOneInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number);
    static void getSummaryInfoDBToken(SqlDatabase &db, const QString &token, QString &value, int &number);

    // Writes a decrypted text into the export folder as a new file: end markers ensured, CR line ends, Mac OS
    // Roman. name is the file name of scheme 1 (the message id, "." and fextension): it keeps only its last path
    // component, and the same message exported again replaces its earlier file in one step. The other schemes of
    // fformatnomfichier number their names and never replace a file: a taken name gets a counter before its
    // extension. False, after telling the user, when the export folder is missing or the file cannot be written.
    bool exporter(const QString &text, const QString &name);
    // The name of scheme 2, 3 or 4 for text; advances the counter kept in the counter file.
    QString getuniqueexportfilename(int scheme, const QString &text);
    // The export counter fserialexportnumber from and to "zelmcnt.txt" in the Documents folder.
    void ReadSerialNumber();
    bool writeserialnumber();
    // The export folder from an absolute path. False, with the folder unchanged, for a path that is not
    // absolute or that the preferences file could not keep as it is.
    bool setexportfolder(const QString &path);
    // The French accented vowels é è ë ê à î ï ô ù û and their capitals made plain; other letters unchanged.
    static QString supressaccents(const QString &s);
    // Texts are Unicode here, so each character stands for itself: the text comes back unchanged.
    static QString unictoascii(const QString &s);
    static QString myencode8bits(const QString &s);

    // The correspondent, subject, copy lists, type code and date of a stored message: from the header of its
    // "brut.txt", or, for a composed message, from its "infos2.rdb". Received mail is named by its author,
    // composed mail by its "To" recipients. The type code changes only for a type header (1 network, 3 S/MIME);
    // what the message does not give keeps "???", "" and today. Always true.
    bool readBrutheader(const QString &dir, int folder, QString &dest, QString &subject, QString &cc, QString &bcc,
                        int &type, QDate &d);
    // The day of a "Date" header's text as the reader cuts it (" Mon, 5 Mar 2012 10"): day, English month
    // and year after the first blank. False, with d untouched, when any is missing or the day does not exist.
    static bool Myparsedate(const QString &s, QDate &d);
    // At least one character, all digits.
    static bool Isnumber(const QString &s);
    // At least one character, all after "9" (letters; no digit, blank, "," or ".").
    static bool isalpha(const QString &s);
    // "01" to "12" for "Jan" to "Dec" in any case; "" otherwise.
    static QString moistonum(const QString &s);

    // Read status of a message directory, kept in its "statut.dat": 0 unread (also without the file), 1 read.
    static int readstatus(const QString &dir);
    // Replaces "statut.dat" with the status; a file that cannot be written is left as it was.
    static void writestatus(const QString &dir, int status);

    // Turns a stored message of a folder into its readable form: "corps.txt" (decrypted, cut out of an
    // S/MIME message or split out of a clear one) and the attachments in "PJ"; a decrypted text is exported
    // when the settings ask. A message that holds "corps.txt" is left alone unless `force`. A decryption
    // failure is written into "corps.txt" for the user. Forced, the message is counted again in the index:
    // a reprocessing that decrypts its attachments lists them. A letter the user wrote (no "brut.txt") is left
    // as its composer wrote it. False when the message directory is missing or a file could not be read or
    // written, so that the received original is kept.
    bool ProcessMessage(int folder, const QString &id, bool force);
    // ProcessMessage for a message just received into dir (not yet under its id in the inbox), from its source
    // and raw body in memory.
    bool ProcessReceived(const QString &dir, const QString &id, const QByteArray &source, const QByteArray &rawBody);

    // The receive run's store (see ReceiveHost). A received message is written and processed in a hidden
    // directory of the inbox, then listed in the index with the account's unique id of the message, committed
    // together with the messages filed about the same time, and only then given its id as name and shown; the
    // server may delete it once makeReceivedDurable() has put it on the disk.
    static constexpr char kReceivingPrefix[] = ".reception-";
    // Completes the hidden directories of messages that were filed, removes the others.
    void tidyInbox();
    // Whether the message a kept unique id names still has its source; the id is forgotten when not.
    bool receptionStillStored(const QByteArray &uniqueId);
    // Whether the received message id still has its source, in the inbox or the trash.
    bool sourceKept(const QString &id) const;
    bool fileReceived(const QString &dir, const QString &id, const QString &account, const QByteArray &uniqueId,
                      const QByteArray &listedSize);
    // Commits the received messages filed and not yet committed, names their directories and shows their rows.
    bool commitReceived();
    bool makeReceivedDurable();
    bool syncReceivedInBackground();

    // Indexes the message directory dir of folder and shows it in that folder's open window. True once its
    // row is committed: only then may the server copy of a received message go.
    bool Load1Message(int folder, const QString &dir);
    // Moves message id from folder `from` to folder `to` and lists it there, closing its reading window first.
    // False when it could not move (the target holds a directory of that name, say): it is then listed
    // where it stayed. A row whose directory is no longer in `from` (the letter was sent meanwhile, say) only
    // leaves the index.
    bool move1message(int from, int to, const QString &id);
    // Moves message id of folder `from` into the system Trash, out of the index; `to` is not used. False,
    // with the message listed where it stayed, when the Trash refused it.
    bool delete1message(int from, int to, const QString &id);
    // One slice of the folder window's delete of many messages of folder `from`: out of the trash into the system
    // Trash, out of any other folder into the trash. The ids are journaled and committed before any of them moves;
    // then they go from the first, as delete1message or move1message takes them, for as long as goOn() holds (one
    // at least), and their rows are committed with the journal's clearing, once: a kill in between is settled at
    // the next start. How many ids went; 0, with nothing moved, when the journal could not be written. Its span does
    // not let the event loop run, so that nothing else writes to the index meanwhile.
    int deleteSlice(int from, const QStringList &ids, const std::function<bool()> &goOn);
    // Rebuilds the index of a new "toc2.rdb" from the folder directories, under the progress window: every
    // message directory that holds its "corps.txt".
    void reloadfromfolders();
    // Year, month and day as "2012-03-05".
    static QString datetodbdate(const QDate &d);
    // "ZELVARON" for 1, "S/MIME" for 2 and 3, "En Clair" for anything else.
    static QString TypeMessageToStr(int type);
    // Sets the read mark of message id in the open window of folder, if there is one.
    void changestatus(int folder, const QString &id, int status);
    // The directory of message id in folder; empty when the folder has no directory or id is no plain name.
    QString messageDirectory(int folder, const QString &id) const;

private:
    void createReceiveClient();
    // A new SMTP client reporting to the engine.
    std::unique_ptr<smtp> newSmtpClient();
    bool prepareUserFolder(const QString &folder);
    void setPrefsReaderDefaults();
    void setPilotSwitch();
    void createFolderDirectories(const QString &folder);
    void reportMissingFolders(const QString &folder);
    int openIndex(const QString &folder);
    bool hasIndexTable();
    // The indexes of the keys the index table is looked up by, and the journal of deletes, made when missing; not
    // committed.
    bool completeIndexSchema();
    // The messages of a delete cut between the commit of its journal and the commit of its rows (a kill): each is
    // listed where its directory is, once. Only the journaled ids are looked at.
    void settleMoveJournal();
    // Message id has exactly one row in folder when its directory is there, none otherwise.
    void listOnceWhereItIs(int folder, const QString &id);
    // Keeps the ids of a slice of moves out of `from` into `to` (0: the system Trash), committed.
    bool journalMoves(int from, int to, const QStringList &ids);
    // The outbox rows made to follow its directories after a stop between the two (a kill, a power cut): a
    // queued entry without its row is listed, a row whose entry went to the sent folder follows it.
    void reconcileOutbox();
    // What the index lists of a message, and its folder window shows.
    struct IndexRow
    {
        QString dossier, dest, thedate, subject;
        int typemessage = 0, nbpj = 0, statut = 0;
    };
    // The index row of a message directory, read from its files; listed under dossier, or the directory's name.
    IndexRow readIndexRow(int folder, const QString &dir, const QString &dossier = {});
    // Adds the row to the index, not committed.
    bool insertRow(int folder, const IndexRow &row);
    // Pushes the row to the folder's open window.
    void showRow(int folder, const IndexRow &row);
    // The index row of a message directory, added but not committed, and pushed to its folder's window; listed
    // under dossier, or the directory's name.
    bool indexMessage(int folder, const QString &dir, const QString &dossier = {});
    // The index row of message id and its row in the folder's open window take the attachments its "PJ" holds
    // now, counted as indexing counts them.
    void recountAttachments(int folder, const QString &id);
    // Only received mail has its source, wherever it is kept; a letter the user wrote never has one.
    static bool isReceived(const QString &dir);
    bool processStored(const QString &dir, int folder, const QString &id, bool force, const QByteArray *source,
                       const QByteArray *rawBody);
    void keepListed(int folder, const QString &dir);
    // Whether message id is still in folder, its directory at source. A row whose directory has left the folder is
    // taken out of the index, and nothing else is touched.
    bool stillInFolder(int folder, const QString &id, const QString &source);
    // Closes the reading window of id when it shows that folder's message, and deletes the id's rows in the folder.
    void forgetMessage(const QString &id, int folder);
    void unlistMessage(int folder, const QString &id);
    // Commits the index, unless a slice of a delete will.
    bool commitIndex();
    bool m_commitsDeferred = false;
    FolderWindowView *folderWindow(int folder) const;
    QString preferencesFile() const;
    QString keyringAccount() const;
    QString counterFile() const;

    const Clock &m_clock;
    UiServices &m_ui;
    AppServices &m_app;
    KeyFolderSettings &m_keys;
    PasswordStore &m_passwords;
    const ZelvaronPlugin &m_plugin;
    QString m_applicationFolder;
    WindowFactory *m_windows;
    // The client of the last send run, kept until the next one: it may still be saying QUIT, or be inside the
    // event that ended its run.
    std::unique_ptr<smtp> m_reportingSmtp;
    // The outbox entries the send run has still to take, in queue order, and the one being sent.
    QStringList m_sendQueue;
    struct SendingEntry
    {
        QString id;
        QString directory;
        QStringList modes; // of its forms
        QStringList sent;  // the modes the server accepted, in this run or an earlier one
    };
    SendingEntry m_sending;
    QString finishSentEntry();
    // The row of a message whose directory is in the sent folder follows it there.
    void listAsSent(const QString &id);
    // The entry's directory left the outbox for the sent folder.
    bool movedToSentFolder(const QString &id) const;
    MessageInfos m_infos;
    // What the SMTP clients report to.
    std::unique_ptr<SendHost> m_sendHost;
    bool m_userFolderReady = false;
    // What the POP3 client asks of the engine during a collection.
    std::unique_ptr<ReceiveHost> m_receiveHost;
    // Makes a collection's messages durable: opened when the session starts, so that it reports any failure to
    // write them to the disk.
    std::unique_ptr<files::FileSystemSync> m_inboxSync;
    // The unique ids of received messages whose server copy may still be there, in fdb.
    ReceivedIds m_receivedIds{fdb};
    // The received messages filed in fdb's open transaction, waiting for its commit.
    ReceivedFiling m_receivedFiling{fdb};
};
