#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class Hunspell;

// The system's French spelling dictionary (Hunspell's "fr_FR"), read from the local dictionary folders and
// never from the network, with the user's own words beside it. Loading it takes a moment and some memory, so
// one copy serves every composer.
class SpellChecker : public QObject
{
    Q_OBJECT

public:
    // The shared French checker with the user's own words; without a French dictionary on the machine it
    // knows every word.
    static SpellChecker &french();
    // The user's own word list, one word a line (UTF-8), in the user's data folder.
    static QString personalWordsPath();

    // A checker with the dictionary files "<name>.aff" and "<name>.dic" of the system's dictionary folders and
    // the words of the list at personalWords, when there is one.
    explicit SpellChecker(const QString &dictionaryName, const QString &personalWords = {});
    ~SpellChecker() override;

    bool hasDictionary() const { return m_hunspell != nullptr; }
    // True when the dictionary knows the word (letters, with apostrophes and hyphens inside), or has none.
    bool isCorrect(QStringView word) const;
    // The dictionary's first suggestions for a word, best first.
    QStringList suggestions(const QString &word, int most = 5) const;
    // Makes the word known from now on and appends it to the user's word list for the next runs; false when
    // the list could not be written (the word is then known for this run only).
    bool addWord(const QString &word);
    // Where the user's own words are kept; empty for a checker without them.
    QString personalWords() const { return m_personalWords; }
    // Grows each time the known words change: what was checked before may have to be checked again.
    int generation() const { return m_generation; }

signals:
    void wordsAdded();

private:
    void readPersonalWords(const QString &path);

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_personalWords;
    // Words already looked up: a body is checked again, piece by piece, as it is typed.
    mutable QHash<QString, bool> m_known;
    int m_generation = 0;
};
