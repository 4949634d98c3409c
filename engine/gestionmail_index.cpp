// The index "toc2.rdb": one row per message directory of the four folders, following the directories as
// messages are stored, moved and deleted, and rebuilt from them when the file is new.
#include "engine/gestionmail.h"

#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "platform/files.h"
#include "platform/message_type.h"
#include "platform/texthelpers.h"
#include "platform/uiservices.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr char kInsertRow[] = "insert into messages (classeur,dossier,typemessage,dest,thedate,subject,nbpj,statut) "
                              "values (?,?,?,?,?,?,?,?)";
constexpr char kDeleteRows[] = "delete from messages where classeur=? and dossier=?";
constexpr char kCountRows[] = "select count(*) from messages where classeur=? and dossier=?";
constexpr char kUpdateAttachments[] = "update messages set nbpj=? where classeur=? and dossier=?";
constexpr char kJournalMove[] = "insert into move_journal (dossier,source,target) values (?,?,?)";
constexpr char kJournaledMoves[] = "select dossier,source,target from move_journal";
constexpr char kClearJournal[] = "delete from move_journal";
// The target of a move out of the store, in the journal.
constexpr int kSystemTrash = 0;

// The attachments of a message: the entries of "PJ" once it is processed, else the paths its composer listed.
int attachmentCount(const QDir &messageDir)
{
    const QString attachments = messageDir.filePath(QString::fromLatin1(messagefiles::kAttachments));
    // Listed straight away: a processed message has its folder, and is then counted without a look-up first.
    if (const std::optional<int> count = files::entryCount(attachments))
        return *count;
    // A "PJ" that is no folder still stands for the attachments: there are none to count.
    if (QFileInfo::exists(attachments))
        return 0;
    const std::optional<QByteArray> list =
        files::readAll(messageDir.filePath(QString::fromLatin1(messagefiles::kAttachmentList)));
    if (!list || list->isEmpty())
        return 0;
    return static_cast<int>(list->count('|')) + 1;
}

// A message id names one directory inside a folder, never a path.
bool isPlainName(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && !id.contains(u'/');
}

} // namespace

QString gestionmail::datetodbdate(const QDate &d)
{
    return QString::number(d.year()) + u'-' + TextHelpers::mystr(d.month()) + u'-' + TextHelpers::mystr(d.day());
}

QString gestionmail::TypeMessageToStr(int type)
{
    return messageTypeText(type);
}

bool gestionmail::Load1Message(int folder, const QString &dir)
{
    // Committed on its own: a received message's server copy goes only once its row is safe.
    return indexMessage(folder, dir) && commitIndex();
}

bool gestionmail::commitIndex()
{
    return m_commitsDeferred || fdb.commit();
}

bool gestionmail::move1message(int from, int to, const QString &id)
{
    const QString source = messageDirectory(from, id);
    if (!stillInFolder(from, id, source))
        return false;
    forgetMessage(id, from);
    const QString target = messageDirectory(to, id);
    // A directory is never moved over another one.
    if (target.isEmpty() || QFileInfo::exists(target) || !QDir().rename(source, target)) {
        keepListed(from, source);
        return false;
    }
    Load1Message(to, target);
    return true;
}

bool gestionmail::delete1message(int from, int /*to*/, const QString &id)
{
    const QString source = messageDirectory(from, id);
    if (!stillInFolder(from, id, source))
        return false;
    forgetMessage(id, from);
    if (!files::moveToTrash(source)) {
        keepListed(from, source);
        return false;
    }
    return true;
}

int gestionmail::deleteSlice(int from, const QStringList &ids, const std::function<bool()> &goOn)
{
    if (ids.isEmpty())
        return 0;
    const int to = from == userfolder::kTrash ? kSystemTrash : userfolder::kTrash;
    // Nothing moves that a kill could leave unlisted.
    if (!journalMoves(from, to, ids)) {
        m_ui.beep();
        return 0;
    }
    m_commitsDeferred = true;
    qsizetype taken = 0;
    do {
        const QString &id = ids.at(taken++);
        if (to == kSystemTrash)
            delete1message(from, userfolder::kTrash, id);
        else
            move1message(from, to, id);
    } while (taken < ids.size() && goOn());
    m_commitsDeferred = false;
    fdb.execute(QString::fromLatin1(kClearJournal));
    fdb.commit();
    return static_cast<int>(taken);
}

bool gestionmail::journalMoves(int from, int to, const QStringList &ids)
{
    for (const QString &id : ids)
        if (!fdb.execute(QString::fromLatin1(kJournalMove), {id, from, to}))
            return false;
    return fdb.commit();
}

void gestionmail::settleMoveJournal()
{
    const std::optional<SqlRows> moves = fdb.select(QString::fromLatin1(kJournaledMoves));
    if (!moves || moves->isEmpty())
        return;
    // Some moved, some not: the rows of the slice were lost with it, its directories are where the kill left them.
    for (int row = 0; row < moves->size(); ++row) {
        const QString id = moves->value(row, 0).toString();
        listOnceWhereItIs(moves->value(row, 1).toInt(), id);
        listOnceWhereItIs(moves->value(row, 2).toInt(), id);
    }
    fdb.execute(QString::fromLatin1(kClearJournal));
    fdb.commit();
}

void gestionmail::listOnceWhereItIs(int folder, const QString &id)
{
    const QString dir = messageDirectory(folder, id);
    if (dir.isEmpty())
        return; // the system Trash: nothing there is listed
    const QString classeur = userfolder::folderName(folder);
    const std::optional<SqlRows> rows = fdb.select(QString::fromLatin1(kCountRows), {classeur, id});
    const bool present = QFileInfo(dir).isDir();
    if (!rows || rows->value(0, 0).toInt() == (present ? 1 : 0))
        return;
    fdb.execute(QString::fromLatin1(kDeleteRows), {classeur, id});
    if (present)
        indexMessage(folder, dir, id);
}

