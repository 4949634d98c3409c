#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// What an exported text file holds and how it is named. The patient-record software reads these files: Mac OS
// Roman, CR line ends, closed by the two end markers of HPRIM texts.
namespace ExportFile {

inline constexpr char kEndOfResults[] = "****FIN****";
inline constexpr char kEndOfFile[] = "****FINFICHIER****";
inline constexpr char kUnknownPatient[] = "Inconu";
inline constexpr char kDefaultExtension[] = "txt";

// The counter ranges of the naming schemes; the schemes share one counter.
inline constexpr qint32 kFirstLongCounter = 1000; // schemes 2 and 4
inline constexpr qint32 kLastLongCounter = 9998;
inline constexpr qint32 kFirstShortCounter = 100; // scheme 3
inline constexpr qint32 kLastShortCounter = 998;

// The text with "****FIN****" in its last 40 characters and "****FINFICHIER****" somewhere, each appended on a
// line of its own when missing.
QString withEndMarkers(const QString &text);

// The file's bytes: every CR LF, CR or LF becomes one CR, and the text is Mac OS Roman.
QByteArray fileBytes(const QString &text);

// The file name of a numbered scheme on that date: 2 month, day and counter; 4 the patient's name from the
// header of text, the date and the counter; 3, and any other value, "resutext" and the counter. The counter is
// first brought into the scheme's range and is left at the value the name uses. An empty extension means "txt".
QString numberedName(int scheme, const QString &text, const QDate &date, const QString &extension,
                     qint32 &counter);

} // namespace ExportFile
