#include "composer/spell_checker.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <hunspell.hxx>

namespace {

// Enough for every word of the longest bodies; a larger cache is started again rather than grown.
constexpr qsizetype kMostKnownWords = 200000;

// The dictionary's two files, found in the usual folders of the system's dictionaries.
QString dictionaryPath(const QString &name, const QString &extension)
{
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
    static SpellChecker checker(QStringLiteral("fr_FR"));
    return checker;
}

SpellChecker::SpellChecker(const QString &dictionaryName)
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
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isCorrect(QStringView word) const
{
    if (!m_hunspell)
        return true;
    const QString key = word.toString();
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    if (m_known.size() >= kMostKnownWords)
        m_known.clear();
    const bool correct = m_hunspell->spell(key.toStdString());
    m_known.insert(key, correct);
    return correct;
}
