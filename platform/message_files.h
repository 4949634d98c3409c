#pragma once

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
