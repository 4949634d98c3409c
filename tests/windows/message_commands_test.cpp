/*
 * Drives the commands of the reading window, MessageWindow, against a WindowsWorld that stores and
 * indexes messages and records through RecordingUiServices what the window asks of the user
 * interface. The tests store a message, open it, then work a button, a menu item or an action
 * method. They check the recorded beeps, questions, message boxes and opened URLs, the files
 * written in the message's folder and the composers created. Printing goes to a PDF file that
 * poppler's pdfinfo and pdftotext read back, and the save test reads its file again with python3,
 * so those tools must be installed.
 */
#include "mail_samples.h"

#include "shell/menu_bar.h"
#include "widget_driving.h"
#include "windows_world.h"

#include "platform/files.h"
#include "windows/body_field.h"
#include "windows/message_view.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace {

using Kind = RecordingUiServices::Kind;

// Identifier of the stored message, used both to store it and to open it.
const QString kId = "20120305-100000-1000";

// What poppler's tools read from a PDF file.
QString poppler(const QString &tool, const QStringList &arguments)
{
    // Starts the tool and returns its standard output. A tool still running after 30 seconds fails
    // the calling test through EXPECT_TRUE, but whatever output was read is still returned.
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString info = poppler("pdfinfo", {pdf});
    const qsizetype at = info.indexOf("Pages:");
    // Skips the six characters of "Pages:", keeps the rest of that line and parses it, so "Pages:
    // 3" gives 3. Output with no such line gives -1, and a value toInt cannot parse gives 0.
    return at < 0 ? -1 : info.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt();
}

} // namespace

TEST(ReadingCommands, RetraiterBeepsOnceThenShowsTheMessageProcessedAgain)
{
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Retraitement");
    message.body = "Texte retraité\r\n";
    const QString dir = w.storeAndIndex(1, message);
    // The body file on disk is replaced by other text, so the window opens without the stored body
    // and the test can see the command bring it back.
    ASSERT_TRUE(files::replaceWhole(dir + "/corps.txt", "Ce message n'a pu \xeatre d\xe9" "crypt\xe9"));
    MessageWindow &reader = w.open(1, kId);
    ASSERT_FALSE(reader.EditFieldbody()->text().contains("Texte retraité"));

    // Emptied so the command finds no scripted answers left by earlier steps.
    w.world.ui.questionAnswers.clear();
    reader.BevelButton1()->click();
    // One beep, and the stored body shows again in both the body field and the view, so the
    // command rebuilt the shown text from the stored message rather than from the replaced file.
    EXPECT_EQ(w.world.ui.count(Kind::Beep), 1);
    EXPECT_TRUE(reader.EditFieldbody()->text().endsWith("Texte retraité\r\n"));
    EXPECT_TRUE(reader.HTMLViewer1()->toPlainText().contains("Texte retraité"));
}

