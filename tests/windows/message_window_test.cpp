/*
 * Tests the reading window, MessageWindow, as the user meets it: opening a message from a folder
 * window or through WindowsWorld::open, the filtered and detailed header, the view and its links,
 * the attachment line, the type label and its layout, the window slots the engine keeps, and every
 * control reached by its object name. Messages are stored and indexed through WindowsWorld, which
 * also records beeps, questions, message boxes and opened URLs. The body field holds text with
 * CRLF ends, while the view, HTMLViewer1, is read back as plain text with LF ends. Some tests save
 * screenshots with saveArtifact.
 */
#include "mail_samples.h"
#include "widget_driving.h"
#include "windows_world.h"

#include "shell/menu_bar.h"
#include "platform/files.h"
#include "windows/body_field.h"
#include "windows/message_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <stdexcept>

namespace {

using Kind = RecordingUiServices::Kind;

const QString kId = "20120305-100000-1000";

// What the view shows.
QString shown(MessageWindow &w)
{
    // Plain text of the view: a link shows only its "[Lien https vers : host...]" label, and line
    // ends come back as LF.
    return w.HTMLViewer1()->toPlainText();
}

StoredMessage detailedMail()
{
    // A subject folded over two lines, a folded field shown and a folded field hidden.
    StoredMessage message = receivedMail(kId, "=?iso-8859-1?Q?R=E9sultats_d=27?=\r\n =?iso-8859-1?Q?analyse?=",
                                         {"Cc: secretariat@exemple.fr", " suite pliée avec un blanc",
                                          "Received: from relais.exemple.fr",
                                          "\tby mx.exemple.fr; Mon, 5 Mar 2012 14:05:44 +0100",
                                          "Reply-To: Dr Martin <retour@exemple.fr>"});
    // The https address is followed by a blank, so the view shows it as a link.
    message.body = "Bonjour,\r\nvoir https://labo.exemple.fr/r?id=12 merci\r\n";
    return message;
}

} // namespace

TEST(ReadingWindow, OpeningAnUnreadMessageShowsItAndMarksItReadEverywhere)
{
    WindowsWorld w;
    const QString dir = w.storeAndIndex(1, detailedMail());
    ClasseurWindow &inbox = w.folderWindow(1);
    // The folder list marks the unread row with a bullet in column 0.
    ASSERT_EQ(inbox.ListBox1()->topLevelItem(0)->text(0), "•");

    MessageWindow &reader = w.open(1, kId);
    EXPECT_EQ(reader.windowTitle(), kId);
    EXPECT_EQ(reader.fMessid, kId);
    EXPECT_EQ(reader.fclasseurnum, 1);
    EXPECT_EQ(reader.fcurrentwindownum, 1);
    // A received message indexed through storeAndIndex is labelled "En Clair".
    EXPECT_EQ(reader.StaticTextType()->text(), "En Clair");
    EXPECT_TRUE(reader.isVisible());
    // The body field stays hidden; the view is what the user sees.
    EXPECT_FALSE(reader.EditFieldbody()->isVisible());
    // Reading sets statut to 1 in the index and writes S:1 into statut.dat, and the folder row
    // then shows a check mark and a non-bold subject.
    EXPECT_EQ(w.indexed("select statut from messages where dossier='" + kId + "'"), "1");
    EXPECT_EQ(files::readAll(dir + "/statut.dat").value_or(""), "S:1\r\n");
    EXPECT_EQ(inbox.ListBox1()->topLevelItem(0)->text(0), "√");
    EXPECT_FALSE(inbox.ListBox1()->topLevelItem(0)->font(5).bold());

    // The filtered header: hidden fields left out with their continuation lines, folded fields read whole,
    // encoded words decoded.
    EXPECT_EQ(reader.EditFieldbody()->text(),
              "From: Dr Martin <martin@exemple.fr>\r\n"
              "To: moi@exemple.fr\r\n"
              "Subject: Résultats d'analyse\r\n"
              "Date: Mon, 5 Mar 2012 10:00:00 +0100\r\n"
              "Cc: secretariat@exemple.fr suite pliée avec un blanc\r\n"
              "Reply-To: Dr Martin <retour@exemple.fr>\r\n"
              "\r\n"
              "Bonjour,\r\nvoir https://labo.exemple.fr/r?id=12 merci\r\n");
    EXPECT_EQ(reader.HTMLViewer1()->toPlainText(),
              "From: Dr Martin <martin@exemple.fr>\nTo: moi@exemple.fr\nSubject: Résultats d'analyse\n"
              "Date: Mon, 5 Mar 2012 10:00:00 +0100\n"
              "Cc: secretariat@exemple.fr suite pliée avec un blanc\nReply-To: Dr Martin <retour@exemple.fr>\n\n"
              "Bonjour,\nvoir [Lien https vers : labo.exemple.fr...] merci\n");
    // The folder list shows the subject decoded whole too.
    EXPECT_EQ(inbox.ListBox1()->topLevelItem(0)->text(5), "Résultats d'analyse");

    // A later load writes nothing.
    QFile::remove(dir + "/statut.dat");
    // Ticking Détail loads the message again. Since it is already read, statut.dat is not written
    // again.
    reader.CheckBoxDetail()->setChecked(true);
    EXPECT_FALSE(QFileInfo::exists(dir + "/statut.dat"));
}

