/*
 * Finds the dictionary files in the system's generic data folders, loads them into Hunspell with
 * the user's word list, and answers lookups from a cache of earlier answers. When a file is
 * missing or the dictionary is not UTF-8, m_hunspell stays empty and every method acts as if all
 * words were known. addWord updates the dictionary and the cache together, raises the generation
 * and emits wordsAdded.
 */
#include "composer/spell_checker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <hunspell.hxx>

namespace {

// Enough for every word of the longest bodies; a larger cache is started again rather than grown.
constexpr qsizetype kMostKnownWords = 200000;

// The dictionary's two files, found in the usual folders of the system's dictionaries.
QString dictionaryPath(const QString &name, const QString &extension)
{
    // Folders are tried in this order and the first hit wins; the .aff and the .dic are located
    // separately, so they may come from different folders.
    for (const char *folder : {"hunspell", "myspell", "myspell/dicts"}) {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QString::fromLatin1(folder) + u'/' + name + extension);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

SpellChecker &SpellChecker::french()
{
    // Built on the first call and kept until the program ends.
    static SpellChecker checker(QStringLiteral("fr_FR"), personalWordsPath());
    return checker;
}

QString SpellChecker::personalWordsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mots_personnels.txt");
}

SpellChecker::SpellChecker(const QString &dictionaryName, const QString &personalWords)
    : m_personalWords(personalWords)
{
    const QString affixes = dictionaryPath(dictionaryName, QStringLiteral(".aff"));
    const QString words = dictionaryPath(dictionaryName, QStringLiteral(".dic"));
    if (affixes.isEmpty() || words.isEmpty())
        return;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affixes).constData(),
                                            QFile::encodeName(words).constData());
    // The French dictionaries are UTF-8; one in another encoding would misread every accented word.
    if (QString::fromStdString(m_hunspell->get_dict_encoding()).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive)
        != 0)
        m_hunspell.reset();
    if (m_hunspell && !personalWords.isEmpty())
        readPersonalWords(personalWords);
}

void SpellChecker::readPersonalWords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // none yet
    // Empty lines are skipped and each word is trimmed, so a CR left by CR LF lines is not read as
    // part of the word.
    const QStringList words = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &word : words)
        m_hunspell->add(word.trimmed().toStdString());
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isCorrect(QStringView word) const
{
    if (!m_hunspell)
        return true;
    const QString key = word.toString();
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    // Clearing the whole cache at 200000 entries bounds its size; the words it held are simply
    // looked up again.
    if (m_known.size() >= kMostKnownWords)
        m_known.clear();
    const bool correct = m_hunspell->spell(key.toStdString());
    m_known.insert(key, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString &word, int most) const
{
    QStringList found;
    if (!m_hunspell)
        return found;
    for (const std::string &suggestion : m_hunspell->suggest(word.toStdString())) {
        // Tested before appending: a most of 0 gives no suggestion, and a negative one gives them
        // all.
        if (found.size() == most)
            break;
        found.append(QString::fromStdString(suggestion));
    }
    return found;
}

bool SpellChecker::addWord(const QString &word)
{
    if (!m_hunspell || word.isEmpty())
        return true;
    m_hunspell->add(word.toStdString());
    // Set to true because an earlier lookup may have cached the word as misspelled.
    m_known.insert(word, true);
    ++m_generation;
    emit wordsAdded();

    if (m_personalWords.isEmpty())
        return true;
    // The word stays added even if writing fails; the result reports only whether the list was
    // written.
    QDir().mkpath(QFileInfo(m_personalWords).path());
    QFile list(m_personalWords);
    return list.open(QIODevice::WriteOnly | QIODevice::Append) && list.write((word + u'\n').toUtf8()) >= 0
           && list.flush();
}