TEST(ReadingCommands, PJAndHtmlOpenTheAttachmentsFolderAndTheHtmlPartThroughTheSystem)
{
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Pièces");
    message.attachments = {"corps.html", "bilan.pdf"};
    const QString dir = w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    // Message boxes shown while opening are counted first, so later checks count only the boxes
    // these commands add.
    const int boxes = w.world.ui.count(Kind::MessageBox);

    // The PJ button opens the attachments folder without asking, which gives the first recorded
    // OpenUrl.
    reader.PJButton()->click();
    // The HTML part opens only once the user said yes, as a copy whose scripts and remote loads are barred.
    w.world.ui.questionAnswers = {false, true};
    // The first answer, false, refuses, so only the PJ folder has been opened so far. The second
    // click gets true and opens the preview.
    reader.BevelButton3html()->click();
    EXPECT_EQ(w.world.ui.count(Kind::OpenUrl), 1);
    reader.BevelButton3html()->click();
    EXPECT_EQ(w.world.ui.texts(Kind::Question),
              QStringList(2, "Afficher la partie HTML du message dans votre navigateur ?"));
    const QStringList opened = w.world.ui.texts(Kind::OpenUrl);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QUrl(opened.at(0)).toLocalFile(), dir + "/PJ");
    EXPECT_EQ(QUrl(opened.at(1)).toLocalFile(), dir + "/apercu.html");
    // apercu.html must be the policy prefix followed by PJ/corps.html unchanged, compared byte for
    // byte by the endsWith check.
    const QByteArray preview = files::readAll(dir + "/apercu.html").value_or("");
    EXPECT_TRUE(preview.startsWith("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"))
        << preview.toStdString();
    EXPECT_TRUE(preview.endsWith(files::readAll(dir + "/PJ/corps.html").value_or("?")));
    // A successful open says nothing to the user.
    EXPECT_EQ(w.world.ui.count(Kind::MessageBox), boxes);

    // No browser: the user is told.
    w.world.ui.openUrlSucceeds = false;
    // The open is attempted and reported as failed. That adds exactly one message box and one more
    // OpenUrl entry.
    reader.BevelButton3html()->click();
    EXPECT_EQ(w.world.ui.texts(Kind::MessageBox).mid(boxes),
              QStringList("Aucun navigateur n'a pu être ouvert pour afficher la partie HTML du message."));
    w.world.ui.openUrlSucceeds = true;

    // Gone from the disk: nothing opens, nothing is said.
    QDir(dir + "/PJ").removeRecursively();
    // The action methods are called directly. With PJ removed neither opens anything, so OpenUrl
    // stays at 3 (two successes plus the failed attempt) and the box count keeps only the
    // failure's box.
    reader.PJButton_Action();
    reader.BevelButton3html_Action();
    EXPECT_EQ(w.world.ui.count(Kind::OpenUrl), 3);
    EXPECT_EQ(w.world.ui.count(Kind::MessageBox), boxes + 1);
}

// A mail whose HTML part orders the browser elsewhere: "html !" opens a copy without that order.
TEST(ReadingCommands, HtmlOpensACopyThatGoesNowhereElse)
{
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Page");
    message.attachments = {"corps.html"};
    const QString dir = w.storeAndIndex(1, message);
    // The part's refresh element is written in capitals, with content first, unquoted and inside
    // noscript, several of the spellings previewPage is tested against, all in one element.
    ASSERT_TRUE(files::replaceWhole(dir + "/PJ/corps.html",
                                    "<html><head><noscript><META content=\"0;URL=https://pirate.example/\" "
                                    "HTTP-EQUIV=Refresh></noscript></head><body><p>Bilan</p></body></html>"));
    MessageWindow &reader = w.open(1, kId);

    // One yes, so the single click writes and opens the preview.
    w.world.ui.questionAnswers = {true};
    reader.BevelButton3html()->click();
    ASSERT_EQ(w.world.ui.count(Kind::OpenUrl), 1);
    const QByteArray preview = files::readAll(dir + "/apercu.html").value_or("");
    EXPECT_TRUE(preview.startsWith("<meta http-equiv=\"Content-Security-Policy\"")) << preview.toStdString();
    // noscript stays but is emptied, the rest of the page is kept as written, and the redirect
    // address appears nowhere in the copy.
    EXPECT_TRUE(preview.endsWith("<html><head><noscript></noscript></head><body><p>Bilan</p></body></html>"))
        << preview.toStdString();
    EXPECT_FALSE(preview.contains("pirate"));
}

