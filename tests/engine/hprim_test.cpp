/*
 * Tests hprim, which reads a laboratory result made of twelve fixed header lines, then result
 * lines and end markers. LoadFromtexte accepts CR, LF or CRLF line ends. It splits the patient,
 * address and date lines and cuts the three practitioner lines on ';'. Names and town come out
 * uppercase without accents, and dd/mm/yyyy dates become yyyy-mm-dd. It returns 0 on success, -1
 * for an incomplete header, and 1 when the file date has no '/', which hides the patient.
 * LoadFromFile reads a Mac Roman file, keeps its text, and takes the practitioner lines whole.
 * ExtractBlock finds labelled values.
 */
#include "engine/hprim.h"

#include "platform/testing/qtprinters.h"
#include "platform/textcodec.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The twelve header lines of a result from a laboratory, then a result line and the end markers.
QStringList laboratoryReport()
{
    return {
        "P0042",
        QString::fromUtf8("Lefèvre"),
        QString::fromUtf8("Hélène"),
        "12 rue des Lilas",
        "Bat. B",
        QString::fromUtf8("75011 Paris Île-de-France"),
        "07/03/1950",
        "2500375011042;2;Durand;  Marc ; 10001 ;20002",
        "D-77;Petit; Anne ;30003; 40004 ",
        "07/03/2012;A1B2 ; C3D4;Roux;Luc; 50005;60006",
        "   LABO-CENTRAL  ",
        "dr.martin",
        "Glycemie 1,02 g/l",
        "****FIN****",
        "****FINFICHIER****",
        "",
    };
}

struct LineEnd
{
    const char *name;
    const char *chars;
};

class HprimLineEnds : public ::testing::TestWithParam<LineEnd>
{
};

TEST_P(HprimLineEnds, ReadsEveryFieldOfAFullHeader)
{
    hprim h;
    // The same header joined with each line end must give identical fields.
    ASSERT_EQ(h.LoadFromtexte(laboratoryReport().join(QString::fromLatin1(GetParam().chars))), 0);

    EXPECT_EQ(h.fcodepatient, "P0042");
    // "Lefèvre" becomes "LEFEVRE": uppercased, with the accent removed.
    EXPECT_EQ(h.fnom, "LEFEVRE");
    EXPECT_EQ(h.fprenom, "HELENE");
    EXPECT_EQ(h.fadresseligne1, "12 rue des Lilas");
    EXPECT_EQ(h.fadresseligne2, "Bat. B");
    // "75011 Paris Île-de-France" is cut at its first blank: "75011" is the postcode and the rest,
    // uppercased without accents, is the town.
    EXPECT_EQ(h.fcodepostal, "75011");
    EXPECT_EQ(h.fville, "PARIS ILE-DE-FRANCE");
    EXPECT_EQ(h.fnaissance, "1950-03-07");
    EXPECT_EQ(h.fsecu, "2500375011042");
    EXPECT_EQ(h.fsexe, 2);
    EXPECT_EQ(h.freferentnom, "Durand");
    EXPECT_EQ(h.freferentprenom, "Marc");
    EXPECT_EQ(h.freferentadeli, "10001");
    EXPECT_EQ(h.freferentrpps, "20002");
    EXPECT_EQ(h.fnumdossier, "D-77");
    EXPECT_EQ(h.fprescripteurnom, "Petit");
    EXPECT_EQ(h.fprescripteurprenom, "Anne");
    EXPECT_EQ(h.fprescripteuradeli, "30003");
    EXPECT_EQ(h.fprescripteurrpps, "40004");
    EXPECT_EQ(h.fdatedossier, "2012-03-07");
    // With seven parts, the two Adicap codes " A1B2 " and " C3D4" are trimmed and joined with ';',
    // and the signatory follows them.
    EXPECT_EQ(h.fadicap, "A1B2;C3D4");
    EXPECT_EQ(h.fsignatairenom, "Roux");
    EXPECT_EQ(h.fsignataireprenom, "Luc");
    EXPECT_EQ(h.fsignataireadeli, "50005");
    EXPECT_EQ(h.fsignatairerpps, "60006");
    EXPECT_EQ(h.femetteur, "LABO-CENTRAL");
    EXPECT_EQ(h.fdestinataire, "dr.martin");
}