TEST(ReadingWindow, DetailShowsTheWholeHeaderAsStoredAndClearingItFiltersAgain)
{
    WindowsWorld w;
    const StoredMessage message = detailedMail();
    w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    const QString filtered = reader.EditFieldbody()->text();

    reader.CheckBoxDetail()->setChecked(true);
    // Détail shows the header lines exactly as stored, joined with CRLF, then a blank line and the
    // body. Encoded words stay encoded.
    EXPECT_EQ(reader.EditFieldbody()->text(), message.header.join("\r\n") + "\r\n\r\n" + message.body);
    EXPECT_TRUE(reader.HTMLViewer1()->toPlainText().contains("=?iso-8859-1?Q?R=E9sultats_d=27?="));
    // Clearing the tick gives back exactly the filtered text seen first.
    reader.CheckBoxDetail()->setChecked(false);
    EXPECT_EQ(reader.EditFieldbody()->text(), filtered);
}

TEST(ReadingWindow, EveryTechnicalHeaderIsLeftOutWhateverItsCase)
{
    // One line for each hidden name, in capitals, in small letters or as mailers write them.
    const QStringList hidden{
        "RECEIVED: by relais.exemple.fr", "from martin@exemple.fr Mon Mar 5 10:00:00 2012",
        "From martin@exemple.fr  Mon Mar  5 10:00:00 2012", "From-Address: martin@exemple.fr",
        "MESSAGE-ID: <1@exemple.fr>", "Resent-Message-Id: <2@exemple.fr>", "In-Reply-To: <0@exemple.fr>",
        "references: <0@exemple.fr>", "Return-Receipt-To: martin@exemple.fr", "X400-Received: by mta",
        "Mail-System-Version: 1", "X-Envelope-To: moi@exemple.fr", "X-VMS-To: MOI", "X-PH: V4.4",
        "content-transfer-encoding: 8bit", "X-Char-Esc: 29", "X-UIDL: 42", "X-MAILER: Courrier 1.0",
        "P1-Message-Id: 3", "UA-Content-Id: 4", "Original-Encoded-Information-Types: IA5-Text",
        "Errors-To: erreurs@exemple.fr", "X-List-Id: liste", "Delivery-Date: Mon, 5 Mar 2012",
        "Disposition-Notification-To: martin@exemple.fr", "status: RO", "x-sender: martin@exemple.fr",
        "MIME-Version: 1.0", "x-priority: 3", "X-MSMail-Priority: Normal", "X-ZELVARON-Version: 2",
        "user-agent: Courrier 1.0", "X-MIMEOLE: Produced", "X-Originating-IP: [10.0.0.1]", "X-WUM-Rule: 1",
        "X-eGroups-Return: liste", "PRECEDENCE: bulk", "X-Accept-Language: fr", "X-SMZEL-Id: 5",
        "X-MS-Has-Attach: yes", "X-MS-TNEF-Correlator: 6", "thread-topic: analyse", "Thread-Index: AcB",
        "X-Spam-Status: No"};
    WindowsWorld w;
    // X-Original-To is not among the hidden names and stays, so the filter goes by its list of
    // names, not by an X- prefix.
    StoredMessage message = receivedMail(kId, "Analyse", hidden + QStringList{"X-Original-To: moi@exemple.fr"});
    w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    // Only the four standard fields and X-Original-To remain. The Return-Path, Received and
    // Message-ID lines of receivedMail go too, as do both envelope lines that start with "From "
    // and no colon.
    EXPECT_EQ(reader.EditFieldbody()->text(),
              "From: Dr Martin <martin@exemple.fr>\r\n"
              "To: moi@exemple.fr\r\n"
              "Subject: Analyse\r\n"
              "Date: Mon, 5 Mar 2012 10:00:00 +0100\r\n"
              "X-Original-To: moi@exemple.fr\r\n"
              "\r\n" + message.body);
}

