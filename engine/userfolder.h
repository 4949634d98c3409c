#pragma once

#include "platform/message_files.h"

#include <QString>

// The layout of the user folder: the four folder directories, numbered as every engine operation that
// takes a folder expects, and the files beside them.
namespace userfolder {

inline constexpr int kInbox = 1; // "Entree": received messages
inline constexpr int kOutbox = 2; // "Sortie": queued messages and messages being composed
inline constexpr int kSent = 3; // "Envoye"
inline constexpr int kTrash = 4; // "Corbeille": messages deleted from another folder
inline constexpr int kFolderCount = 4;

inline constexpr char kIndexFile[] = "toc2.rdb";
// The index's one table: a row per message directory.
inline constexpr char kIndexSchema[] = "create table messages (classeur varchar,dossier varchar,typemessage integer,"
                                       "dest varchar,thedate date,subject varchar,nbpj integer,statut integer)";
// The keys its rows are looked up by: a message by its id (alone or within its folder), a folder's rows by the
// folder. Rows of one folder come back in the order they were added, as its window lists them.
inline constexpr const char *kIndexKeys[] = {
    "create index if not exists messages_dossier on messages (dossier, classeur)",
    "create index if not exists messages_classeur on messages (classeur)",
};
// The messages of a delete's slice, kept from before the first of them moves until the commit of their rows
// (source and target folder numbers; target 0 is the system Trash): a start after a kill lists each of them where
// its directory is.
inline constexpr char kMoveJournalSchema[] = "create table if not exists move_journal (dossier varchar,"
                                             "source integer,target integer)";
inline constexpr char kAddressBookFile[] = "adresse2.rdb";
inline constexpr char kPreferencesFile[] = "ZelmoraAPrefs.prf";

// The directory name of a folder number; the empty text outside 1 to 4.
QString folderName(int number);

} // namespace userfolder