TEST(ReadingCommands, ExporterWritesTheBodyIntoTheExportFolderAndBeepsTwiceWhateverHappens)
{
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail(kId, "Export"));
    MessageWindow &reader = w.open(1, kId);
    const int boxes = w.world.ui.count(Kind::MessageBox);

    // An export folder that does not exist gives one message box, yet both beeps still come.
    w.engine->fuserexportfolder = w.home() + "/absent";
    reader.BevelButton2()->click();
    EXPECT_EQ(w.world.ui.count(Kind::MessageBox), boxes + 1);
    EXPECT_EQ(w.world.ui.count(Kind::Beep), 2);

    // Once the folder exists, format 1 with extension hpr gives the file name that the read below
    // expects: the message id plus ".hpr".
    w.engine->fuserexportfolder = w.home() + "/Export";
    QDir().mkpath(w.engine->fuserexportfolder);
    w.engine->fformatnomfichier = 1;
    w.engine->fextension = "hpr";
    reader.BevelButton2()->click();
    // Two more beeps for the successful export, four in all.
    EXPECT_EQ(w.world.ui.count(Kind::Beep), 4);
    const QByteArray exported = files::readAll(w.engine->fuserexportfolder + "/" + kId + ".hpr").value_or("");
    // The export ends lines with CR alone and does not keep the body's UTF-8 bytes for the
    // accented letter. The file also carries a ****FIN**** line.
    EXPECT_TRUE(exported.startsWith("Bonjour,\rvoici les r\x8esultats.\r")) << exported.toStdString();
    EXPECT_TRUE(exported.contains("****FIN****"));
}

TEST(ReadingCommands, AReplyFillsANewComposerFromTheMessage)
{
    WindowsWorld w;
    // The subject is an encoded word. The body opens with twelve CR-ended lines that the reply
    // must keep apart as the patient header.
    StoredMessage message = receivedMail(kId, "=?iso-8859-1?Q?R=E9sultats?=", {"X-SMZEL: 1"});
    const QString header = "P123\rDURAND\rJean\r1 rue des Lilas\r\r75001 PARIS\r12/04/1956\r1560475123456\r"
                           "m1\r05/03/2012\rMARTIN\rMOI\r";
    message.body = header + "Glycémie normale.\r\nA bientôt\r\n";
    w.store(1, message);
    // The 3 given here comes back as the last member of the composer's Dest below.
    w.indexRow(1, kId, 3, 0, 1);
    MessageWindow &reader = w.open(1, kId);

    // The reply goes to a new composer in folder 2 with the twelve lines as hprimHeader and
    // entetehprim set. Each remaining body line is quoted with '>', and a last '>' follows the
    // final line end. The subject is decoded, with "Re: " added.
    EXPECT_TRUE(reader._replytosender_Action());
    ASSERT_EQ(w.windows.composers.size(), 1u);
    const FakeComposer &composer = *w.windows.composers.front();
    EXPECT_EQ(composer.fclasseurnum, 2);
    EXPECT_EQ(composer.hprimHeader, std::optional<QString>(header));
    EXPECT_EQ(composer.entetehprim, std::optional<bool>(true));
    EXPECT_EQ(composer.messagefield, ">Glycémie normale.\r\n>A bientôt\r\n>");
    EXPECT_EQ(composer.dests, QList<FakeComposer::Dest>({{"À", "", "martin@exemple.fr", 3}}));
    EXPECT_EQ(composer.SubjectField, "Re: Résultats");
}

TEST(ReadingCommands, AReplyToDecryptedNetworkMailKeepsItsPatientHeader)
{
    // Decryption gives LF line ends.
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Bilan", {"X-ZELVARON: 1"});
    // The same twelve lines with LF ends; in this header the last two start with dots, and they
    // are still taken as part of it.
    const QString header = "P123\nDURAND\nJean\n1 rue des Lilas\n\n75001 PARIS\n12/04/1956\n1560475123456\n"
                           "m1\n05/03/2012\n.......... martin\n.......... moi\n";
    message.body = header + "Glycémie normale.\nA bientôt\n";
    w.store(1, message);
    w.indexRow(1, kId, 1, 0, 1);
    MessageWindow &reader = w.open(1, kId);
    // The item is triggered on the shared menu bar rather than on the reader, so the reader is
    // made the active window first.
    QApplication::setActiveWindow(&reader);
    MenuBar1::shared().item("replytosender")->trigger();

    ASSERT_EQ(w.windows.composers.size(), 1u);
    const FakeComposer &composer = *w.windows.composers.front();
    EXPECT_EQ(composer.hprimHeader, std::optional<QString>(header));
    EXPECT_EQ(composer.entetehprim, std::optional<bool>(true));
    // Quoting keeps the LF ends: each line gets '>' and a last '>' follows the final line end.
    EXPECT_EQ(composer.messagefield, ">Glycémie normale.\n>A bientôt\n>");
}

