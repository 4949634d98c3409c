/*
 * Tests how a composer's outbox texts are built. The patient header is checked line by line, along
 * with its line count, the closing markers of the message text, and what savedata writes into the
 * outbox directory. For clear recipients it writes corps.txt in Windows-1252; for the network kind
 * it writes an encrypted corpsbrut.txt, infopj.txt and pj.zqz. When an attachment or the user's
 * key is missing, the failure stops at its own stage. Every check starts from the dupont fields
 * and kContext and changes only what the case needs.
 */
#include "composer_world.h"

#include "composer/body_area.h"
#include "composer/outbox_texts.h"
#include "composer/patient_header.h"

#include "shell/edit_field_select_all.h"
#include "platform/zelvaron.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

PatientFields dupont()
{
    return {"P42", "Dupont", "Rémi", "3 rue Haute", "Bât. B", "75012", "Paris", "01", "02", "1990",
            "1900275012345", "", "05", "03", "2012"};
}

const patientheader::Context kContext{"20120305-100000-10000", "cabinet", " labo@exemple.fr", false, "123"};

// The bytes of a file read back as Windows-1252 by iconv.
QString fromWindows1252(const QString &path)
{
    // Reads through the external iconv program, so the file's raw bytes are decoded independently
    // of the code under test.
    QProcess iconv;
    iconv.start("iconv", {"-f", "WINDOWS-1252", "-t", "UTF-8", path});
    EXPECT_TRUE(iconv.waitForFinished());
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

} // namespace

struct HeaderCase
{
    const char *name;
    std::function<void(PatientFields &, patientheader::Context &)> change;
    // Selects lines[line - 1]: for example, 6 reads lines[5].
    int line; // 1-based
    QString expected;
};

class PatientHeaderLines : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(PatientHeaderLines, AreWrittenAsTyped)
{
    PatientFields fields = dupont();
    patientheader::Context context = kContext;
    GetParam().change(fields, context);
    // Splitting on '\r' leaves a trailing piece after the last line end, so the size check only
    // guards the index.
    const QStringList lines = patientheader::compose(fields, context).split('\r');
    ASSERT_GE(lines.size(), GetParam().line);
    EXPECT_EQ(lines[GetParam().line - 1], GetParam().expected);
}

// A case name becomes the test's suffix, so each name must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatientHeaderLines,
    ::testing::Values(
        HeaderCase{"Town", [](auto &, auto &) {}, 6, "75012 Paris"},
        HeaderCase{"TownWithoutPostcode", [](auto &f, auto &) { f.cp.clear(); }, 6, ""},
        HeaderCase{"PostcodeWithoutTown", [](auto &f, auto &) { f.ville.clear(); }, 6, "75012 "},
        HeaderCase{"BirthDate", [](auto &, auto &) {}, 7, "01/02/1990"},
        HeaderCase{"ShortBirthDate",
                   [](auto &f, auto &) {
                       f.JourNaissance = "1";
                       f.MoisNaissance = "2";
                       f.AnneeNaissance = "90";
                   },
                   7, ""},
        HeaderCase{"MessageId", [](auto &, auto &) {}, 9, "20120305-100000-10000"},
        HeaderCase{"EmptyFileDate",
                   [](auto &f, auto &) { f.jourdossier = f.moisdossier = f.anneedossier = QString(); }, 10, "//"},
        HeaderCase{"SenderKey", [](auto &, auto &) {}, 11, ".......... cabinet"},
        HeaderCase{"RecipientLocalPart", [](auto &, auto &) {}, 12, ".......... labo"},
        HeaderCase{"RecipientWithoutAt", [](auto &, auto &c) { c.firstRecipient = "labo"; }, 12, ".......... labo"},
        HeaderCase{"AqsUnderTheDmpSwitch",
                   [](auto &f, auto &c) {
                       f.aqs = "123";
                       c.dmp = true;
                   },
                   13, "AQS:123DMP1"},
        HeaderCase{"AdeliUnderTheDmpSwitch",
                   [](auto &f, auto &c) {
                       f.aqs = "123";
                       c.dmp = true;
                   },
                   14, "ADELI:123"}),
    [](const auto &info) { return std::string(info.param.name); });

// Counts line ends: 12 normally, 14 only when dmp is on and aqs is non-empty. The AQS and ADELI
// lines are 13 and 14.
TEST(PatientHeader, HasTwelveLinesUnlessTheDmpSwitchHasAnAqs)
{
    PatientFields fields = dupont();
    patientheader::Context context = kContext;
    const auto lineCount = [&] { return patientheader::compose(fields, context).count('\r'); };
    EXPECT_EQ(lineCount(), 12);
    fields.aqs = "123";
    EXPECT_EQ(lineCount(), 12); // the switch is off
    context.dmp = true;
    EXPECT_EQ(lineCount(), 14);
    fields.aqs.clear();
    EXPECT_EQ(lineCount(), 12);
}

TEST(OutboxTexts, TheMessageTextEndsWithTheMarkersOnlyAfterAHeader)
{
    // Without a header the body gets only one '\r'. After a header it gets an empty line and the
    // two markers, with no final line end.
    EXPECT_EQ(outboxtexts::messageText("", "Bonjour\rà bientôt"), "Bonjour\rà bientôt\r");
    EXPECT_EQ(outboxtexts::messageText("H1\rH2\r", "corps"), "H1\rH2\rcorps\r\r****FIN****\r****FINFICHIER****");
}

