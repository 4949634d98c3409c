#pragma once

#include "engine/mail_settings.h"

#include <QByteArray>
#include <QString>

// What the preferences file "ZelmoraAPrefs.prf" holds: 23 fields in a fixed order, without header or separator,
// in the fields of its stream layer (prefs_stream.h).
struct PrefsFileContent
{
    MailSettings settings;
    QString clearPassword; // read from older files, which kept the password in clear; never written
    QString keyFolderPath;
    // False for bytes that no version of the program writes (PrefsFile::FieldReader::readWhole): a damaged file.
    bool readWhole = true;
};

namespace PrefsFile {

// Fields past the end of the bytes, or past a damaged length, read as "", False and 0; the fields before keep
// what was read.
PrefsFileContent parse(const QByteArray &bytes);

// True when a path (the export folder, the key folder) goes into its field and reads back the same: at most 255
// bytes, every character one that Mac OS Roman holds. Any other path would be stored cut or changed.
bool keepsPath(const QString &path);

// Texts too long for their length byte are cut at a character boundary so that no later field shifts; a
// password is cut so that its Base64 form fits.
QByteArray serialize(const PrefsFileContent &content);

} // namespace PrefsFile