TEST(ReadingCommands, AReplyWithoutPatientHeaderQuotesTheWholeBodyAndAddsReOnlyWhenMissing)
{
    // Stored subject and reply subject. "Re: " is added unless the subject already starts with it
    // in any case. "Re:Bilan" without the blank gets another, and an empty subject gives "Re: ".
    const std::pair<QString, QString> subjects[] = {
        {"RE: Bilan", "RE: Bilan"}, {"Re:Bilan", "Re: Re:Bilan"}, {"", "Re: "}, {"Re: Re: x", "Re: Re: x"}};
    for (const auto &[subject, replied] : subjects) {
        // A fresh world for each subject, so each reply is the only composer.
        WindowsWorld w;
        w.store(1, receivedMail(kId, subject));
        w.indexRow(1, kId, 0, 0, 1);
        // doreplytosender is called directly. With no patient header, hprimHeader stays empty,
        // entetehprim is false and the whole body is quoted.
        w.open(1, kId).doreplytosender();
        ASSERT_EQ(w.windows.composers.size(), 1u);
        const FakeComposer &composer = *w.windows.composers.front();
        EXPECT_EQ(composer.SubjectField, replied);
        EXPECT_FALSE(composer.hprimHeader.has_value());
        EXPECT_EQ(composer.entetehprim, std::optional<bool>(false));
        EXPECT_EQ(composer.messagefield, ">Bonjour,\r\n>voici les résultats.\r\n>");
    }
}

