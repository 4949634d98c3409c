/*
 * Tests how gestionmail::exporter writes a result text into the export folder for the
 * patient-record software. ExportFile turns line ends into CR and makes sure both end markers are
 * present, and the text is written as Mac OS Roman. The file name follows fformatnomfichier: the
 * caller's name, a month-day or fixed word with a counter, or the patient's name read from the
 * report. The counter is kept in a four-byte big-endian file in Documents. The Export fixture
 * gives the engine a fresh HOME, a fixed clock and its own export folder; failures are read back
 * from the recorded message boxes.
 */
#include "engine/export_file.h"
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Kind = RecordingUiServices::Kind;
using qtest::qpath;

// Expected box texts, compared in full; the folder message gets a reason appended in parentheses.
const QString kMissingFolder =
    QString::fromUtf8("Exportation impossible, Zelmora ne trouve pas le dossier d'export ! ");
const QString kNotCreated = QString::fromUtf8(
    "Création du fichier texte impossible ! (pas de droits en écriture dans le dossier d'export ?)");

QString patientReport(const QString &surname, const QString &firstName)
{
    return QStringList{"P1", surname, firstName, "", "", "75011 PARIS", "07/03/1950", "1", "2", "07/03/2012",
                       ".......... labo", ".......... dr", "Glycemie 1,02 g/l", "****FIN****", "****FINFICHIER****", ""}
        .join("\r\n");
}

// An engine on a fresh HOME, whose Documents folder holds the counter file, exporting into a folder of its own.
class Export : public ::testing::Test
{
protected:
    // world is declared before engine, so its services exist when the engine is built. HOME
    // changes only in the body, after both have been constructed.
    Export() : oldHome(qgetenv("HOME")), world(QDateTime(QDate(2012, 3, 7), QTime(9, 30))), engine(world.services())
    {
        qputenv("HOME", home.path().c_str());
        fs::create_directories(documents());
        fs::create_directories(exportPath());
        engine.fserialnumberfilename = "zelmcnt.txt";
        engine.fuserexportfolder = qpath(exportPath());
        engine.fextension = "txt";
    }
    ~Export() override { qputenv("HOME", oldHome); }

    fs::path documents() const { return home.path() / "Documents"; }
    fs::path exportPath() const { return home.path() / "export"; }
    fs::path counterPath() const { return documents() / "zelmcnt.txt"; }

