// The end of an outbox entry's life: sent, it moves to the sent folder; abandoned, it goes to the Trash. After a stop
// between a directory's move and its row's, the rows are made to follow the directories.
#include "engine/gestionmail.h"

#include "engine/sent_forms.h"
#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

bool gestionmail::MessageSent()
{
    const QString id = fcurrenttxmessage;
    const QString source = messageDirectory(userfolder::kOutbox, id);
    const QString target = messageDirectory(userfolder::kSent, id);
    // A directory is never moved over another one.
    if (source.isEmpty() || target.isEmpty() || QFileInfo::exists(target))
        return false;
    if (const int slot = GetMessageWindowForID(id); slot != -1) {
        fmessagewindow[slot]->Close();
        KillMessageWindow(slot);
    }
    if (!QDir().rename(source, target))
        return false;
    // A sent message keeps no record of its forms: moved back to the outbox, it would go whole again.
    QFile::remove(QDir(target).filePath(QLatin1String(sentforms::kFile)));
    listAsSent(id);
    return true;
}

bool gestionmail::movedToSentFolder(const QString &id) const
{
    const QString source = messageDirectory(userfolder::kOutbox, id);
    return !source.isEmpty() && !QFileInfo::exists(source) && QFileInfo(messageDirectory(userfolder::kSent, id)).isDir();
}

void gestionmail::listAsSent(const QString &id)
{
    // Its row keeps what it lists, read from the entry when it was queued; it changes folder and takes the day
    // it was sent, without the entry's database being opened again.
    const QString sentFolder = userfolder::folderName(userfolder::kSent);
    fdb.execute(QStringLiteral("update messages set classeur=?, thedate=? where dossier=?"),
                {sentFolder, datetodbdate(m_clock.now().date()), id});
    fdb.commit();
    if (FolderWindowView *window = fclasseurwindow[userfolder::kSent]) {
        const std::optional<SqlRows> row = fdb.select(
            QStringLiteral("select dest, thedate, subject, typemessage, nbpj, statut from messages where dossier=?"),
            {id});
        if (row && !row->isEmpty())
            window->AddARow(id, row->value(0, 0).toString(), row->value(0, 1).toString(), row->value(0, 2).toString(),
                            row->value(0, 3).toInt(), row->value(0, 4).toInt(), row->value(0, 5).toInt());
    }
}

void gestionmail::cleanoutbasket()
{
    const QString outbox = fclasseurs[userfolder::kOutbox];
    if (outbox.isEmpty())
        return;
    const QStringList entries = files::entriesSortedByName(outbox);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString entry = outbox + QLatin1Char('/') + *it;
        // Queued mail has its "corps.txt"; a directory without one was opened in a composer and never sent.
        if (QFileInfo(entry).isDir() && !QFileInfo::exists(entry + QLatin1String("/corps.txt")))
            files::moveToTrash(entry);
    }
}

void gestionmail::reconcileOutbox()
{
    const QString outbox = fclasseurs[userfolder::kOutbox];
    if (outbox.isEmpty())
        return;
    // Only the outbox's rows are read: the index may list the whole correspondence of years.
    const std::optional<SqlRows> rows = fdb.select(QStringLiteral("select dossier from messages where classeur=?"),
                                                   {userfolder::folderName(userfolder::kOutbox)});
    if (!rows)
        return;
    QSet<QString> listed;
    for (int row = 0; row < rows->size(); ++row) {
        const QString id = rows->value(row, 0).toString();
        listed.insert(id);
        if (movedToSentFolder(id))
            listAsSent(id);
    }
    bool added = false;
    for (const QString &id : files::entriesSortedByName(outbox)) {
        const QString dir = QDir(outbox).filePath(id);
        // Only queued entries (a directory without its text is a draft), and never a second row for an id.
        if (listed.contains(id) || !QFileInfo::exists(QDir(dir).filePath(QLatin1String(messagefiles::kBody))))
            continue;
        const std::optional<SqlRows> elsewhere =
            fdb.select(QStringLiteral("select 1 from messages where dossier=?"), {id});
        if (elsewhere && elsewhere->isEmpty())
            added = indexMessage(userfolder::kOutbox, dir, id) || added;
    }
    if (added)
        fdb.commit();
}