TEST(ReadingCommands, TheReplyAddressIsTheFirstOfReplyToReturnPathAndFromReducedToTheBareAddress)
{
    struct Case
    {
        QStringList header;
        QString address;
    };
    // Reply-To wins over From, and the last of two Reply-To lines counts. An empty Return-Path
    // gives an empty address even with From present. In-Reply-To is not taken for Reply-To, and no
    // address field gives empty. From a malformed bracket only the part before the second '<' is
    // kept.
    const Case cases[] = {
        {{"From: a@x.fr", "Reply-To: Secrétariat <secr@x.fr>"}, "secr@x.fr"},
        {{"Reply-To: <un@x.fr>", "Reply-To: deux@x.fr"}, "deux@x.fr"},
        {{"From: Dr A <a@x.fr>", "Return-Path: <>"}, ""},
        {{"From: Dr A <a@x.fr>", "In-Reply-To: <1234@mx.x.fr>"}, "a@x.fr"},
        {{"Subject: sans adresse"}, ""},
        {{"From: <a@x.fr<b>"}, "a@x.fr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header.join(" | ").toStdString());
        WindowsWorld w;
        // Built by hand rather than with receivedMail, so only the case's header lines exist.
        StoredMessage message;
        message.id = kId;
        message.header = c.header;
        message.body = "x";
        w.store(1, message);
        w.indexRow(1, kId, 0, 0, 1);
        EXPECT_EQ(w.open(1, kId).getreplyto(), c.address);
    }
}

TEST(ReadingCommands, PrintingAsksForAPageSetupOnceAndPrintsEveryLineOnAsManyPagesAsNeeded)
{
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Long");
    message.body.clear();
    // Each line is numbered, so every one can be looked for in the PDF text below.
    for (int line = 1; line <= 150; ++line)
        message.body += QString("ligne %1 du compte rendu\r\n").arg(line);
    w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    // The test printer writes to this file, and it must not exist until a print goes through.
    const QString pdf = w.printing.printer.outputFileName();

    // Page setup refused: _Imprimer_Action and DoImprimer each ask for it, giving 2 setups.
    // Neither opens the print dialog or writes the PDF.
    w.printing.confirmPageSetup = false;
    EXPECT_TRUE(reader._Imprimer_Action());
    reader.DoImprimer();
    EXPECT_EQ(w.printing.pageSetups, 2);
    EXPECT_EQ(w.printing.printDialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // Page setup accepted: a third setup, then the print dialog once, and the file appears.
    w.printing.confirmPageSetup = true;
    reader.DoImprimer();
    EXPECT_EQ(w.printing.pageSetups, 3);
    EXPECT_EQ(w.printing.printDialogs, 1);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // How many pages 150 lines take depends on the monospaced font the system has; more than one, whatever it is.
    EXPECT_GE(pdfPages(pdf), 2);
    // -layout keeps each printed line on one line of text, so the checks below can match a whole
    // line with its newline.
    const QString printed = poppler("pdftotext", {"-layout", pdf, "-"});
    for (int line = 1; line <= 150; ++line)
        EXPECT_TRUE(printed.contains(QString("ligne %1 du compte rendu\n").arg(line))) << line;
    // The print starts with the filtered header, so the Return-Path and Received lines stored
    // first are not printed.
    EXPECT_TRUE(printed.startsWith("From: Dr Martin <martin@exemple.fr>\nTo: moi@exemple.fr"))
        << printed.left(80).toStdString();

    // Confirmed once: straight to the print dialog, which may be cancelled.
    w.printing.confirmPrint = false;
    // Setup is not asked again; only the dialog count rises, to 2.
    reader.DoImprimer();
    EXPECT_EQ(w.printing.pageSetups, 3);
    EXPECT_EQ(w.printing.printDialogs, 2);
}

TEST(ReadingCommands, SaveAsProposesANumberedNameAndWritesTheDisplayedTextInUtf8)
{
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Enregistrer");
    message.body = "Bonjour,\r\nvoici les résultats.\r\nÀ bientôt.\r\n";
    w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    // With format 2 the proposed name starts with "0305". Each proposal takes a new number even
    // when the dialog is cancelled, so the two names differ.
    w.engine->fformatnomfichier = 2;
    const QString target = w.home() + "/courrier.txt";

    zeltest::chooseMenuItem(reader, "saveasitem"); // cancelled: the number is used up all the same
    // One chosen path is queued; the first save found none and counted as cancelled.
    w.world.ui.chosenPaths = {target};
    zeltest::chooseMenuItem(reader, "saveasitem");
    ASSERT_EQ(w.world.ui.proposedNames.size(), 2);
    EXPECT_TRUE(w.world.ui.proposedNames.at(0).startsWith("0305"));
    EXPECT_NE(w.world.ui.proposedNames.at(0), w.world.ui.proposedNames.at(1));
    // What the system's editors read: UTF-8, the reader's text as shown.
    EXPECT_EQ(files::readAll(target).value_or(""),
              "From: Dr Martin <martin@exemple.fr>\r\nTo: moi@exemple.fr\r\nSubject: Enregistrer\r\n"
              "Date: Mon, 5 Mar 2012 10:00:00 +0100\r\n\r\n"
              "Bonjour,\r\nvoici les r\xc3\xa9sultats.\r\n\xc3\x80 bient\xc3\xb4t.\r\n");
    // python3 reads the file as UTF-8 and prints its last two words, so a reader outside the
    // program gets the accented letters back.
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c", "import sys; print(open(sys.argv[1], encoding='utf-8').read().split()[-2:])", target});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "['À', 'bientôt.']");

    // HPRIM line ends: CR alone.
    w.engine->fcrhprim = true;
    w.world.ui.chosenPaths = {target};
    zeltest::chooseMenuItem(reader, "saveasitem");
    const QByteArray saved = files::readAll(target).value_or("");
    EXPECT_FALSE(saved.contains('\n'));
    EXPECT_TRUE(saved.endsWith("voici les r\xc3\xa9sultats.\r\xc3\x80 bient\xc3\xb4t.\r"));
}
