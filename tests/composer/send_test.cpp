/*
 * Drives the message composer end to end through ComposerWorld, which opens a MessageWindowWR over
 * a scratch home folder, a database and recorded UI services. Each test fills in fields and
 * recipients, then either calls savedata directly or clicks OK. It then checks what was written:
 * the rows read back through infos or indexed, the files in the message's directory, and the
 * dialogs, beeps, questions and send runs that the recording services counted. The parameterised
 * suite pairs a cause of failure with its remedy, so one body checks that a failed save is
 * reported in French and that a second OK queues the message.
 */
#include "composer_world.h"

#include "composer/body_area.h"

#include "shell/edit_field_select_all.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sys/resource.h>

using Kind = RecordingUiServices::Kind;

namespace {

// The exact wording of the clear-send question; tests compare the whole list of question texts
// against it, so any change to the dialog text must be made here too.
const QString kClearQuestion = "Attention, vous avez demandé à ce que ce message soit envoyé en clair, non crypté à "
                               "au moins un destinataire, êtes-vous certain de ce choix ?";

} // namespace

TEST(ComposerSave, InfosHoldsTheSubjectThePatientTheAttachmentsAndTheRecipients)
{
    ComposerWorld world;
    world.engine->fDMP = 1;
    MessageWindowWR &w = world.open();
    w.SubjectField()->setText("Résultats d’analyse");
    w.nropatient()->setText("P42");
    w.NomPatient()->setText("D'Arc");
    w.PrenomPatient()->setText("Jeanne");
    w.JourNaissance()->setText("06");
    w.MoisNaissance()->setText("01");
    // Patient fields hold quotes, SQL text and accented letters; the expected rows show each one
    // back unchanged, so values reach the database as data, not as part of the statement.
    w.AnneeNaissance()->setText("1412");
    w.Secu()->setText("2141288");
    w.aqs()->setText("AQS1");
    w.adresse1()->setText("1 rue '); drop table infos; --");
    w.cp()->setText("88630");
    w.ville()->setText("Domrémy");
    // The dialog answer is queued before both presses; the expected rows hold only two PJ lines,
    // so pressing twice with the same paths does not duplicate attachments.
    world.world.ui.chosenPaths = {world.home() + "/a'b.pdf", world.home() + "/c.txt"};
    w.BevelButton1_Action();
    w.BevelButton1_Action();
    // The last argument chooses the security shown in the row: 0 gives "En Clair" and 3 gives
    // "S/MIME"; "À:" and "À" both map to To.
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    w.adddest("Cc:", "S", "s@exemple.fr", 3);
    w.adddest("Bcc:", "B", "b@exemple.fr", 0);
    w.adddest("À", "", "o'neil@exemple.fr", 0);
    world.world.ui.chosenPaths.clear();
    // The attachment files are created only after they are chosen and before the save.
    writeTestFile(world.home() + "/a'b.pdf", "a");
    writeTestFile(world.home() + "/c.txt", "c");

    // Saved twice: one set of rows.
    ASSERT_EQ(w.savedata(), 0);
    ASSERT_EQ(w.savedata(), 0);
    // Rows come out in a fixed order: subject, the patient header block when its box is checked,
    // then attachments, then recipients. Empty fields such as Adresse2 still get a row. The
    // typographic apostrophe in the subject is stored as a plain one.
    EXPECT_EQ(world.infos(w), QStringList({"Subject|Résultats d'analyse|NULL|NULL",
                                           "X-ENTETEHPRIM|Y|NULL|NULL",
                                           "Codepatient|P42|NULL|NULL",
                                           "PrenomPatient|Jeanne|NULL|NULL",
                                           "NomPatient|D'Arc|NULL|NULL",
                                           "JourNaissance|06|NULL|NULL",
                                           "MoisNaissance|01|NULL|NULL",
                                           "AnneeNaissance|1412|NULL|NULL",
                                           "NumeroSS|2141288|NULL|NULL",
                                           "AQS|AQS1|NULL|NULL",
                                           "Adresse1|1 rue '); drop table infos; --|NULL|NULL",
                                           "Adresse2||NULL|NULL",
                                           "CP|88630|NULL|NULL",
                                           "Ville|Domrémy|NULL|NULL",
                                           "JourDossier|05|NULL|NULL",
                                           "MoisDossier|03|NULL|NULL",
                                           "AnneeDossier|2012|NULL|NULL",
                                           "PJ|" + world.home() + "/a'b.pdf|NULL|NULL",
                                           "PJ|" + world.home() + "/c.txt|NULL|NULL",
                                           "To|labo@exemple.fr|En Clair|NULL",
                                           "Cc|s@exemple.fr|S/MIME|NULL",
                                           "Bcc|b@exemple.fr|En Clair|NULL",
                                           "To|o'neil@exemple.fr|En Clair|NULL"})
                                  .join('\n'));
    // The field keeps what was typed.
    EXPECT_EQ(w.SubjectField()->text(), "Résultats d’analyse");
}

