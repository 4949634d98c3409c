// Typing in a composer body of 200,000 characters with the spell checker underlining as it goes, against the
// same body without it: the time of one keystroke in the middle of the body, the key handled and the window
// repainted, as a median over many keystrokes with its spread; and the time of filling the body whole (a long
// reply). Two bodies: ordinary paragraphs, and the worst case of one paragraph with no line end, which the
// checker must go through whole at each keystroke. Wall-clock time, ratios printed beside the times.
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
constexpr int kKeystrokes = 200;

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

struct Figures
{
    double median;
    double low;  // 10th percentile
    double high; // 90th percentile
};

Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) { return samples.at(static_cast<size_t>(q * (samples.size() - 1))); };
    return {at(0.5), at(0.1), at(0.9)};
}

// Milliseconds of each keystroke typed in the middle of the body, the events it causes handled.
std::vector<double> keystrokes(QPlainTextEdit &edit)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(cursor);
    QApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < kKeystrokes; ++i) {
        timer.start();
        QTest::keyClick(&edit, i % 6 == 5 ? Qt::Key_Space : Qt::Key_E);
        QApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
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
    const Figures plainKey = figures(keystrokes(plain));
    const Figures checkedKey = figures(keystrokes(checked));
    std::printf("%s\n", name);
    std::printf("  keystroke  plain %.3f ms (p10 %.3f, p90 %.3f)   checked %.3f ms (p10 %.3f, p90 %.3f)   ratio %.2f\n",
                plainKey.median, plainKey.low, plainKey.high, checkedKey.median, checkedKey.low, checkedKey.high,
                checkedKey.median / plainKey.median);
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
