// Export of decrypted texts into the folder that the practice's patient-record software reads.
#include "engine/gestionmail.h"

#include "engine/export_counter.h"
#include "engine/export_file.h"
#include "engine/prefs_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/new_files.h"
#include "platform/uiservices.h"

#include <QDir>

#include <utility>

namespace {

const char kNoExportFolder[] = "Exportation impossible, Zelmora ne trouve pas le dossier d'export ! ";
const char kFolderNotSet[] = "(dossier export = nil)";
const char kFolderMissing[] = "(dossier export n'existe pas)";
const char kNotCreated[] =
    "Création du fichier texte impossible ! (pas de droits en écriture dans le dossier d'export ?)";

} // namespace

bool gestionmail::exporter(const QString &text, const QString &name)
{
    const QString content = ExportFile::withEndMarkers(text);
    const bool numbered = fformatnomfichier >= 2 && fformatnomfichier <= 4;
    const QString fileName = numbered ? getuniqueexportfilename(fformatnomfichier, content) : name;

    if (fuserexportfolder.isEmpty() || !QDir(fuserexportfolder).exists()) {
        m_ui.messageBox(QString::fromUtf8(kNoExportFolder)
                        + QString::fromUtf8(fuserexportfolder.isEmpty() ? kFolderNotSet : kFolderMissing));
        return false;
    }
    // The message id names a file of scheme 1, so exporting a message again replaces its earlier export rather
    // than adding a second report; numbered names, patients' names among them, never replace another file.
    const QString leaf = files::safeLeafName(fileName);
    const QByteArray bytes = ExportFile::fileBytes(content);
    const QString written = numbered ? files::writeNewFile(fuserexportfolder, leaf, bytes)
                                     : files::replaceFile(fuserexportfolder, leaf, bytes);
    if (written.isEmpty()) {
        m_ui.messageBox(QString::fromUtf8(kNotCreated));
        return false;
    }
    return true;
}

QString gestionmail::getuniqueexportfilename(int scheme, const QString &text)
{
    const QDate today = m_clock.now().date();
    ReadSerialNumber();
    const QString name = ExportFile::numberedName(scheme, text, today, fextension, fserialexportnumber);
    ++fserialexportnumber;
    // A counter that cannot be saved repeats its names; the export then adds a counter of its own rather than
    // replace the earlier file.
    writeserialnumber();
    return name;
}

void gestionmail::ReadSerialNumber()
{
    fserialexportnumber = ExportCounterFile::read(counterFile());
}

bool gestionmail::writeserialnumber()
{
    return ExportCounterFile::write(counterFile(), fserialexportnumber);
}

bool gestionmail::setexportfolder(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(folder) || !PrefsFile::keepsPath(folder))
        return false;
    fuserexportfolder = folder;
    return true;
}

QString gestionmail::supressaccents(const QString &s)
{
    static const std::pair<const char16_t *, char16_t> kPlain[] = {
        {u"éèëê", u'e'}, {u"à", u'a'}, {u"îï", u'i'}, {u"ô", u'o'}, {u"ùû", u'u'},
        {u"ÉÈËÊ", u'E'}, {u"À", u'A'}, {u"ÎÏ", u'I'}, {u"Ô", u'O'}, {u"ÙÛ", u'U'},
    };
    QString plain = s;
    for (const auto &[accented, letter] : kPlain) {
        for (const char16_t *c = accented; *c; ++c)
            plain.replace(QChar(*c), QChar(letter));
    }
    return plain;
}

QString gestionmail::unictoascii(const QString &s)
{
    return s;
}

QString gestionmail::myencode8bits(const QString &s)
{
    return unictoascii(s);
}

QString gestionmail::counterFile() const
{
    return QDir(files::documentsFolder()).filePath(fserialnumberfilename);
}