TEST(ComposerSave, WithoutThePatientHeaderOnlySubjectAttachmentsAndRecipients)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // With the patient header unchecked, patient fields are ignored even when filled, and an empty
    // subject is saved as "Sans Sujet".
    w.entetehprim()->setChecked(false);
    w.NomPatient()->setText("Dupont");
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    ASSERT_EQ(w.savedata(), 0);
    EXPECT_EQ(world.infos(w), "Subject|Sans Sujet|NULL|NULL\nTo|labo@exemple.fr|En Clair|NULL");
}

TEST(ComposerSave, ValuesBoundForMailHeadersStayOnOneLine)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.entetehprim()->setChecked(false);
    // A reply's subject decoded from encoded words can hold line ends; so can a reply address.
    w.setsubject("=?utf-8?Q?Re:_x=0D=0ABcc:_espion@exemple.fr?=");
    // The CR LF inside the address is likewise flattened to a single space, so the stored To value
    // stays on one line.
    w.adddest("À", "", "a@exemple.fr\r\nRCPT TO:<espion@exemple.fr>", 0);
    ASSERT_EQ(w.savedata(), 0);
    EXPECT_EQ(world.infos(w), "Subject|Re: x Bcc: espion@exemple.fr|NULL|NULL\n"
                              "To|a@exemple.fr RCPT TO:<espion@exemple.fr>|En Clair|NULL");
}

TEST(ComposerSend, OkWithoutRecipientsOpensTheAddressBookAndWritesNothing)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // An empty recipient list sends the user to the address book once; the composer stays open and
    // neither corps.txt nor any info row is written.
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    EXPECT_EQ(world.picker.uses, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFileInfo::exists(world.directory(w) + "/corps.txt"));
    EXPECT_EQ(world.infos(w), "");
}

// A row without an address (a reply to a message that named no sender) is refused as an empty list is, before
// any question about sending in clear.
TEST(ComposerSend, OkWithARecipientWithoutAddressSaysWhichRowAndWritesNothing)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    w.adddest("À", "", "", 0);
    QTest::keyClicks(w.messagefield(), "Cher confrere");
    // Message boxes shown before the click are skipped, so only the ones this click raised are
    // checked.
    const int before = world.world.ui.count(Kind::MessageBox);
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    const QStringList boxes = world.world.ui.texts(Kind::MessageBox).mid(before);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Le destinataire de la ligne 2 n'a pas d'adresse")) << boxes[0].toStdString();
    EXPECT_EQ(world.world.ui.count(Kind::Question), 0);
    // The address book is still opened once, and the typed text and both rows survive for the user
    // to correct.
    EXPECT_EQ(world.picker.uses, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.messagefield()->text(), "Cher confrere");
    EXPECT_EQ(w.ListBoxDest()->topLevelItemCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(world.directory(w) + "/corps.txt"));
    EXPECT_EQ(world.infos(w), "");
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");
}

