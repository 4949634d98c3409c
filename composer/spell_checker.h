#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>

class Hunspell;

// The system's French spelling dictionary (Hunspell's "fr_FR"), read from the local dictionary folders and
// never from the network. Loading it takes a moment and some memory, so one copy serves every composer.
class SpellChecker
{
public:
    // The shared French checker; without a French dictionary on the machine it knows every word.
    static SpellChecker &french();

    // A checker with the dictionary files "<name>.aff" and "<name>.dic" of the system's dictionary folders.
    explicit SpellChecker(const QString &dictionaryName);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    bool hasDictionary() const { return m_hunspell != nullptr; }
    // True when the dictionary knows the word (letters, with apostrophes and hyphens inside), or has none.
    bool isCorrect(QStringView word) const;

private:
    std::unique_ptr<Hunspell> m_hunspell;
    // Words already looked up: a body is checked again, block by block, as it is typed.
    mutable QHash<QString, bool> m_known;
};