TEST(OutboxTexts, ClearRecipientsGetCorpsTxtInWindows1252Only)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // This test adds only recipients of kinds 0 and 2, while the network test below uses kind 1.
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    w.adddest("Cc:", "Dr S", "s@exemple.fr", 2);
    w.NomPatient()->setText("Dupont");
    w.messagefield()->setText("Résultats: 5 €\nFin");
    world.world.ui.chosenPaths = {writeTestFile(world.home() + "/a.pdf", "A"), writeTestFile(world.home() + "/b", "B")};
    w.BevelButton1_Action();
    w.BevelButton1_Action();
    ASSERT_EQ(w.savedata(), 0);

    const QString dir = world.directory(w);
    const QString corps = fromWindows1252(dir + "/corps.txt");
    const QStringList lines = corps.split('\r');
    EXPECT_EQ(lines[1], "Dupont");
    EXPECT_EQ(lines[8], w.fmessid);
    EXPECT_EQ(lines[9], "05/03/2012");
    EXPECT_EQ(lines[11], ".......... labo");
    EXPECT_TRUE(corps.endsWith("\rRésultats: 5 €\rFin\r\r****FIN****\r****FINFICHIER****"))
        << corps.toStdString();
    // The raw bytes are checked too, so a UTF-8 corps.txt that iconv still decodes would fail.
    EXPECT_TRUE(readBytes(dir + "/corps.txt").contains("R\xE9sultats: 5 \x80"));
    // Clear recipients alone get neither the encrypted text nor the packed attachments, even with
    // attachments chosen.
    for (const char *name : {"corpsbrut.txt", "pj.zqz", "infopj.txt"})
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + name)) << name;

    // Without the patient header: the body and one line end.
    w.entetehprim()->setChecked(false);
    // Saving again into the same directory replaces corps.txt.
    ASSERT_EQ(w.savedata(), 0);
    EXPECT_EQ(fromWindows1252(dir + "/corps.txt"), "Résultats: 5 €\rFin\r");
}

TEST(OutboxTexts, NetworkRecipientsGetTheTextAndAttachmentsEncrypted)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    w.adddest("Cc:", "Labo", "labo@exemple.fr", 0);
    w.adddest("Bcc:", "Dr Durand", "durand@reseau.fr", 1);
    w.entetehprim()->setChecked(false);
    w.messagefield()->setText("Compte rendu\nœdème, coût 45 € — fin ’");
    const QString first = writeTestFile(world.home() + "/pièces jointes/compte rendu.pdf", "%PDF contenu");
    const QString second = writeTestFile(world.home() + "/image.jpg", QByteArray(70000, '\x7f'));
    world.world.ui.chosenPaths = {first, second};
    w.BevelButton1_Action();
    w.BevelButton1_Action();
    ASSERT_EQ(w.savedata(), 0);

    const QString dir = world.directory(w);
    // The receiving side gives the text back in Windows-1252 with line feeds; the network carries the single
    // curly quote as the straight apostrophe.
    EXPECT_EQ(world.decrypt(readBytes(dir + "/corpsbrut.txt")).toHex(' ').toStdString(),
              QByteArray("Compte rendu\n\x9C" "d\xE8me, co\xFBt 45 \x80 \x97 fin '\n").toHex(' ').toStdString());
    // The chosen paths are joined by '|' in the order they were chosen.
    EXPECT_EQ(readBytes(dir + "/infopj.txt"), (first + "|" + second).toUtf8());

    // The trailing slash matters, because file names are appended directly below.
    const QString extracted = world.home() + "/extraites/";
    QDir().mkpath(extracted);
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterPieceJointe2(QFile::encodeName(dir + "/pj.zqz"),
                                                                      QFile::encodeName(extracted),
                                                                      QByteArray::fromStdString(world.keys.folder())),
              0);
    // The extracted files keep their original names, spaces included.
    EXPECT_EQ(readBytes(extracted + "compte rendu.pdf"), "%PDF contenu");
    EXPECT_EQ(readBytes(extracted + "image.jpg"), QByteArray(70000, '\x7f'));
}

TEST(OutboxTexts, FailuresStopAtTheirStageWithThePlugInsStatus)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    // This path is never written, so the attachment cannot be opened.
    world.world.ui.chosenPaths = {world.home() + "/absent.pdf"};
    w.BevelButton1_Action();
    const QString dir = world.directory(w);

    // An attachment that cannot be opened: the encrypted text is written, no list of attachments, and no
    // "corps.txt", which would make the directory a queued message.
    EXPECT_EQ(w.savedata(), -43);
    EXPECT_FALSE(QFileInfo::exists(dir + "/corps.txt"));
    EXPECT_FALSE(world.decrypt(readBytes(dir + "/corpsbrut.txt")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + "/infopj.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/pj.zqz"));

    // No key of the user: the encrypted text is left empty and the attachments are not packed.
    world.world.keys.fdefaultKey = "inconnu";
    EXPECT_EQ(w.savedata(), -43);
    // The empty encrypted text from this save replaces the one written by the first save.
    EXPECT_EQ(readBytes(dir + "/corpsbrut.txt"), "");
    EXPECT_FALSE(QFileInfo::exists(dir + "/infopj.txt"));
}