TEST(ComposerSend, ClearRecipientsAreConfirmedOnceAndCancellingKeepsTheComposer)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    // A recipient added with 1 is a network recipient; two clear rows and one network row still
    // raise the clear-send question just once.
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    w.adddest("Cc:", "Autre", "autre@exemple.fr", 0);
    // A false answer cancels the send: the composer stays visible and no body file is written.
    world.world.ui.questionAnswers = {false};
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    EXPECT_EQ(world.world.ui.texts(Kind::Question), QStringList({kClearQuestion}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFileInfo::exists(world.directory(w) + "/corps.txt"));
}

TEST(ComposerSend, AQueuedMessageIsIndexedInTheOutboxAndTheComposerCloses)
{
    ComposerWorld world;
    world.engine->fPrefexpeimmediate = false;
    MessageWindowWR &w = world.open();
    // A QPointer becomes null when the window is deleted, which tells whether OK closed the
    // composer.
    const QPointer<MessageWindowWR> composer(&w);
    const QString id = w.fmessid;
    const QString dir = world.directory(w);
    w.SubjectField()->setText("Compte rendu");
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    w.messagefield()->setText("texte");
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);

    // Network recipients only: no question.
    EXPECT_EQ(world.world.ui.count(Kind::Question), 0);
    // Closed windows are deleted only here, so the pointer is checked after this call.
    ComposerWorld::deleteClosed();
    EXPECT_TRUE(composer.isNull());
    // The engine's composer slot 1, which this window filled, is cleared on close.
    EXPECT_EQ(world.engine->fmessageWRwindow[1], nullptr);
    EXPECT_TRUE(QFileInfo::exists(dir + "/corpsbrut.txt"));
    // The outbox row carries the folder "Sortie", the message id as its directory, the subject and
    // the address.
    EXPECT_EQ(world.indexed("select classeur, dossier, subject, dest from messages"),
              "Sortie|" + id + "|Compte rendu|martin@reseau.fr");
    // With sending deferred, queuing starts no send run.
    EXPECT_EQ(world.windows.sendRuns, 0);
    // Sent or not, a queued message is no abandoned draft.
    world.engine->cleanoutbasket();
    EXPECT_TRUE(QFileInfo::exists(dir));
}

TEST(ComposerSend, TheSendImmediatelySettingStartsTheSendRun)
{
    ComposerWorld world;
    world.engine->fPrefexpeimmediate = true;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Labo", "labo@exemple.fr", 0);
    // Labo is a clear recipient, so the question is asked once and answered yes before the send
    // run starts.
    world.world.ui.questionAnswers = {true};
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    EXPECT_EQ(world.world.ui.count(Kind::Question), 1);
    EXPECT_EQ(world.windows.sendRuns, 1);
    EXPECT_EQ(world.indexed("select count(*) from messages where classeur='Sortie'"), "1");
}

TEST(ComposerSend, AFailedSaveIsReportedAndTheComposerComesBack)
{
    ComposerWorld world;
    world.engine->fPrefexpeimmediate = true;
    // A default key name that has no key file makes the save fail with err=-43.
    world.world.keys.fdefaultKey = "inconnu";
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    w.messagefield()->setText("texte");
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    // The beep is the next-to-last recorded call; the error box that follows is the last one.
    EXPECT_EQ(world.world.ui.calls().mid(world.world.ui.calls().size() - 2).first().kind, Kind::Beep);
    EXPECT_EQ(world.world.ui.texts(Kind::MessageBox).last().section('\n', 0, 0), "erreur de création du message ! err=-43");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.messagefield()->text(), "texte");
    // The failure leaves the composer's database connection open, so a later OK can save again.
    EXPECT_TRUE(w.fdb->isConnected());
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");
    EXPECT_EQ(world.windows.sendRuns, 0);

    // Once the key is there, OK again queues it with one set of rows.
    world.world.keys.fdefaultKey = "cabinet";
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    EXPECT_EQ(world.indexed("select count(*) from messages"), "1");
    EXPECT_EQ(world.windows.sendRuns, 1);
}

