/*
 * Finds the folder that holds the user's key of the current year and that key's name, and warns
 * through UiServices when none is installed or the keys refuse writing. SetDefaultKey derives a
 * year ending and picks the folder from the setting or the application folder. It then looks for a
 * "Clefs" child and, inside it, for a file whose last four characters match the year ending.
 * Listings are walked from last to first with names compared without case, so the last sorted
 * match wins.
 */
#include "engine/key_folder_settings.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/uiservices.h"

#include <QFileInfo>

namespace {

const QString kKeysFolderName = QStringLiteral("Clefs");
const QString kNetworkKeyName = QStringLiteral("Master");

// Names are compared without regard to case, as the client always does; the last match in listing order
// is the one the search would reach first.
QString childIgnoringCase(const QString &folder, const QString &name)
{
    const QStringList entries = files::entriesSortedByName(folder);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (it->compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + *it;
    return {};
}

// A missing network key cannot be read-only: only a file that exists and refuses writing counts.
bool isReadOnlyFile(const QString &path)
{
    // A missing file reads as writable, so an absent key never triggers the read-only warning.
    const QFileInfo info(path);
    return info.exists() && !info.isWritable();
}

struct FoundKey
{
    QString name;
    QString path;
};

// The user's key of the year in one "Clefs" folder: the last listed file named key + "." + yy that is not the
// network key.
FoundKey searchKeysFolder(const QString &keysFolder, const QString &yearEnding)
{
    const QStringList entries = files::entriesSortedByName(keysFolder);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString &fileName = *it;
        const QString path = keysFolder + QLatin1Char('/') + fileName;
        // Names shorter than five characters cannot hold a key name plus the four-character
        // ending, so they are skipped, as are folders.
        if (fileName.size() < 5 || QFileInfo(path).isDir())
            continue;
        // The key name is the file name without its last four characters: "dupont.124" with the
        // ending ".124" gives "dupont".
        const QString keyName = fileName.chopped(4);
        if (fileName.right(4).compare(yearEnding, Qt::CaseInsensitive) == 0
            && keyName.compare(kNetworkKeyName, Qt::CaseInsensitive) != 0)
            return {keyName, path};
    }
    return {};
}

FoundKey searchKeyFolder(const QString &keyFolder, const QString &yearEnding)
{
    const QStringList entries = files::entriesSortedByName(keyFolder);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString path = keyFolder + QLatin1Char('/') + *it;
        // Every directory named "Clefs", in any case, is tried in turn until one holds a key of
        // the year.
        if (it->compare(kKeysFolderName, Qt::CaseInsensitive) != 0 || !QFileInfo(path).isDir())
            continue;
        FoundKey key = searchKeysFolder(path, yearEnding);
        if (!key.name.isEmpty())
            return key;
    }
    return {};
}

} // namespace

KeyFolderSettings::KeyFolderSettings(const Clock &clock, UiServices &ui, QString applicationFolder)
    : m_clock(clock), m_ui(ui), m_applicationFolder(std::move(applicationFolder))
{
}

void KeyFolderSettings::SetDefaultKey(const QString &setting)
{
    const int year = m_clock.now().date().year();
    // The ending is "." followed by the year minus 1900; 2024 gives ".124", the four characters
    // that searchKeysFolder compares.
    const QString yearEnding = QLatin1Char('.') + QString::number(year - 1900);

    // Cleared first, so the early return for a missing key leaves it empty.
    fdefaultKey.clear();
    // A setting containing "/" is taken as the path itself; anything else, such as "-", means the
    // application folder with a trailing "/".
    if (setting.contains(QLatin1Char('/'))) {
        fKeyFolderPath = setting;
    } else {
        fKeyFolderPath = m_applicationFolder;
        if (!fKeyFolderPath.endsWith(QLatin1Char('/')))
            fKeyFolderPath += QLatin1Char('/');
    }
    QString keyFolder = fKeyFolderPath;
    // Trailing slashes are removed before names are joined, but a lone "/" is kept so the root
    // stays usable.
    while (keyFolder.size() > 1 && keyFolder.endsWith(QLatin1Char('/')))
        keyFolder.chop(1);

    const QString keysFolder = childIgnoringCase(keyFolder, kKeysFolderName);
    // Without a "Clefs" folder the network key is not looked for, and the keys do not count as
    // read-only.
    bool readOnly = !keysFolder.isEmpty()
        && isReadOnlyFile(childIgnoringCase(keysFolder, kNetworkKeyName + yearEnding));

    const FoundKey key = searchKeyFolder(keyFolder, yearEnding);
    if (key.name.isEmpty()) {
        const QString where = fKeyFolderPath.isEmpty()
            ? QString()
            : QStringLiteral("(du dossier '%1')").arg(fKeyFolderPath);
        // The year is padded to four digits with zeros.
        m_ui.messageBox(QStringLiteral("Aucune clef de cryptage %1 correcte n'est installée dans le dossier 'Clefs' %2. "
                                       "Utilisez l'installeur de clefs de votre CD Zelvaron ")
                            .arg(year, 4, 10, QLatin1Char('0'))
                            .arg(where));
        return;
    }
    fdefaultKey = key.name;
    // The user's own key is checked only when the network key did not already count as read-only;
    // either case gives the same single warning.
    if (!readOnly)
        readOnly = isReadOnlyFile(key.path);
    if (readOnly)
        m_ui.messageBox(QStringLiteral("Clefs de cryptage %1 en 'lecture seule' dans le dossier 'Clefs' . "
                                       "Enlevez l'attribut lecture seule de ces clefs puis relancez zelmora ")
                            .arg(year, 4, 10, QLatin1Char('0')));
}
