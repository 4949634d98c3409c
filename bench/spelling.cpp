// Typing in a composer body of 200,000 characters with the spell checker underlining as it goes, against a plain
// QPlainTextEdit of the same text in the same run: the time of one keystroke in the middle of the body, the key
// handled and the window repainted. Rounds alternate which of the two types first; each round gives the median
// keystroke of each and their ratio, and the figures are the median (min-max) over the rounds. Also the time
// of filling the body whole (a long reply). Two bodies: ordinary paragraphs, and one paragraph with no line end.
#include "composer/body_area.h"
#include "composer/spell_checker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kBodyLength = 200000;
constexpr int kKeystrokes = 270;

// French result text with a few misspelled words, as lines of a letter, or as one paragraph.
QString body(bool paragraphs)
{
    const QStringList lines = {
        QString::fromUtf8("Cher confrère, je vous adresse les résultats de l'analyse de votre patient."),
        QString::fromUtf8("La glycémie à jeun est normale, le bilan lipidique montre une légère hausse."),
        QString::fromUtf8("Je vous propose de le revoir dans trois mois pour un contrôle, avec un ECG."),
        QString::fromUtf8("Les résultats des examens complémentaires sont joints a ce courrier medical."),
        QString::fromUtf8("Bien confraternellement, le docteru Martin, service de biologie médicale."),
    };
    QString text;
    for (int i = 0; text.size() < kBodyLength; ++i) {
        text += lines.at(i % lines.size());
        text += paragraphs ? (i % 5 == 4 ? QStringLiteral("\n\n") : QStringLiteral("\n")) : QStringLiteral(" ");
    }
    return text.left(kBodyLength);
}

constexpr int kRounds = 9;

struct Spread
{
    double median;
    double min;
    double max;
};

Spread spread(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.at(samples.size() / 2), samples.front(), samples.back()};
}

// The median milliseconds of a keystroke typed at the cursor (in the middle of the body), the events it causes
// handled.
double keystrokes(QPlainTextEdit &edit)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < kKeystrokes / kRounds; ++i) {
        timer.start();
        QTest::keyClick(&edit, i % 6 == 5 ? Qt::Key_Space : Qt::Key_E);
        QApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return spread(times).median;
}

void putCursorInTheMiddle(QPlainTextEdit &edit)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(cursor);
    QApplication::processEvents();
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

void run(const char *name, bool paragraphs)
{
    const QString text = body(paragraphs);
    QPlainTextEdit plain;
    plain.resize(632, 178);
    plain.show();
    BodyArea checked(kBodyLength + kKeystrokes);
    checked.resize(632, 178);
    checked.show();
    // One fill of each first, so that neither pays alone for the font and layout caches.
    plain.setPlainText(text);
    checked.setText(text);
    QApplication::processEvents();

    const double plainFill = timed([&] { plain.setPlainText(text); });
    const double checkedFill = timed([&] { checked.setText(text); });
    putCursorInTheMiddle(plain);
    putCursorInTheMiddle(checked);
    std::vector<double> plainTimes, checkedTimes, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double p = 0, c = 0;
        if (round % 2 == 0) {
            p = keystrokes(plain);
            c = keystrokes(checked);
        } else {
            c = keystrokes(checked);
            p = keystrokes(plain);
        }
        plainTimes.push_back(p);
        checkedTimes.push_back(c);
        ratios.push_back(c / p);
    }
    const Spread p = spread(plainTimes), c = spread(checkedTimes), r = spread(ratios);
    std::printf("%s\n", name);
    std::printf("  keystroke  plain %.3f ms (%.3f-%.3f)   checked %.3f ms (%.3f-%.3f)   checked/plain %.2f (%.2f-%.2f)\n",
                p.median, p.min, p.max, c.median, c.min, c.max, r.median, r.min, r.max);
    std::printf("  fill whole plain %.1f ms   checked %.1f ms   ratio %.2f\n", plainFill, checkedFill,
                checkedFill / plainFill);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    const bool dictionary = SpellChecker::french().hasDictionary();
    std::printf("French dictionary %s, loaded in %.0f ms\n", dictionary ? "found" : "MISSING",
                timer.nsecsElapsed() / 1e6);
    run("200,000 characters in paragraphs of five lines", true);
    run("200,000 characters in one paragraph", false);
    return dictionary ? 0 : 1;
}
