#pragma once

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
inline constexpr char kAddressBookFile[] = "adresse2.rdb";
inline constexpr char kPreferencesFile[] = "ZelmoraAPrefs.prf";

// The directory name of a folder number; the empty text outside 1 to 4.
QString folderName(int number);

} // namespace userfolder

// The entries of a message directory.
namespace messagefiles {

inline constexpr char kSource[] = "brut.txt"; // the received message as it came
inline constexpr char kRawBody[] = "corpsbrut.txt"; // body as received, or the armoured body to send
inline constexpr char kBody[] = "corps.txt"; // readable body, Windows-1252; its presence marks "processed"/"queued"
inline constexpr char kStatus[] = "statut.dat"; // read status
inline constexpr char kInfos[] = "infos2.rdb"; // per-message database of a composed message
inline constexpr char kAttachmentList[] = "infopj.txt"; // attached paths joined by "|"
inline constexpr char kContainer[] = "pj.zqz"; // encrypted attachment container
inline constexpr char kAttachments[] = "PJ"; // attachments as shown, with "corps.html"
inline constexpr char kRawAttachments[] = "PJBrutes"; // attachments as received
inline constexpr char kHtmlBody[] = "corps.html"; // inside "PJ"
inline constexpr char kHtmlPreview[] = "apercu.html"; // the HTML part as the browser is given it, scripts barred
inline constexpr char kSmime[] = "smime.p7m"; // S/MIME envelope, read only

} // namespace messagefiles