INSTANTIATE_TEST_SUITE_P(Reader, HprimLineEnds,
                         ::testing::Values(LineEnd{"CR", "\r"}, LineEnd{"LF", "\n"}, LineEnd{"CRLF", "\r\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Hprim, NeedsTwoLineEndsAfterTheTwelveHeaderLines)
{
    const QStringList header = laboratoryReport().mid(0, 12);
    hprim h;
    // The twelve lines with only one line end after them are not enough. The result is -1, with
    // the fields left at their defaults: empty strings, and 3 for the sex.
    EXPECT_EQ(h.LoadFromtexte(header.join("\r\n") + "\r\n"), -1);
    EXPECT_TRUE(h.fnom.isEmpty());
    EXPECT_TRUE(h.fsecu.isEmpty());
    EXPECT_EQ(h.fsexe, 3);
    // A second line end after the header is what makes the header complete.
    EXPECT_EQ(h.LoadFromtexte(header.join("\r\n") + "\r\n\r\n"), 0);
    EXPECT_EQ(hprim().LoadFromtexte(QString()), -1);
}

TEST(Hprim, ADateWithoutSlashHidesThePatient)
{
    QStringList lines = laboratoryReport();
    lines[9] = "07-03-2012";
    hprim h;
    EXPECT_EQ(h.LoadFromtexte(lines.join("\r")), 1);
    EXPECT_EQ(h.fcodepatient, "????");
    EXPECT_EQ(h.fnom, "????");
    EXPECT_EQ(h.fprenom, "????");
    for (const QString *cleared : {&h.fadresseligne1, &h.fadresseligne2, &h.fcodepostal, &h.fville, &h.fnaissance,
                                   &h.fsecu})
        EXPECT_TRUE(cleared->isEmpty()) << cleared->toStdString();
    // What the other lines gave stays.
    EXPECT_EQ(h.fdatedossier, "07-03-2012");
    EXPECT_EQ(h.femetteur, "LABO-CENTRAL");
    EXPECT_EQ(h.fprescripteurnom, "Petit");
}

TEST(Hprim, AShortDateWithASlashReadsEmpty)
{
    QStringList lines = laboratoryReport();
    // "7/3/50" has a '/' but is too short for dd/mm/yyyy, so the birth date is left empty while
    // the result stays 0.
    lines[6] = "7/3/50";
    hprim h;
    EXPECT_EQ(h.LoadFromtexte(lines.join("\r")), 0);
    EXPECT_TRUE(h.fnaissance.isEmpty());
    EXPECT_EQ(h.fdatedossier, "2012-03-07");
}

TEST(Hprim, PractitionersWithoutASurnameComeFromLabelledLines)
{
    QStringList lines = laboratoryReport();
    lines[0] = "REFERENT : Line1;Never;0;0"; // the first line is never searched
    // The fixed line has no referent surname, so the referent comes from the labelled line below,
    // found regardless of case. The sex "X" falls back to 3.
    lines[7] = "2500375011042;X";
    // The surname here is one blank, which is not empty, so the fixed line wins and keeps " " as
    // the surname and "Ignored" as the first name.
    lines[8] = "D-77; ;Ignored";
    lines[9] = "07/03/2012";
    lines[12] = "referent : Blanc ; Eve;111;222";
    lines.insert(13, "Prescripteur : Martin; Paul ;123;456");
    lines.insert(14, "SIGNATAIRE : Noir;Jules");
    // The labelled Adicap value keeps its blanks, giving " Z9 ".
    lines.insert(15, "Adicap :  Z9 ");
    hprim h;
    ASSERT_EQ(h.LoadFromtexte(lines.join("\r\n")), 0);

    EXPECT_EQ(h.fsexe, 3);
    EXPECT_EQ(h.freferentnom, "Blanc");
    EXPECT_EQ(h.freferentprenom, "Eve");
    EXPECT_EQ(h.freferentadeli, "111");
    EXPECT_EQ(h.freferentrpps, "222");
    // A surname of blanks is not empty: the fixed line holds.
    EXPECT_EQ(h.fprescripteurnom, " ");
    EXPECT_EQ(h.fprescripteurprenom, "Ignored");
    EXPECT_EQ(h.fsignatairenom, "Noir");
    EXPECT_EQ(h.fsignataireprenom, "Jules");
    EXPECT_TRUE(h.fsignataireadeli.isEmpty());
    EXPECT_EQ(h.fadicap, " Z9 ");

    // "D-77;" has no surname part and the labelled prescriber line is removed, so the prescriber
    // stays empty.
    lines[8] = "D-77;";
    lines.removeAt(13);
    ASSERT_EQ(h.LoadFromtexte(lines.join("\r\n")), 0);
    EXPECT_TRUE(h.fprescripteurnom.isEmpty()); // no labelled line either
}

TEST(Hprim, SixPartsOnTheFileDateLineMeanOneAdicapCode)
{
    QStringList lines = laboratoryReport();
    // With six parts there is a single Adicap code, trimmed to "A1B2", and the signatory parts
    // move one place to the left.
    lines[9] = "07/03/2012; A1B2 ;Roux;Luc;50005;60006";
    hprim h;
    ASSERT_EQ(h.LoadFromtexte(lines.join("\r")), 0);
    EXPECT_EQ(h.fadicap, "A1B2");
    EXPECT_EQ(h.fsignatairenom, "Roux");
    EXPECT_EQ(h.fsignataireprenom, "Luc");
    EXPECT_EQ(h.fsignataireadeli, "50005");
    EXPECT_EQ(h.fsignatairerpps, "60006");
}

TEST(Hprim, SexCodeIsOneTwoOrThree)
{
    // Only "1", "2" and "3" are kept. Any other code, including " 2" with its blank, "" or "F",
    // reads as 3.
    const std::pair<const char *, int> cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 3}, {" 2", 3}, {"", 3}, {"F", 3}};
    for (const auto &[code, expected] : cases) {
        QStringList lines = laboratoryReport();
        lines[7] = QString("2500375011042;") + code;
        hprim h;
        ASSERT_EQ(h.LoadFromtexte(lines.join("\r")), 0);
        EXPECT_EQ(h.fsexe, expected) << code;
    }
}

TEST(Hprim, AHeaderFileGivesItsTwelveLinesWholeAndTheWholeText)
{
    zeltest::TempDir dir;
    const QString text = laboratoryReport().join("\r");
    const std::filesystem::path file = dir.path() / "resultat.hpr";
    // The file is written in Mac Roman, and the accents come back stripped as in the text reader,
    // so the reader decodes that encoding.
    zeltest::writeFile(file, textcodec::encode(text, TextEncoding::MacRoman).toStdString());
    hprim h;
    ASSERT_EQ(h.LoadFromFile(QString::fromStdString(file.string())), 0);
    EXPECT_EQ(h.fcodepatient, "P0042");
    EXPECT_EQ(h.fnom, "LEFEVRE");
    EXPECT_EQ(h.fprenom, "HELENE");
    EXPECT_EQ(h.fcodepostal, "75011");
    EXPECT_EQ(h.fville, "PARIS ILE-DE-FRANCE");
    EXPECT_EQ(h.fnaissance, "1950-03-07");
    EXPECT_EQ(h.fdatedossier, "2012-03-07");
    EXPECT_EQ(h.femetteur, "LABO-CENTRAL");
    EXPECT_EQ(h.fdestinataire, "dr.martin");
    EXPECT_EQ(h.fTexte, text);
    // The file reader takes no ";"-parts: line 8 is kept whole, line 9 and the practitioners are not read.
    EXPECT_EQ(h.fsecu, "2500375011042;2;Durand;  Marc ; 10001 ;20002");
    EXPECT_EQ(h.fsexe, 3);
    EXPECT_TRUE(h.fnumdossier.isEmpty());
    EXPECT_TRUE(h.freferentnom.isEmpty());
    EXPECT_TRUE(h.fadicap.isEmpty());

    // LF lines with a file date without "/": the patient is hidden as in a text.
    QStringList lines = laboratoryReport();
    lines[9] = "07-03-2012";
    zeltest::writeFile(file, lines.join("\n").toStdString());
    hprim undated;
    // A file with LF line ends and a date without '/' is also answered with 1, hiding the patient.
    EXPECT_EQ(undated.LoadFromFile(QString::fromStdString(file.string())), 1);
    EXPECT_EQ(undated.fnom, "????");
    EXPECT_EQ(undated.femetteur, "LABO-CENTRAL");

    hprim missing;
    // A missing file gives -1 and leaves the fields empty.
    EXPECT_EQ(missing.LoadFromFile(QString::fromStdString((dir.path() / "absent.hpr").string())), -1);
    EXPECT_TRUE(missing.fnom.isEmpty());
    // Only the file reader keeps the text.
    hprim fromText;
    ASSERT_EQ(fromText.LoadFromtexte(text), 0);
    EXPECT_TRUE(fromText.fTexte.isEmpty());
}

TEST(Hprim, ExtractBlockSkipsTheFirstLineAndIgnoresCase)
{
    const QStringList lines{"KEY: zero", "nothing", "a key: one key: two"};
    QString value = "old";
    EXPECT_TRUE(hprim::ExtractBlock(lines, "KEY: ", value));
    EXPECT_EQ(value, "one key: two");
    // When no line matches, the result is false and the old value is cleared.
    EXPECT_FALSE(hprim::ExtractBlock(lines, "absent", value));
    EXPECT_TRUE(value.isEmpty());
}

} // namespace