namespace {

// The reading window of the first row of the folder's window, opened with a double click as the user does.
MessageWindow &openFromList(WindowsWorld &w, int folder, int row = 0)
{
    ClasseurWindow &list = w.folderWindow(folder);
    // The double click goes through the list widget, so the folder window's own handling opens the
    // reader.
    zeltest::doubleClickRow(*list.ListBox1(), row);
    // The id comes from the row's kcolid column. readerShowing gives null when no reader shows
    // that id, and the throw then stops the test before the reference is formed.
    MessageWindow *reader = w.readerShowing(list.ListBox1()->topLevelItem(row)->text(list.kcolid));
    if (!reader)
        throw std::runtime_error("no reading window opened");
    return *reader;
}

} // namespace

// Who wrote the message heads its shown fields, named as the folder list names the sender, and goes with the
// text to the printer and into a saved file.
TEST(ReadingWindow, TheAuthorIsShownAsTheFolderListNamesIt)
{
    struct Case
    {
        const char *name;
        QString field;  // as stored
        QString shown;  // as the reader shows it
        QString listed; // as the folder list shows the sender
    };
    const Case cases[] = {
        {"name and address", "From: Dr Martin <martin@exemple.fr>", "From: Dr Martin <martin@exemple.fr>",
         "Dr Martin"},
        {"quoted name", "From: \"Martin, Jean\" <jean@exemple.fr>", "From: Martin, Jean <jean@exemple.fr>",
         "Martin, Jean"},
        {"encoded name", "FROM: =?utf-8?B?Q8OpbGluZSBSb3V4?= <celine@exemple.fr>",
         "FROM: Céline Roux <celine@exemple.fr>", "Céline Roux"},
        {"bare address", "From: martin@exemple.fr", "From: martin@exemple.fr", "martin@exemple.fr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowsWorld w;
        StoredMessage message = receivedMail(kId, "Auteur");
        // The standard From line is replaced by the case's field, and an envelope line is put
        // first.
        message.header.replace(message.header.indexOf("From: Dr Martin <martin@exemple.fr>"), c.field);
        message.header.prepend("From martin@exemple.fr  Mon Mar  5 10:00:00 2012");
        w.storeAndIndex(1, message);
        // The folder list names the sender by display name, unquoted and decoded, or by the bare
        // address when there is none.
        ASSERT_EQ(w.folderWindow(1).ListBox1()->topLevelItem(0)->text(1), c.listed);

        MessageWindow &reader = openFromList(w, 1);
        // The filtered view drops the envelope, Return-Path and Received lines, so the author's
        // field comes first, followed by To.
        EXPECT_TRUE(shown(reader).startsWith(c.shown + "\nTo: moi@exemple.fr\n")) << qPrintable(shown(reader));
        EXPECT_TRUE(reader.EditFieldbody()->text().startsWith(c.shown + "\r\n"));
        // Only the encoded-name case saves a screenshot.
        if (c.field.contains("B?Q8"))
            saveArtifact(reader, "reading-window-sender.png");

        // "Détail" shows the field and the envelope line as stored.
        zeltest::click(*reader.CheckBoxDetail());
        // With Détail, the first three stored lines (envelope, Return-Path and Received) come
        // before the author's field as stored.
        EXPECT_TRUE(shown(reader).startsWith(message.header.mid(0, 3).join(u'\n') + "\n" + c.field + "\n"))
            << qPrintable(shown(reader));
    }
}

// A long paragraph wraps at the window's width, the text's own line breaks and blanks kept, with no sideways
// scrolling, also once the window is made narrower.
TEST(ReadingWindow, ALongParagraphWrapsAtTheWindowsWidth)
{
    // The sentence is repeated until the paragraph has at least 1180 characters, cut at exactly
    // 1180 and ended with a marker the lambda can find.
    QString paragraph = "Au total :";
    while (paragraph.size() < 1180)
        paragraph += " glycémie à jeun contrôlée, HbA1c à 7,2 %, traitement inchangé jusqu'au prochain bilan.";
    paragraph = paragraph.left(1180) + " Fin du paragraphe.";
    WindowsWorld w;
    StoredMessage message = receivedMail(kId, "Compte rendu");
    message.body = "Cher confrère,\r\n\r\n" + paragraph + "\r\n    Conclusion :  normale\r\nDr Martin\r\n";
    w.storeAndIndex(1, message);
    MessageWindow &reader = openFromList(w, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader));

    QTextBrowser &view = *reader.HTMLViewer1();
    // Counts the layout lines from the paragraph's first words to its marker. Both positions are
    // taken relative to the start's block, which holds the marker too because the paragraph has no
    // line break. Five lines give 5.
    const auto linesOfParagraph = [&view, &paragraph] {
        const QTextCursor start = view.document()->find("Au total :");
        const QTextCursor end = view.document()->find("Fin du paragraphe.");
        EXPECT_FALSE(start.isNull() || end.isNull());
        const QTextBlock block = start.block();
        return block.layout()->lineForTextPosition(end.selectionEnd() - block.position()).lineNumber()
               - block.layout()->lineForTextPosition(start.selectionStart() - block.position()).lineNumber() + 1;
    };
    // The leading blanks and the double blank of the conclusion line are kept.
    EXPECT_TRUE(shown(reader).endsWith("Cher confrère,\n\n" + paragraph + "\n    Conclusion :  normale\nDr Martin\n"));
    const int wide = linesOfParagraph();
    // At the starting width the 1180 characters take at least five lines, and the horizontal
    // scroll bar has no range.
    EXPECT_GE(wide, 5);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    saveArtifact(reader, "reading-window-wrapped.png");

    // A narrower window must wrap into more lines, still without sideways scrolling and with the
    // document no wider than the viewport.
    reader.resize(660, reader.height());
    // Lets the resize reach the view's layout before lines are counted again.
    QApplication::processEvents();
    EXPECT_GT(linesOfParagraph(), wide);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(view.document()->size().width(), view.viewport()->width());
}

