#include "composer/spelling_highlighter.h"

#include "composer/spell_checker.h"
#include "composer/spelling_words.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What was found in a paragraph the last time it was checked.
struct CheckedParagraph : QTextBlockUserData
{
    QString text;
    int dictionary = -1; // the checker's generation it was checked against
    std::vector<std::pair<qsizetype, qsizetype>> misspelled; // begin, end; in order
};

} // namespace

SpellingHighlighter::SpellingHighlighter(QTextDocument *document, const SpellChecker &checker)
    : QSyntaxHighlighter(document)
    , m_checker(checker)
    , m_misspelled(misspelledFormat())
{
    connect(&checker, &SpellChecker::wordsAdded, this, &QSyntaxHighlighter::rehighlight);
}

QTextCharFormat SpellingHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellingHighlighter::highlightBlock(const QString &text)
{
    auto checked = static_cast<CheckedParagraph *>(currentBlockUserData());
    if (!checked) {
        checked = new CheckedParagraph;
        setCurrentBlockUserData(checked);
    }
    // Checked against the same dictionary, only the changed span is read again: what lies between the longest
    // common beginning and end of the text as it was and as it is, widened to whole pieces (the blanks around
    // it are the same in both texts, and so are the words beyond them).
    const QString &before = checked->text;
    const bool sameDictionary = checked->dictionary == m_checker.generation();
    qsizetype from = 0;
    qsizetype to = text.size();
    const qsizetype shift = text.size() - before.size();
    if (sameDictionary) {
        const qsizetype common = std::min(before.size(), text.size());
        const QChar *was = before.constData();
        const QChar *now = text.constData();
        const qsizetype head = std::mismatch(now, now + common, was).first - now;
        qsizetype tail = 0;
        while (tail < common - head && was[before.size() - 1 - tail] == now[text.size() - 1 - tail])
            ++tail;
        from = spelling::pieceStart(text, head);
        to = spelling::pieceEnd(text, text.size() - tail);
    }

    std::vector<std::pair<qsizetype, qsizetype>> misspelled;
    if (sameDictionary) {
        for (const auto &range : checked->misspelled) {
            if (range.second <= from)
                misspelled.push_back(range);
        }
    }
    spelling::forEachWord(text, from, to, [&](qsizetype begin, qsizetype end) {
        if (!m_checker.isCorrect(QStringView(text).mid(begin, end - begin)))
            misspelled.emplace_back(begin, end);
    });
    if (sameDictionary) {
        for (const auto &range : checked->misspelled) {
            if (range.first >= to - shift)
                misspelled.emplace_back(range.first + shift, range.second + shift);
        }
    }

    checked->text = text;
    checked->dictionary = m_checker.generation();
    checked->misspelled = std::move(misspelled);
    for (const auto &[begin, end] : checked->misspelled)
        setFormat(static_cast<int>(begin), static_cast<int>(end - begin), m_misspelled);
}