    QStringList exported() const
    {
        return QDir(qpath(exportPath())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    std::string exportedFile(const QString &name) const { return zeltest::readFile(exportPath() / name.toStdString()); }

    // Big-endian: 1500 becomes the bytes 00 00 05 DC.
    void setCounter(qint32 value)
    {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        zeltest::writeFile(counterPath(), std::string(bytes, 4));
    }
    // The counter file as the preferences file keeps its integers: four bytes, big-endian.
    qint64 counter() const
    {
        const std::string bytes = zeltest::readFile(counterPath());
        if (bytes.size() != 4)
            return -1;
        qint32 value = 0;
        for (const char b : bytes)
            value = (value << 8) | static_cast<unsigned char>(b);
        return value;
    }

    zeltest::TempDir home;
    QByteArray oldHome;
    EngineWorld world;
    gestionmail engine;
};

struct MarkerCase
{
    const char *name;
    const char *text;
    const char *file;
};

class ExportMarkers : public ::testing::TestWithParam<MarkerCase>
{
};

// CRLF and LF both become CR, and markers already present are recognised in any case. A results
// marker followed by more text is not taken as the end, so a fresh one is appended. A file marker
// found anywhere counts, so only the results marker is added.
TEST_P(ExportMarkers, EndsWithBothMarkersOnCrLines)
{
    const QString text = QString::fromLatin1(GetParam().text);
    EXPECT_EQ(ExportFile::fileBytes(ExportFile::withEndMarkers(text)), QByteArray(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(
    Export, ExportMarkers,
    ::testing::Values(
        MarkerCase{"Complete", "R\r\n****FIN****\r\n****FINFICHIER****\r\n", "R\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"LowerCaseMarkers", "R\n****fin****\n****FinFichier****", "R\r****fin****\r****FinFichier****"},
        MarkerCase{"NoLineEndNoMarker", "R", "R\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"Empty", "", "\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"CrLfLines", "A\r\nB\r\n", "A\rB\r\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"LfResultsEnd", "A\n****FIN****\n", "A\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"CrResultsEndNoLineEnd", "A\r****FIN****", "A\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"ResultsEndTooEarly", "****FIN****\r12345678901234567890123456789012345678901",
                   "****FIN****\r12345678901234567890123456789012345678901\r****FIN****\r****FINFICHIER****\r"},
        MarkerCase{"EndOfFileAnywhere", "A\r****FINFICHIER****\rB", "A\r****FINFICHIER****\rB\r****FIN****\r"}),
    [](const auto &info) { return std::string(info.param.name); });

// Needs an iconv program on the PATH. An empty call list shows that a successful export raises no
// box.
TEST_F(Export, WritesMacRomanForThePatientRecordSoftware)
{
    const QString text = QString::fromUtf8("Hélène Œuvre: 5 µg — “ok” €\r\n");
    ASSERT_TRUE(engine.exporter(text, "20120307-093000-1000.txt"));
    ASSERT_EQ(exported(), QStringList{"20120307-093000-1000.txt"});

    // iconv reads the file back as Mac OS Roman.
    QProcess iconv;
    iconv.start("iconv", {"-f", "MACINTOSH", "-t", "UTF-8", qpath(exportPath() / "20120307-093000-1000.txt")});
    ASSERT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()),
              QString::fromUtf8("Hélène Œuvre: 5 µg — “ok” €\r\r****FIN****\r****FINFICHIER****\r"));
    EXPECT_TRUE(world.ui.calls().isEmpty());
}

// counterAfter is what the counter file holds once the export is done.
struct SchemeCase
{
    const char *name;
    int scheme;
    qint64 counterBefore; // -1: no counter file
    QDate date;
    const char *extension;
    const char *expected;
    qint64 counterAfter; // -1: left alone
};

class ExportSchemes : public Export, public ::testing::WithParamInterface<SchemeCase>
{
};

// The clock is set to one second before midnight on the case's date; the caller's name is passed
// in every case but only used by scheme 1 and unknown schemes.
TEST_P(ExportSchemes, NamesTheFileAndAdvancesTheSharedCounter)
{
    const SchemeCase &c = GetParam();
    if (c.counterBefore >= 0)
        setCounter(static_cast<qint32>(c.counterBefore));
    world.clock.set(QDateTime(c.date, QTime(23, 59, 59)));
    engine.fformatnomfichier = c.scheme;
    engine.fextension = c.extension;

    ASSERT_TRUE(engine.exporter(patientReport("Martin", "Paul"), "20120307-093000-1000."));
    EXPECT_EQ(exported(), QStringList{c.expected});
    EXPECT_EQ(counter(), c.counterAfter);
}

// Scheme 2 uses counters from 1000 to 9999: 9999 is used as it is, and the next number wraps to
// 1000, so 1001 is saved. Scheme 3 uses 100 to 998: 999, 4500 or a negative value restart at 100.
// Scheme 2 uses txt when the extension is empty.
INSTANTIATE_TEST_SUITE_P(
    Export, ExportSchemes,
    ::testing::Values(
        SchemeCase{"CallersName", 1, 1234, QDate(2012, 3, 7), "", "20120307-093000-1000.", 1234},
        SchemeCase{"UnknownSchemeIsTheCallersName", 7, -1, QDate(2012, 3, 7), "txt", "20120307-093000-1000.", -1},
        SchemeCase{"MonthDayCounter", 2, 1000, QDate(2012, 3, 7), "hpr", "03071000.hpr", 1001},
        SchemeCase{"MonthDayLastCounter", 2, 9998, QDate(2012, 1, 5), "txt", "01059998.txt", 9999},
        SchemeCase{"MonthDayWraps", 2, 9999, QDate(2012, 12, 31), "txt", "12311000.txt", 1001},
        SchemeCase{"MonthDayFromShortRange", 2, 500, QDate(2012, 3, 7), "txt", "03071000.txt", 1001},
        SchemeCase{"MonthDayNoCounterFile", 2, -1, QDate(2012, 3, 7), "", "03071000.txt", 1001},
        SchemeCase{"FixedWordFromLongRange", 3, 4500, QDate(2012, 3, 7), "txt", "resutext100.txt", 101},
        SchemeCase{"FixedWordLastCounter", 3, 998, QDate(2012, 3, 7), "txt", "resutext998.txt", 999},
        SchemeCase{"FixedWordWraps", 3, 999, QDate(2012, 3, 7), "txt", "resutext100.txt", 101},
        SchemeCase{"FixedWordNegative", 3, -5 & 0xFFFFFFFF, QDate(2012, 3, 7), "", "resutext100.txt", 101},
        SchemeCase{"Patient", 4, 1000, QDate(2012, 3, 7), "txt", "MARTIN_PAUL_2012-03-07_1000.txt", 1001},
        SchemeCase{"PatientWraps", 4, 9999, QDate(2013, 11, 30), "", "MARTIN_PAUL_2013-11-30_1000.txt", 1001}),
    [](const auto &info) { return std::string(info.param.name); });

// The four exports take counters 2000 to 2003 in call order. The expected list is QDir's sorted
// order, not the call order. Accents are stripped, blanks become underscores and letters are made
// upper case, while hyphens stay.
TEST_F(Export, PatientNamesKeepTheirHyphensAndLoseAccentsAndBlanks)
{
    engine.fformatnomfichier = 4;
    setCounter(2000);
    ASSERT_TRUE(engine.exporter(patientReport(QString::fromUtf8("de la Tour"), QString::fromUtf8("Jean-Éric")), {}));
    // A header on LF lines: no line end reaches the name.
    ASSERT_TRUE(engine.exporter(patientReport("Petit", QString::fromUtf8("Zoë")).replace("\r\n", "\n"), {}));
    // No header, or dates without "/": the patient is unknown.
    ASSERT_TRUE(engine.exporter("Bonjour\r\n", {}));
    ASSERT_TRUE(engine.exporter(patientReport("Martin", "Paul").replace("07/03/2012", "2012-03-07"), {}));
    EXPECT_EQ(exported(), (QStringList{"DE_LA_TOUR_JEAN-ERIC_2012-03-07_2000.txt", "Inconu_2012-03-07_2002.txt",
                                       "Inconu_2012-03-07_2003.txt", "PETIT_ZOE_2012-03-07_2001.txt"}));
}

// Only the last part of a path-like surname is kept, and control characters are dropped. A surname
// of ".." becomes part of an ordinary file name in the export folder.
TEST_F(Export, AHostilePatientNameStaysInTheExportFolder)
{
    engine.fformatnomfichier = 4;
    setCounter(1000);
    const fs::path outside = home.path() / "outside";
    fs::create_directories(outside);
    ASSERT_TRUE(engine.exporter(patientReport("../../outside/evil", QString::fromUtf8("x\ty\x01z")), {}));
    ASSERT_TRUE(engine.exporter(patientReport("..", ""), {}));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(exported(), (QStringList{"..__2012-03-07_1001.txt", "EVIL_XYZ_2012-03-07_1000.txt"}));
}

// The caller's "../" prefix is dropped, so both exports target the same file. The second export
// replaces the first without leaving a temporary file behind.
TEST_F(Export, TheSameMessageExportedAgainReplacesItsFileInOneStep)
{
    zeltest::writeFile(exportPath() / "20120305-100000-1000.txt", "older result");
    ASSERT_TRUE(engine.exporter("new result", "../20120305-100000-1000.txt"));
    ASSERT_TRUE(engine.exporter("newer result", "20120305-100000-1000.txt"));
    EXPECT_EQ(exported(), QStringList{"20120305-100000-1000.txt"}); // no second report, no temporary file left
    EXPECT_EQ(exportedFile("20120305-100000-1000.txt"), "newer result\r****FIN****\r****FINFICHIER****\r");

    // A link of that name is replaced, never written through; a folder of that name is left alone.
    const fs::path outside = home.path() / "outside.txt";
    fs::create_symlink(outside, exportPath() / "link.txt");
    ASSERT_TRUE(engine.exporter("text", "link.txt"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::is_symlink(exportPath() / "link.txt"));
    fs::create_directory(exportPath() / "folder.txt");
    EXPECT_FALSE(engine.exporter("text", "folder.txt"));
    EXPECT_TRUE(fs::is_empty(exportPath() / "folder.txt"));

    // A name with nothing usable left writes nothing.
    for (const char *name : {"", "..", "export/.", "a/"}) {
        EXPECT_FALSE(engine.exporter("text", name)) << name;
    }
    // Five boxes: one for folder.txt and one for each of the four unusable names.
    EXPECT_EQ(world.ui.texts(Kind::MessageBox), QStringList(5, kNotCreated));
    EXPECT_EQ(exported(), (QStringList{"20120305-100000-1000.txt", "folder.txt", "link.txt"}));
}

// With Documents removed, the counter cannot be saved, so each second export produces the same
// name again. It gets a "-1" suffix instead of overwriting; '-' sorts before '.', which puts the
// suffixed file first.
TEST_F(Export, ACounterThatCannotBeSavedRepeatsNamesWithoutLosingAFile)
{
    fs::remove_all(documents());
    const struct
    {
        int scheme;
        QStringList names;
    } cases[] = {
        {2, {"03071000-1.txt", "03071000.txt"}},
        {3, {"resutext100-1.txt", "resutext100.txt"}},
        // The same patient on the same day: the name comes from outside and keeps its counter.
        {4, {"MARTIN_PAUL_2012-03-07_1000-1.txt", "MARTIN_PAUL_2012-03-07_1000.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        fs::remove_all(exportPath());
        fs::create_directories(exportPath());
        engine.fformatnomfichier = c.scheme;
        ASSERT_TRUE(engine.exporter(patientReport("Martin", "Paul"), {}));
        ASSERT_TRUE(engine.exporter(patientReport("Martin", "Paul"), {}));
        EXPECT_EQ(exported(), c.names);
    }
    EXPECT_TRUE(world.ui.calls().isEmpty());
}

// Both failures, an empty folder path and a deleted folder, still consume a counter number, so
// 1500 becomes 1502. The deleted folder is not recreated.
TEST_F(Export, AMissingExportFolderIsReportedAndTheCounterStillMoves)
{
    engine.fformatnomfichier = 2;
    setCounter(1500);
    engine.fuserexportfolder.clear();
    EXPECT_FALSE(engine.exporter("text", {}));
    engine.fuserexportfolder = qpath(home.path() / "deleted");
    EXPECT_FALSE(engine.exporter("text", {}));

    EXPECT_EQ(world.ui.texts(Kind::MessageBox),
              (QStringList{kMissingFolder + "(dossier export = nil)", kMissingFolder + "(dossier export n'existe pas)"}));
    EXPECT_FALSE(fs::exists(home.path() / "deleted"));
    EXPECT_TRUE(exported().isEmpty());
    EXPECT_EQ(counter(), 1502);
}

// /proc/self refuses new files even for root.
TEST_F(Export, AFileThatCannotBeCreatedIsReported)
{
    // A folder that takes no new file, whoever the user (root included).
    engine.fuserexportfolder = QStringLiteral("/proc/self");
    EXPECT_FALSE(engine.exporter("text", "resultat.txt"));
    EXPECT_EQ(world.ui.texts(Kind::MessageBox), QStringList{kNotCreated});
}

TEST(ExportText, SupressaccentsMakesTheFrenchVowelsPlainAndKeepsTheirCase)
{
    EXPECT_EQ(gestionmail::supressaccents(QString::fromUtf8("éèëê à îï ô ùû ÉÈËÊ À ÎÏ Ô ÙÛ")),
              "eeee a ii o uu EEEE A II O UU");
    // Letters outside the list stay as they are.
    EXPECT_EQ(gestionmail::supressaccents(QString::fromUtf8("ç Ç â ö ü ÿ œ Hélène")), QString::fromUtf8("ç Ç â ö ü ÿ œ Helene"));
}

// Refused: a relative path, an empty one, a path of 301 characters and a path in Cyrillic. Each
// refusal leaves the current folder untouched. An accepted path is stored normalised, without "."
// segments or a trailing slash.
TEST_F(Export, SetexportfolderTakesAnAbsolutePathTheSettingsCanKeep)
{
    const QString current = engine.fuserexportfolder;
    for (const QString &refused : {QString("relatif/export"), QString(), "/" + QString(300, u'a'),
                                   QString::fromUtf8("/tmp/Дело")}) {
        EXPECT_FALSE(engine.setexportfolder(refused)) << refused.toStdString();
        EXPECT_EQ(engine.fuserexportfolder, current);
    }
    EXPECT_TRUE(engine.setexportfolder(qpath(home.path()) + "/./export/"));
    EXPECT_EQ(engine.fuserexportfolder, qpath(exportPath()));
}

// Both methods return the text unchanged, accents, euro sign and emoji included.
TEST(ExportText, TextMethodsGiveTheTextBack)
{
    const QString text = QString::fromUtf8("Hélène € 🙂");
    EXPECT_EQ(gestionmail::unictoascii(text), text);
    EXPECT_EQ(gestionmail::myencode8bits(text), text);
}

} // namespace