void gestionmail::reloadfromfolders()
{
    ProgressWindowView *progress = m_windows ? m_windows->newProgressWindow() : nullptr;
    if (progress)
        progress->Show();
    const int folders = std::clamp(fnbclasseurs, 0, kFolderSlots);
    for (int i = 1; i <= folders; ++i) {
        // A folder that could not be made has no directory to walk (an empty path is the working folder).
        if (fclasseurs[i].isEmpty())
            continue;
        // The listing tells directories from files: no entry is looked up to know its kind.
        const std::vector<files::FolderEntry> items = files::entriesWithKindSortedByName(fclasseurs[i]);
        if (progress)
            progress->setFolder(QString::number(i) + u'/' + QString::number(folders), static_cast<int>(items.size()));
        const QDir folder(fclasseurs[i]);
        for (std::size_t j = 0; j < items.size(); ++j) {
            const files::FolderEntry &item = items[j];
            if (item.name.startsWith(u'.') || !item.isFolder)
                continue;
            const QString dir = folder.filePath(item.name);
            const QString body = dir + u'/' + QLatin1String(messagefiles::kBody);
            if (!QFileInfo::exists(body)) {
                // Only processed or queued messages: a draft waits for the next rebuild. A received message
                // stored without its text (HTML-only mail used to be) is processed now rather than dropped from
                // every list, its server copy being gone.
                if (!isReceived(dir))
                    continue;
                ProcessMessage(i, item.name, false);
                if (!QFileInfo::exists(body))
                    continue;
            }
            if (progress)
                progress->setMessage(static_cast<int>(j) + 1, item.name);
            indexMessage(i, dir, item.name);
        }
    }
    // One transaction for the whole rebuild.
    fdb.commit();
    if (progress)
        progress->Close();
}

void gestionmail::changestatus(int folder, const QString &id, int status)
{
    if (FolderWindowView *window = folderWindow(folder))
        window->changestatus(id, status);
}

bool gestionmail::indexMessage(int folder, const QString &dir, const QString &name)
{
    const IndexRow row = readIndexRow(folder, dir, name);
    const bool inserted = insertRow(folder, row);
    showRow(folder, row);
    return inserted;
}

gestionmail::IndexRow gestionmail::readIndexRow(int folder, const QString &dir, const QString &name)
{
    const QDir messageDir(dir);
    IndexRow row;
    row.dossier = name.isEmpty() ? messageDir.dirName() : name;
    row.statut = readstatus(dir);
    QString cc;
    QString bcc;
    QDate d;
    readBrutheader(dir, folder, row.dest, row.subject, cc, bcc, row.typemessage, d);
    row.thedate = datetodbdate(d);
    row.nbpj = attachmentCount(messageDir);
    return row;
}

bool gestionmail::insertRow(int folder, const IndexRow &row)
{
    // Texts from a message are values, never statement text.
    return fdb.execute(QString::fromLatin1(kInsertRow), {userfolder::folderName(folder), row.dossier, row.typemessage,
                                                         row.dest, row.thedate, row.subject, row.nbpj, row.statut});
}

void gestionmail::showRow(int folder, const IndexRow &row)
{
    if (FolderWindowView *window = folderWindow(folder))
        window->AddARow(row.dossier, row.dest, row.thedate, row.subject, row.typemessage, row.nbpj, row.statut);
}

void gestionmail::recountAttachments(int folder, const QString &id)
{
    const QString dir = messageDirectory(folder, id);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    const int nbpj = attachmentCount(QDir(dir));
    // The window shows what the index keeps.
    if (!fdb.execute(QString::fromLatin1(kUpdateAttachments), {nbpj, userfolder::folderName(folder), id})
        || !fdb.commit())
        return;
    if (FolderWindowView *window = folderWindow(folder))
        window->setAttachmentCount(id, nbpj);
}

bool gestionmail::stillInFolder(int folder, const QString &id, const QString &source)
{
    if (source.isEmpty())
        return false;
    if (QFileInfo(source).isDir())
        return true;
    // Listed by a window that read the index before the message went (a letter sent since, say): the message
    // itself, and its reading window, are where it went.
    unlistMessage(folder, id);
    return false;
}

void gestionmail::forgetMessage(const QString &id, int folder)
{
    // The same id may be shown from another folder; that window stays.
    if (const int slot = GetMessageWindowForID(id); slot != -1 && fmessagewindow[slot]->folder() == folder) {
        fmessagewindow[slot]->Close();
        KillMessageWindow(slot);
    }
    unlistMessage(folder, id);
}

void gestionmail::unlistMessage(int folder, const QString &id)
{
    fdb.execute(QString::fromLatin1(kDeleteRows), {userfolder::folderName(folder), id});
    commitIndex();
}

void gestionmail::keepListed(int folder, const QString &dir)
{
    // A message that could not leave its folder is listed there again; one that is gone is not.
    if (QFileInfo(dir).isDir())
        Load1Message(folder, dir);
}

QString gestionmail::messageDirectory(int folder, const QString &id) const
{
    if (folder < 1 || folder > kFolderSlots || fclasseurs[folder].isEmpty() || !isPlainName(id))
        return {};
    return QDir(fclasseurs[folder]).filePath(id);
}

FolderWindowView *gestionmail::folderWindow(int folder) const
{
    return folder >= 1 && folder <= kFolderSlots ? fclasseurwindow[folder] : nullptr;
}