TEST(ReadingWindow, TheAttachmentListFollowsTheIndexCountAndThePJFolder)
{
    struct Case
    {
        const char *name;
        QStringList files;
        int count;
        QString list;
        bool pjButton;
        bool htmlButton;
    };
    // count is the attachment count given to the index, and list is what StaticTextPJ must show. A
    // leading .DS_Store is left out and the list then shows "a.pdf b.txt " without commas. A count
    // of 0 hides the list and both buttons even though a file is there. The HTML button shows only
    // with corps.html.
    const Case cases[] = {
        {"two files", {"a.pdf", "b.txt"}, 2, "a.pdf , b.txt ", true, false},
        {"finder file first", {".DS_Store", "a.pdf", "b.txt"}, 2, "a.pdf b.txt ", true, false},
        {"html part", {"corps.html", "r.pdf"}, 2, "corps.html , r.pdf ", true, true},
        {"count 0", {"corps.html"}, 0, "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowsWorld w;
        StoredMessage message = receivedMail(kId, "Pièces");
        message.attachments = c.files;
        w.store(1, message);
        // Stored and indexed separately, so the index count can differ from the files on disk.
        w.indexRow(1, kId, 0, c.count, 1);
        MessageWindow &reader = w.open(1, kId);
        EXPECT_EQ(reader.StaticTextPJ()->toPlainText(), c.list);
        EXPECT_EQ(!reader.PJButton()->isHidden(), c.pjButton);
        EXPECT_EQ(!reader.BevelButton3html()->isHidden(), c.htmlButton);
    }
}

TEST(ReadingWindow, AComposedMessageListsItsAttachedPaths)
{
    WindowsWorld w;
    StoredMessage message;
    message.id = kId;
    message.body = "Texte à envoyer\r\n";
    // Folder 2 holds composed mail; infopj.txt lists its attached paths separated by '|'.
    const QString dir = w.store(2, message);
    ASSERT_TRUE(files::replaceWhole(dir + "/infopj.txt", "/Users/moi/a b.pdf|/Users/moi/é.txt"));
    // The 1 in third place comes back as ftypemessage, with the label ZELVARON.
    w.indexRow(2, kId, 1, 2, 0);

    MessageWindow &reader = w.open(2, kId);
    // The paths are shown one per line, and the PJ button stays hidden.
    EXPECT_EQ(reader.StaticTextPJ()->toPlainText(), "/Users/moi/a b.pdf\n/Users/moi/é.txt");
    EXPECT_TRUE(reader.PJButton()->isHidden());
    EXPECT_EQ(reader.StaticTextType()->text(), "ZELVARON");
    EXPECT_EQ(reader.ftypemessage, 1);
    // With no header stored, the body alone fills the field.
    EXPECT_EQ(reader.EditFieldbody()->text(), "Texte à envoyer\r\n");
    EXPECT_EQ(reader.HTMLViewer1()->toPlainText(), "Texte à envoyer\n");
}

// Mail the user wrote, opened from the outbox, the sent folder or the trash, shows whom it went to and in which
// mode each recipient got it, its subject and its day, from what its entry holds, and writes nothing.
TEST(ReadingWindow, TheUsersOwnMailShowsItsRecipientsWithTheirModesSubjectAndDay)
{
    for (const int folder : {2, 3, 4}) {
        SCOPED_TRACE(folder);
        WindowsWorld w;
        // Each entry is a field name, address and mode. The two To recipients are joined on one
        // line, each followed by its mode in brackets, in the order given.
        const QString dir = w.storeComposedAndIndex(folder, kId, "Cher confrère,\r\nvoici mon avis.\r\n",
                                                    {{"Subject", "Avis cardiologique"},
                                                     {"To", "labo@exemple.fr", "En Clair"},
                                                     {"Cc", "cardio@exemple.fr", "ZELVARON"},
                                                     {"To", "secretariat@exemple.fr", "En Clair"},
                                                     {"Bcc", "archives@exemple.fr", "En Clair"},
                                                     {"PJ", "/home/moi/ecg.pdf"}});
        // The entry's files, its read mark aside.
        const auto stored = [&dir] {
            QStringList files;
            // Name, size and modification time to the millisecond, so any write made by opening
            // the reader would show.
            for (const QFileInfo &file : QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
                if (file.fileName() != "statut.dat")
                    files << file.fileName() + " " + QString::number(file.size()) + " "
                             + file.lastModified().toString(Qt::ISODateWithMs);
            return files;
        };
        const QStringList before = stored();

        MessageWindow &reader = openFromList(w, folder);
        // Recipients by field, then Subject and the day as dd/MM/yyyy. The PJ entry does not
        // appear in the text.
        EXPECT_EQ(shown(reader), "To: labo@exemple.fr (En Clair), secretariat@exemple.fr (En Clair)\n"
                                 "Cc: cardio@exemple.fr (ZELVARON)\n"
                                 "Bcc: archives@exemple.fr (En Clair)\n"
                                 "Subject: Avis cardiologique\n"
                                 "Date: 05/03/2012\n"
                                 "\n"
                                 "Cher confrère,\nvoici mon avis.\n");
        EXPECT_TRUE(reader.EditFieldbody()->text().startsWith("To: labo@exemple.fr (En Clair), "));
        // Both modes named whole, "Détail" beside them rather than over them, also at the smallest width.
        EXPECT_EQ(reader.StaticTextType()->text(), "En Clair + ZELVARON");
        // At the minimum size the label is at least as wide as its text needs, and the check box
        // starts to the right of it.
        reader.resize(reader.minimumSize());
        QApplication::processEvents();
        EXPECT_GE(reader.StaticTextType()->width(), reader.StaticTextType()->sizeHint().width());
        EXPECT_GT(reader.CheckBoxDetail()->x(), reader.StaticTextType()->geometry().right());
        zeltest::click(*reader.CheckBoxDetail());
        EXPECT_TRUE(shown(reader).startsWith("To: labo@exemple.fr (En Clair)"));
        // Only the sent folder saves a screenshot, at a fixed size.
        if (folder == 3) {
            reader.resize(987, 500);
            saveArtifact(reader, "reading-window-sent.png");
        }
        // No file of the entry changed, and the index still has one row.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(w.indexed("select count(*) from messages"), "1");
    }

    // One mode: the label as drawn.
    WindowsWorld w;
    w.storeComposedAndIndex(3, kId, "Texte\r\n", {{"Subject", "Seul"}, {"To", "a@exemple.fr", "ZELVARON"}});
    MessageWindow &reader = openFromList(w, 3);
    EXPECT_EQ(reader.StaticTextType()->text(), "ZELVARON");
    // With one mode the label keeps its drawn geometry and the check box its position.
    EXPECT_EQ(reader.StaticTextType()->geometry(), QRect(51, 10, 80, 18));
    EXPECT_EQ(reader.CheckBoxDetail()->pos(), QPoint(143, 9));
}

TEST(ReadingWindow, AMessageWithoutAnIndexRowIsReportedAndNothingIsFilled)
{
    WindowsWorld w;
    // Stored without indexRow: the files exist but the index has no row for them.
    w.store(1, receivedMail(kId, "Hors index"));
    const int shown = w.world.ui.count(Kind::MessageBox);
    MessageWindow &reader = w.open(1, kId);
    ASSERT_EQ(w.world.ui.count(Kind::MessageBox), shown + 1);
    EXPECT_EQ(w.world.ui.texts(Kind::MessageBox).last(),
              "Ce message ne figure pas dans la liste des messages et ne peut être affiché.");
    // The window still opens, titled with the id, with empty fields and no statut.dat written.
    EXPECT_EQ(reader.windowTitle(), kId);
    EXPECT_TRUE(reader.StaticTextType()->text().isEmpty());
    EXPECT_TRUE(reader.EditFieldbody()->text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(w.directory(1, kId) + "/statut.dat"));
}

TEST(ReadingWindow, OneWindowPerMessageInTheLowestFreeSlotUnregisteredWhenItCloses)
{
    WindowsWorld w;
    for (const char *id : {"20120305-100000-1000", "20120305-100000-1001", "20120305-100000-1002"})
        w.storeAndIndex(1, receivedMail(id, "Sujet"));
    MessageWindow &first = w.open(1, "20120305-100000-1000");
    MessageWindow &second = w.open(1, "20120305-100000-1001");
    // The tick on the second window lets the next check see that asking again gives back that same
    // window.
    second.CheckBoxDetail()->setChecked(true);
    // Asked again: the same window, in front, its tick kept.
    EXPECT_EQ(&w.open(1, "20120305-100000-1001"), &second);
    EXPECT_TRUE(second.CheckBoxDetail()->isChecked());
    EXPECT_EQ(w.windows.readers.size(), 2);

    // The shared menu bar has these four items bound to the window.
    for (const char *item : {"FichierFermer", "replytosender", "Imprimer", "saveasitem"})
        EXPECT_TRUE(MenuBar1::shared().isBound(&first, item)) << item;
    // Closing through the menu clears slot 1 while slot 2 keeps the second window. The next
    // message opened takes slot 1, the lowest free.
    EXPECT_TRUE(first._FichierFermer_Action());
    EXPECT_EQ(w.engine->fmessagewindow[1], nullptr);
    EXPECT_EQ(w.engine->fmessagewindow[2], &second);
    EXPECT_EQ(w.open(1, "20120305-100000-1002").fcurrentwindownum, 1);
    // Opened again, a closed message comes in a new window with "Détail" cleared.
    second.close();
    MessageWindow &reopened = w.open(1, "20120305-100000-1001");
    EXPECT_FALSE(reopened.CheckBoxDetail()->isChecked());
    // Slot 1 is held by the third message, so the reopened one gets slot 2, freed when second
    // closed.
    EXPECT_EQ(reopened.fcurrentwindownum, 2);
}

// A window can go without its Close event (its owner deletes it): the engine keeps no pointer to it either way.
TEST(ReadingWindow, AReadingOrFolderWindowDeletedWithoutClosingIsUnregistered)
{
    WindowsWorld w;
    w.storeAndIndex(1, receivedMail(kId, "Sujet"));
    // Deleting the window without closing it still clears its slot in fmessagewindow.
    delete &w.open(1, kId);
    EXPECT_EQ(w.engine->fmessagewindow[1], nullptr);
    delete &w.folderWindow(1);
    EXPECT_EQ(w.engine->fclasseurwindow[1], nullptr);
    // With both windows gone the engine reports none, and the next reader takes slot 1 again.
    EXPECT_FALSE(w.engine->thereisatleastawindow());
    EXPECT_EQ(w.open(1, kId).fcurrentwindownum, 1);
}

TEST(ReadingWindow, ALinkOpensInTheBrowserOnlyOnceTheUserSaidYes)
{
    WindowsWorld w;
    w.storeAndIndex(1, detailedMail());
    MessageWindow &reader = w.open(1, kId);
    // The first click is refused and the second accepted, so the question is asked twice but only
    // one URL opens.
    w.world.ui.questionAnswers = {false, true};

    for (int click = 0; click < 2; ++click)
        emit reader.HTMLViewer1()->anchorClicked(QUrl("https://labo.exemple.fr/r?id=12"));
    EXPECT_EQ(w.world.ui.texts(Kind::Question),
              QStringList(2, "Ouverture de l'url suivante : https://labo.exemple.fr/r?id=12"));
    EXPECT_EQ(w.world.ui.texts(Kind::OpenUrl), QStringList({"https://labo.exemple.fr/r?id=12"}));
    // The view keeps showing the message after the clicks, and HTMLViewer2 stays empty.
    EXPECT_TRUE(reader.HTMLViewer1()->toPlainText().contains("Bonjour"));
    EXPECT_TRUE(reader.HTMLViewer2()->toPlainText().isEmpty());
}

namespace {

// One control or menu item of the reading window, worked as the user does, and what the user then gets.
struct ReadingControlCase
{
    // name is both the object name that act looks up and the row's name checked against
    // controlsToCover. prepare may be null.
    const char *name;
    std::function<void(WindowsWorld &, MessageWindow &)> prepare;
    std::function<void(MessageWindow &, const char *name)> act;
    std::function<void(WindowsWorld &, MessageWindow &)> check;
};

void clickControl(MessageWindow &w, const char *name)
{
    QWidget *control = w.findChild<QWidget *>(name);
    ASSERT_NE(control, nullptr) << name;
    // A missing or hidden control fails the row, since the user could not click it.
    ASSERT_TRUE(control->isVisible()) << name;
    zeltest::click(*control);
}

void chooseItem(MessageWindow &w, const char *name)
{
    zeltest::chooseMenuItem(w, name);
}

// A click on the first link the view shows.
void clickLink(MessageWindow &w, const char *name)
{
    auto *view = w.findChild<QTextBrowser *>(name);
    ASSERT_NE(view, nullptr) << name;
    // Finds the link's label and clicks two characters into it, at the centre of that character's
    // cursor rectangle, so the click lands on the anchor.
    const QTextCursor link = view->document()->find("Lien https vers");
    ASSERT_FALSE(link.isNull());
    QTextCursor inside(view->document());
    inside.setPosition(link.selectionStart() + 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
}

StoredMessage mailWithEverything()
{
    // detailedMail plus an HTML part and a PDF, so the PJ and HTML buttons both show.
    StoredMessage message = detailedMail();
    message.attachments = {"corps.html", "bilan.pdf"};
    return message;
}

} // namespace

// Every button, link and menu item of the reading window, reached by its name and worked through the window.
TEST(ReadingWindow, EveryControlActsThroughTheWindow)
{
    const ReadingControlCase cases[] = {
        {"BevelButton1",
         [](WindowsWorld &world, MessageWindow &w) {
             ASSERT_TRUE(files::replaceWhole(world.directory(1, kId) + "/corps.txt", "ancien texte"));
             // "Détail" ticked and unticked: the view is shown again from the files.
             auto *detail = w.findChild<QCheckBox *>("CheckBoxDetail");
             ASSERT_NE(detail, nullptr);
             // Ticking and unticking Détail reloads the view from the files, so it shows the
             // replaced text before the click.
             QTest::mouseClick(detail, Qt::LeftButton);
             QTest::mouseClick(detail, Qt::LeftButton);
             ASSERT_TRUE(shown(w).contains("ancien texte"));
         },
         clickControl,
         [](WindowsWorld &world, MessageWindow &w) {
             // After the click one beep, and the view shows the stored body with its link instead
             // of the replaced text.
             EXPECT_EQ(world.world.ui.count(Kind::Beep), 1);
             EXPECT_FALSE(shown(w).contains("ancien texte"));
             EXPECT_TRUE(shown(w).contains("voir [Lien https vers : labo.exemple.fr...] merci"));
         }},
        {"PJButton", nullptr, clickControl,
         [](WindowsWorld &world, MessageWindow &) {
             ASSERT_EQ(world.world.ui.count(Kind::OpenUrl), 1);
             EXPECT_EQ(QUrl(world.world.ui.texts(Kind::OpenUrl)[0]).toLocalFile(), world.directory(1, kId) + "/PJ");
         }},
        {"CheckBoxDetail", [](WindowsWorld &, MessageWindow &w) { ASSERT_FALSE(shown(w).contains("Received:")); },
         clickControl,
         [](WindowsWorld &, MessageWindow &w) {
             EXPECT_TRUE(w.CheckBoxDetail()->isChecked());
             EXPECT_TRUE(shown(w).contains("Received: from relais.exemple.fr"));
         }},
        {"BevelButton2",
         [](WindowsWorld &world, MessageWindow &) {
             world.engine->fuserexportfolder = world.home() + "/Export";
             QDir().mkpath(world.engine->fuserexportfolder);
             world.engine->fformatnomfichier = 1;
             world.engine->fextension = "hpr";
         },
         clickControl,
         [](WindowsWorld &world, MessageWindow &) {
             const QByteArray exported = files::readAll(world.home() + "/Export/" + kId + ".hpr").value_or("");
             EXPECT_TRUE(exported.startsWith("Bonjour,\r")) << exported.toStdString();
             EXPECT_EQ(world.world.ui.count(Kind::Beep), 2);
         }},
        {"BevelButton3html", [](WindowsWorld &world, MessageWindow &) { world.world.ui.questionAnswers = {true}; },
         clickControl,
         [](WindowsWorld &world, MessageWindow &) {
             const QString preview = world.directory(1, kId) + "/apercu.html";
             // The copy ends with the attachment's content as the world stored it.
             EXPECT_TRUE(files::readAll(preview).value_or("").endsWith("contenu de corps.html"));
             EXPECT_EQ(world.world.ui.texts(Kind::OpenUrl), QStringList(QUrl::fromLocalFile(preview).toString()));
         }},
        {"HTMLViewer1", [](WindowsWorld &world, MessageWindow &) { world.world.ui.questionAnswers = {true}; },
         clickLink,
         [](WindowsWorld &world, MessageWindow &) {
             EXPECT_EQ(world.world.ui.texts(Kind::Question),
                       QStringList("Ouverture de l'url suivante : https://labo.exemple.fr/r?id=12"));
             EXPECT_EQ(world.world.ui.texts(Kind::OpenUrl), QStringList("https://labo.exemple.fr/r?id=12"));
         }},
        {"FichierFermer", nullptr, chooseItem,
         [](WindowsWorld &world, MessageWindow &) {
             // Posted deferred deletions are run so that a window closed with deleteLater is gone
             // before the checks.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_EQ(world.readerShowing(kId), nullptr);
             EXPECT_EQ(world.engine->fmessagewindow[1], nullptr);
         }},
        {"replytosender", nullptr, chooseItem,
         [](WindowsWorld &world, MessageWindow &) {
             ASSERT_EQ(world.windows.composers.size(), 1u);
             EXPECT_EQ(world.windows.composers.front()->SubjectField, "Re: Résultats d'analyse");
             // The address comes from detailedMail's Reply-To, and the subject is decoded from its
             // two encoded words.
             EXPECT_EQ(world.windows.composers.front()->dests,
                       QList<FakeComposer::Dest>({{"À", "", "retour@exemple.fr", 0}}));
         }},
        {"Imprimer", nullptr, chooseItem,
         [](WindowsWorld &world, MessageWindow &) {
             // With the world's default answers, one page setup is asked and the PDF is written.
             EXPECT_EQ(world.printing.pageSetups, 1);
             EXPECT_GT(QFileInfo(world.printing.printer.outputFileName()).size(), 0);
         }},
        {"saveasitem",
         [](WindowsWorld &world, MessageWindow &) { world.world.ui.chosenPaths = {world.home() + "/courrier.txt"}; },
         chooseItem,
         [](WindowsWorld &world, MessageWindow &) {
             EXPECT_TRUE(files::readAll(world.home() + "/courrier.txt").value_or("").endsWith("merci\r\n"));
         }},
        // The view's own edit commands: everything it shows selected, then copied.
        {"EditSelectAll",
         [](WindowsWorld &, MessageWindow &w) {
             QApplication::clipboard()->clear();
             // The click gives the view focus, so the Edit menu's commands act on it.
             zeltest::click(*w.HTMLViewer1());
         },
         [](MessageWindow &w, const char *name) {
             chooseItem(w, name);
             chooseItem(w, "EditCopy");
         },
         [](WindowsWorld &, MessageWindow &w) {
             // The clipboard then holds exactly the view's plain text.
             EXPECT_EQ(QApplication::clipboard()->text(), shown(w));
         }},
    };
    // Each row gets a fresh world and window, waits until the window is exposed so clicks reach
    // it, then runs prepare, act and check.
    for (const ReadingControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        WindowsWorld world;
        world.storeAndIndex(1, mailWithEverything());
        MessageWindow &w = world.open(1, kId);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        if (c.prepare)
            c.prepare(world, w);
        c.act(w, c.name);
        c.check(world, w);
    }

    WindowsWorld world;
    world.storeAndIndex(1, mailWithEverything());
    QStringList covered;
    for (const ReadingControlCase &c : cases)
        covered << c.name;
    // Every control controlsToCover reports must have a row above, so a control added to the
    // window without a row fails here.
    for (const QString &name : zeltest::controlsToCover(world.open(1, kId)))
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " has no row";
}

TEST(ReadingWindow, Screenshot)
{
    WindowsWorld w;
    StoredMessage message = detailedMail();
    // The body holds signs, a degree and a link followed by a blank, so the saved image shows how
    // the view renders them.
    message.body = "Patient : DURAND Jean, né le 12/04/1956\r\n\r\nGlycémie à jeun : 1,32 g/l (N <= 1,10)\r\n"
                   "Température : 38,2°\r\nHbA1c >= 7 % : à contrôler dans 3 mois.\r\n\r\n"
                   "Compte rendu complet : https://labo.exemple.fr/cr?id=4512&k=9f2 \r\n\r\nBien confraternellement,\r\n"
                   "Dr Martin\r\n";
    message.attachments = {"corps.html", "bilan.pdf"};
    w.storeAndIndex(1, message);
    MessageWindow &reader = w.open(1, kId);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reader));
    saveArtifact(reader, "reading-window.png");
}