// A save that fails leaves a draft: the user may close the composer, and then neither an index rebuild (after
// a run that ended without its clean-up) nor the clean-up at quit may take it for a queued message.
TEST(ComposerSend, AFailedSaveThenClosedLeavesNothingToSend)
{
    ComposerWorld world;
    world.engine->fPrefexpeimmediate = false;
    MessageWindowWR &w = world.open();
    const QPointer<MessageWindowWR> composer(&w);
    const QString dir = world.directory(w);
    w.show();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    w.messagefield()->setText("texte");
    // An attachment gone before the message is saved: the text is encrypted, the container cannot be made.
    world.world.ui.chosenPaths = {world.home() + "/absent.pdf"};
    // The buttons are found by object name, the way a user reaches them, not through accessors.
    QTest::mouseClick(w.findChild<QAbstractButton *>("BevelButton1"), Qt::LeftButton);
    QTest::mouseClick(w.findChild<QAbstractButton *>("SendButton"), Qt::LeftButton);
    // The text was encrypted, yet the container could not be built, so a partial draft directory
    // remains.
    ASSERT_EQ(world.world.ui.texts(Kind::MessageBox).last().section('\n', 0, 0), "erreur de création du message ! err=-43");
    w.close();
    ComposerWorld::deleteClosed();
    ASSERT_TRUE(composer.isNull());
    EXPECT_FALSE(QFileInfo::exists(dir + "/corps.txt"));

    // Rebuilding the index from the folders must not list the leftover draft as a message.
    world.engine->reloadfromfolders();
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");
    // Unlike a queued message, the abandoned draft's directory is removed by the outbox clean-up.
    world.engine->cleanoutbasket();
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// What the user reads when OK cannot queue a network message: the status, then in French what happened and what
// to do; the composer comes back with the message, and once the cause is gone OK queues it.
struct SaveFailure
{
    // Test label that PrintTo prints and that becomes the name of the instantiated test.
    const char *name;
    // Breaks the save; it runs after the message is filled in and before OK.
    std::function<void(ComposerWorld &)> cause;
    // Undoes cause so the second OK can succeed.
    std::function<void(ComposerWorld &)> remedy;
    // Error code expected after "err=" on the first line of the report.
    const char *status;
    // A French phrase that the report must contain, naming the likely cause.
    const char *why;
};

// Lets gtest print a failing parameter by its label instead of dumping its bytes.
void PrintTo(const SaveFailure &failure, std::ostream *os)
{
    *os << failure.name;
}

class ComposerSaveFailure : public ::testing::TestWithParam<SaveFailure>
{
};

TEST_P(ComposerSaveFailure, IsSaidInFrenchAndOkQueuesTheMessageOnceMended)
{
    const SaveFailure &failure = GetParam();
    ComposerWorld world;
    world.engine->fPrefexpeimmediate = false;
    MessageWindowWR &w = world.open();
    w.show();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    QTest::keyClicks(w.SubjectField(), "Bilan");
    w.messagefield()->setText("texte");
    failure.cause(world);
    const int before = world.world.ui.count(Kind::MessageBox);
    QTest::mouseClick(w.findChild<QAbstractButton *>("SendButton"), Qt::LeftButton);
    // Only the boxes raised by this click are joined, with a separator, so the checks below cover
    // the whole report.
    const QString told = world.world.ui.texts(Kind::MessageBox).mid(before).join("\n--\n");
    // The report must start with the status line followed by a blank line, before the explanation.
    EXPECT_TRUE(told.startsWith(QString("erreur de création du message ! err=") + failure.status + "\n\n"))
        << qPrintable(told);
    EXPECT_TRUE(told.contains(QString::fromUtf8(failure.why))) << qPrintable(told);
    EXPECT_TRUE(told.contains(QString::fromUtf8("cliquez à nouveau sur OK"))) << qPrintable(told);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.messagefield()->text(), "texte");
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");

    failure.remedy(world);
    QTest::mouseClick(w.findChild<QAbstractButton *>("SendButton"), Qt::LeftButton);
    // The subject typed before the failure is what gets queued, so the composer kept the whole
    // message.
    EXPECT_EQ(world.indexed("select subject from messages where classeur='Sortie'"), "Bilan");
}

std::filesystem::path thisYearsKey(const ComposerWorld &world, const char *name)
{
    // Key files are looked up by name and by the current year, so the causes below move this
    // year's file.
    return world.keys.keyPath(name, QDate::currentDate().year());
}

// Puts the key file aside (cause) and back (remedy).
SaveFailure keyAside(const char *name, const char *label)
{
    // The name is captured by value; it points to a string literal, which outlives the lambdas.
    return {label,
            [name](ComposerWorld &world) {
                // Renaming to .bak makes the key absent for the save without destroying it, and
                // the remedy renames it back.
                std::filesystem::rename(thisYearsKey(world, name), thisYearsKey(world, name).string() + ".bak");
            },
            [name](ComposerWorld &world) {
                std::filesystem::rename(thisYearsKey(world, name).string() + ".bak", thisYearsKey(world, name));
            },
            "-43", "introuvable"};
}

// Replaces the user's key file with one cut short, then puts the good one back.
SaveFailure keyCutShort()
{
    return {"OwnKeyCutShort",
            [](ComposerWorld &world) {
                const auto path = thisYearsKey(world, "cabinet");
                std::filesystem::rename(path, path.string() + ".bak");
                // A defective key (a cut-short header, 1 << 18 = 262144 as lenkey) is written
                // where the good file was; this gives err=-1, not the -43 of a missing key.
                world.keys.add({.name = "cabinet", .year = QDate::currentDate().year(), .lenkey = 1 << 18, .seed = 2},
                               zeltest::KeyDefect::ShortHeader);
            },
            [](ComposerWorld &world) {
                const auto path = thisYearsKey(world, "cabinet");
                // Renaming the .bak back replaces the defective file.
                std::filesystem::rename(path.string() + ".bak", path);
            },
            "-1", "une clef protégée en écriture ou endommagée"};
}

// Every file write of the process refused, as on a full disk, then room again.
SaveFailure diskFull()
{
    return {"DiskFull",
            [](ComposerWorld &) {
                // Ignoring SIGXFSZ keeps the process alive when a write exceeds the limit; the
                // write then fails with an error instead.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                // A soft file-size limit of 0 makes every write that grows a file fail, as a full
                // disk would.
                limit.rlim_cur = 0;
                setrlimit(RLIMIT_FSIZE, &limit);
            },
            [](ComposerWorld &) {
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                // Raising the soft limit to the hard maximum gives room again; the signal stays
                // ignored, which does no harm once writes succeed.
                limit.rlim_cur = limit.rlim_max;
                setrlimit(RLIMIT_FSIZE, &limit);
            },
            "-1", "le disque est peut-être plein"};
}

// The name generator uses each label as is; gtest accepts only alphanumeric names, which all four
// labels are.
INSTANTIATE_TEST_SUITE_P(
    Causes, ComposerSaveFailure,
    ::testing::Values(keyAside("Master", "NetworkKeyMissing"), keyAside("cabinet", "OwnKeyMissing"), keyCutShort(),
                      diskFull()),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ComposerSend, RowsTheDatabaseRefusesMakeAFailedSaveNotAQueuedMessage)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
    // Closing the connection makes inserting the rows fail; the test checks that this is reported
    // as err=-1 and leaves nothing in the index.
    w.fdb->close();
    QTest::mouseClick(w.SendButton(), Qt::LeftButton);
    EXPECT_EQ(world.world.ui.texts(Kind::MessageBox).last().section('\n', 0, 0), "erreur de création du message ! err=-1");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");
}
