/*
 * Tests the composer window, MessageWindowWR, opened through a ComposerWorld that supplies the
 * engine, a clock, a recipient picker and recording UI services. Every test builds its own world.
 * Closed composers are deleted only when ComposerWorld::deleteClosed runs, so each test calls it
 * after a close and then uses a QPointer to see whether the window is gone. The engine keeps open
 * composers in numbered slots of fmessageWRwindow, which the tests check when windows are opened,
 * closed or deleted. RecordingUiServices answers questions from questionAnswers in order and
 * records each question it is asked.
 */
#include "composer_world.h"

#include "shell/edit_field_select_all.h"
#include "shell/menu_bar.h"
#include "shell/qt_ui_services.h"
#include "composer/body_area.h"
#include "engine/userfolder.h"
#include "platform/testing/testsupport.h"
#include "platform/typage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Reads only the first three header texts; columns 3 and 4 are hidden and are not read.
QStringList headings(const QTreeWidget *list)
{
    QStringList texts;
    for (int column = 0; column < 3; ++column)
        texts << list->headerItem()->text(column);
    return texts;
}

// The order counts: the last three entries are the file date, so mid(0, 13) takes every field
// except the date.
QList<EditFieldSelectAll *> textFields(const MessageWindowWR &w)
{
    return {w.SubjectField(),  w.NomPatient(), w.PrenomPatient(), w.JourNaissance(), w.MoisNaissance(),
            w.AnneeNaissance(), w.Secu(),      w.aqs(),           w.nropatient(),    w.adresse1(),
            w.adresse2(),      w.cp(),         w.ville(),         w.jourdossier(),   w.moisdossier(),
            w.anneedossier()};
}

// The next control that Tab reaches: visible, enabled and taking the focus by Tab.
QWidget *nextTabStop(QWidget *from)
{
    // Walks the focus chain and skips widgets that are hidden in the window, disabled, not
    // reachable by Tab, or that have a focus proxy; it returns from itself once the chain loops
    // back with no stop found.
    QWidget *next = from->nextInFocusChain();
    while (next != from && !(next->isVisibleTo(from->window()) && next->isEnabled()
                             && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

TEST(ComposerWindow, ANewComposerShowsItsControlsAsDrawn)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();

    EXPECT_TRUE(w.isVisible());
    // The title ends with the message id, so two composers never share a title.
    EXPECT_EQ(w.windowTitle(), "Nouveau Message " + w.fmessid);
    EXPECT_EQ(w.SendButton()->text(), "OK");
    EXPECT_EQ(w.BevelButton2()->text(), "À :");
    EXPECT_EQ(w.BevelButton1()->text(), "PJ:");
    EXPECT_EQ(w.BevelButtonsupdest()->text(), "-");
    EXPECT_EQ(w.BevelButton3()->text(), "-");
    EXPECT_EQ(w.StaticText4()->text(), "Sujet :");
    EXPECT_EQ(w.StaticText5()->text(), "Infos patient :");
    EXPECT_EQ(w.entetehprim()->text(), "Entête H' (recommandée)");
    EXPECT_TRUE(w.entetehprim()->isChecked());
    EXPECT_EQ(w.SendButton()->toolTip(), "Met le message en file d'expédition.");
    EXPECT_EQ(w.cp()->toolTip(), "code postal du patient sur 5 chiffres");
    EXPECT_EQ(w.PopupTypage()->toolTip(), "Type du document");

    // Only the names of the patient are red.
    for (QLabel *label : {w.StaticText7(), w.StaticText6(), w.StaticText10()})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red)) << label->text().toStdString();
    // StaticText12 is the check that red is not applied to every label.
    EXPECT_NE(w.StaticText12()->palette().color(QPalette::WindowText), QColor(Qt::red));

    EXPECT_EQ(headings(w.ListBoxDest()), QStringList({">", "Destinataire(s)", "Type"}));
    EXPECT_EQ(w.ListBoxDest()->topLevelItemCount(), 0);
    EXPECT_EQ(w.ListBoxpj()->count(), 0);
    // Columns 3 and 4 keep data but are hidden; the three visible widths are 50, 305 and 122.
    EXPECT_EQ(w.ListBoxDest()->columnWidth(0), 50);
    EXPECT_EQ(w.ListBoxDest()->columnWidth(1), 305);
    EXPECT_EQ(w.ListBoxDest()->columnWidth(2), 122);
    EXPECT_TRUE(w.ListBoxDest()->isColumnHidden(3));
    EXPECT_TRUE(w.ListBoxDest()->isColumnHidden(4));
    EXPECT_FALSE(w.ListBoxpj()->acceptDrops());

    // The file date is today's; every other field is empty.
    EXPECT_EQ(w.jourdossier()->text(), "05");
    EXPECT_EQ(w.moisdossier()->text(), "03");
    EXPECT_EQ(w.anneedossier()->text(), "2012");
    for (EditFieldSelectAll *field : textFields(w).mid(0, 13))
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_TRUE(w.messagefield()->text().isEmpty());
    // The composer builds its bar from the shared MenuBar1 layout, one title per layout entry.
    EXPECT_EQ(w.menuBar()->actions().size(), MenuBar1::shared().layout().size());

    // Every control is reachable by its name.
    for (const char *name : {"ListBoxDest", "SubjectField", "messagefield", "Separator1", "PopupTypage", "aqs"})
        EXPECT_NE(w.findChild<QWidget *>(name), nullptr) << name;
}

TEST(ComposerWindow, FileDateIsTodaysWithTwoDigitDayAndMonth)
{
    ComposerWorld world;
    // 12 November 2007 at 09:00 must give "12", "11" and "2007".
    world.world.clock.set(QDateTime(QDate(2007, 11, 12), QTime(9, 0)));
    MessageWindowWR &w = world.open();
    EXPECT_EQ(QStringList({w.jourdossier()->text(), w.moisdossier()->text(), w.anneedossier()->text()}),
              QStringList({"12", "11", "2007"}));
}

TEST(ComposerWindow, TheDmpSwitchShowsTheAqsRowOrTheSeparator)
{
    ComposerWorld world;
    MessageWindowWR &off = world.open();
    EXPECT_TRUE(off.aqs()->isHidden());
    EXPECT_TRUE(off.staticaqs()->isHidden());
    EXPECT_FALSE(off.Separator1()->isHidden());
    EXPECT_EQ(off.PopupTypage()->count(), 0);

    // The switch is read when a composer opens, so the first window keeps its DMP-off layout.
    world.engine->fDMP = 1;
    MessageWindowWR &on = world.open();
    EXPECT_FALSE(on.aqs()->isHidden());
    EXPECT_FALSE(on.staticaqs()->isHidden());
    EXPECT_TRUE(on.Separator1()->isHidden());
    // With DMP on, the list holds 16 types in the typage order and nothing is selected (-1).
    ASSERT_EQ(on.PopupTypage()->count(), 16);
    EXPECT_EQ(on.PopupTypage()->itemText(0), world.engine->fTypage->GetItemName(0));
    EXPECT_EQ(on.PopupTypage()->currentIndex(), -1);
    // The document types never appear.
    for (MessageWindowWR *w : {&off, &on}) {
        EXPECT_TRUE(w->PopupTypage()->isHidden());
        EXPECT_TRUE(w->Statictype()->isHidden());
    }
}

TEST(ComposerWindow, ResizingStretchesSubjectBodyAndAttachmentsOnly)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // The picture is saved at the opening size, before the resizes below.
    saveArtifact(w, "composer.png");

    // A resize below the minimum is clamped to at least 652 wide and a 500-pixel-high central
    // area.
    w.resize(10, 10);
    EXPECT_GE(w.width(), 652);
    EXPECT_GE(w.centralWidget()->height(), 500);

    // Adding the menu bar height gives the central area exactly 560 pixels as the base.
    w.resize(652, 560 + w.menuBar()->height());
    QCoreApplication::processEvents();
    const auto geometry = [&w](QWidget *control) { return control->geometry(); };
    const QRect subject = geometry(w.SubjectField()), body = geometry(w.messagefield()),
                pj = geometry(w.ListBoxpj()), ok = geometry(w.SendButton()), pjButton = geometry(w.BevelButton1()),
                minus = geometry(w.BevelButton3()), dests = geometry(w.ListBoxDest()), name = geometry(w.NomPatient());

    // After growing by 100 × 50, only the subject, the body and the attachment list stretch; the
    // buttons move and the recipient list and patient fields stay put.
    w.resize(w.width() + 100, w.height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(geometry(w.SubjectField()), subject.adjusted(0, 0, 100, 0));
    EXPECT_EQ(geometry(w.messagefield()), body.adjusted(0, 0, 100, 50));
    EXPECT_EQ(geometry(w.ListBoxpj()), pj.adjusted(0, 50, 100, 50));
    EXPECT_EQ(geometry(w.SendButton()), ok.translated(100, 0));
    EXPECT_EQ(geometry(w.BevelButton1()), pjButton.translated(0, 50));
    EXPECT_EQ(geometry(w.BevelButton3()), minus.translated(100, 50));
    EXPECT_EQ(geometry(w.ListBoxDest()), dests);
    EXPECT_EQ(geometry(w.NomPatient()), name);
}

TEST(ComposerWindow, TabWalksTheFieldsAndButtonsNeverTakeTheFocus)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // aqs is skipped because it is hidden without DMP, which nextTabStop treats as no stop.
    QWidget *expected[] = {w.ListBoxDest(), w.SubjectField(), w.NomPatient(), w.PrenomPatient(),
                           w.JourNaissance(), w.MoisNaissance(), w.AnneeNaissance(), w.Secu(),
                           // aqs is hidden without the DMP switch
                           w.nropatient(), w.adresse1(), w.adresse2(), w.cp(), w.ville(), w.jourdossier(),
                           w.moisdossier(), w.anneedossier(), w.messagefield(), w.entetehprim(), w.ListBoxpj()};
    // Checks each consecutive pair, and the failure gives the index of the pair that broke.
    for (std::size_t i = 1; i < std::size(expected); ++i)
        EXPECT_EQ(nextTabStop(expected[i - 1]), expected[i]) << i;
    for (QPushButton *button : {w.SendButton(), w.BevelButton1(), w.BevelButton2(), w.BevelButtonsupdest(),
                                w.BevelButton3()})
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST(ComposerWindow, TheBodyTakesNoTabAndAtMostItsLimit)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    // With tabChangesFocus, Tab leaves the body instead of inserting a tab character.
    EXPECT_TRUE(w.messagefield()->tabChangesFocus());
    EXPECT_EQ(w.messagefield()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // What is typed or pasted past the limit is cut; a text set whole is kept whole.
    BodyArea body(10);
    body.setText("abcdefgh");
    body.moveCursor(QTextCursor::Start);
    body.insertPlainText("12345");
    EXPECT_EQ(body.toPlainText(), "12abcdefgh");
    // setText is not cut: all 13 characters stay.
    body.setText("0123456789ABC");
    EXPECT_EQ(body.toPlainText(), "0123456789ABC");

    // Line ends come back as carriage returns, whatever they were given as.
    body.setText("un\r\ndeux\ntrois\rquatre");
    EXPECT_EQ(body.text(), "un\rdeux\rtrois\rquatre");
}

TEST(ComposerWindow, AComposerDeletedWithoutClosingFreesItsSlot)
{
    ComposerWorld world;
    // Deleting the window directly, without close(), must still empty slot 1, and the next open
    // reuses it.
    delete &world.open();
    EXPECT_EQ(world.engine->fmessageWRwindow[1], nullptr);
    EXPECT_EQ(world.open().fcurrentwindownum, 1);
}

TEST(ComposerWindow, ComposersLiveInTheirOwnSlotsAndAreFreedWhenClosed)
{
    ComposerWorld world;
    MessageWindowWR &first = world.open();
    MessageWindowWR &second = world.open();
    EXPECT_NE(first.fmessid, second.fmessid);
    EXPECT_EQ(first.fcurrentwindownum, 1);
    EXPECT_EQ(second.fcurrentwindownum, 2);
    EXPECT_EQ(first.fclasseurnum, 2);
    EXPECT_TRUE(first.fdb && first.fdb->isConnected());
    // The engine finds the second composer's slot from its message id.
    EXPECT_EQ(world.engine->GetMessageWRWindowForID(second.fmessid), 2);

    // "Fermer" closes the front composer only, reporting the command as not handled.
    second.activateWindow();
    EXPECT_FALSE(second._FichierFermer_Action());
    // Taken while first still exists, because first is closed below and its directory is checked
    // afterwards.
    const QString firstDir = world.directory(first);
    const QPointer<MessageWindowWR> closed(&second);
    ComposerWorld::deleteClosed();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(world.engine->fmessageWRwindow[2], nullptr);
    EXPECT_EQ(world.engine->fmessageWRwindow[1], &first);

    first.close();
    ComposerWorld::deleteClosed();
    EXPECT_EQ(world.engine->fmessageWRwindow[1], nullptr);
    // The lowest free slot goes to the next composer.
    EXPECT_EQ(world.open().fcurrentwindownum, 1);

    // A composer closed without sending leaves an outbox directory with an empty table and no text, which
    // quitting sends to the Trash.
    EXPECT_TRUE(QFileInfo(firstDir + "/infos2.rdb").isFile());
    // The directory holds an infos table with no rows, and the index lists no messages.
    EXPECT_EQ(qtest::sqliteCli(firstDir + "/infos2.rdb", "select count(*) from infos"), "0");
    EXPECT_EQ(world.indexed("select count(*) from messages"), "0");
    // cleanoutbasket removes the abandoned outbox directory.
    world.engine->cleanoutbasket();
    EXPECT_FALSE(QFileInfo::exists(firstDir));
}

namespace {

// The three ways a user closes a composer.
struct CloseWay
{
    const char *name;
    std::function<void(MessageWindowWR &)> close;
};

// The close ways act on the front window. refreshEnabled updates the shared menu for the composer
// now in front, so Ctrl+W and Fichier > Fermer are enabled when used.
void makeFront(MessageWindowWR &w)
{
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.messagefield()->setFocus();
    MenuBar1::shared().refreshEnabled();
}

const CloseWay kCloseWays[] = {
    {"Ctrl+W", [](MessageWindowWR &w) { QTest::keyClick(w.messagefield(), Qt::Key_W, Qt::ControlModifier); }},
    {"Fichier > Fermer",
     [](MessageWindowWR &w) {
         QMenuBar *bar = w.menuBar();
         QMenu *file = MenuBar1::shared().menu("FileMenu");
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
         // Waits until the File menu is on screen before clicking its item, because the item's
         // geometry is valid only then.
         ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
         QAction *close = MenuBar1::shared().item("FichierFermer");
         QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(close).center());
     }},
    {"close box", [](MessageWindowWR &w) { w.close(); }},
};

} // namespace

TEST(ComposerWindow, ClosingAsksBeforeLosingTypedTextAndNotForAnEmptyComposer)
{
    using Kind = RecordingUiServices::Kind;
    // Each way runs in a fresh world, so slot numbers and question counts start from zero.
    for (const CloseWay &way : kCloseWays) {
        SCOPED_TRACE(way.name);
        ComposerWorld world;
        RecordingUiServices &ui = world.world.ui;

        // Nothing typed: it closes at once.
        MessageWindowWR &empty = world.open();
        const QPointer<MessageWindowWR> emptyAlive(&empty);
        makeFront(empty);
        way.close(empty);
        ComposerWorld::deleteClosed();
        EXPECT_TRUE(emptyAlive.isNull());
        EXPECT_EQ(ui.count(Kind::Question), 0);

        // A letter typed: "Annuler" keeps the window and the letter, "Fermer sans envoyer" closes it.
        MessageWindowWR &w = world.open();
        const QPointer<MessageWindowWR> alive(&w);
        makeFront(w);
        QTest::keyClicks(w.messagefield(), "Cher confrere");
        // The first answer, false, is "Annuler"; the second, true, is consumed by the close at 842
        // and closes the window.
        ui.questionAnswers = {false, true};
        way.close(w);
        ComposerWorld::deleteClosed();
        ASSERT_FALSE(alive.isNull());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.messagefield()->text(), "Cher confrere");
        ASSERT_EQ(ui.questions.size(), 1);
        EXPECT_EQ(ui.questions[0].message, "Ce message n'a pas été envoyé.");
        EXPECT_EQ(ui.questions[0].actionButton, "Fermer sans envoyer");
        EXPECT_EQ(ui.questions[0].cancelButton, "Annuler");
        EXPECT_TRUE(ui.questions[0].cancelIsDefault);
        EXPECT_EQ(world.engine->fmessageWRwindow[1], &w);

        makeFront(w);
        way.close(w);
        ComposerWorld::deleteClosed();
        EXPECT_TRUE(alive.isNull());
        // Two questions in all: the empty composer was never asked.
        EXPECT_EQ(ui.count(Kind::Question), 2);
        EXPECT_EQ(world.engine->fmessageWRwindow[1], nullptr);
    }
}

// Whatever the user put in is what closing (and quitting) would lose: each field alone makes closing ask.
TEST(ComposerWindow, EveryFieldTheUserFillsAloneMakesClosingAsk)
{
    using Fill = std::function<void(MessageWindowWR &, ComposerWorld &)>;
    // The three inputs made through buttons or typing; the text fields are added below.
    QList<std::pair<QString, Fill>> inputs = {
        {"a recipient",
         [](MessageWindowWR &w, ComposerWorld &world) {
             // One answer list for the single use of the picker, holding one recipient.
             world.picker.answers = {QList<ChosenRecipient>{{"À:", "Labo", "En Clair", 0, "labo@exemple.fr"}}};
             QTest::mouseClick(w.BevelButton2(), Qt::LeftButton);
         }},
        {"the body", [](MessageWindowWR &w, ComposerWorld &) { QTest::keyClicks(w.messagefield(), "Cher"); }},
        {"an attachment",
         [](MessageWindowWR &w, ComposerWorld &world) {
             // The file chooser returns this path for the attachment button.
             world.world.ui.chosenPaths = {world.home() + "/bilan.pdf"};
             QTest::mouseClick(w.BevelButton1(), Qt::LeftButton);
         }},
    };
    // The subject and every patient field the user can reach, the file date filled in at opening included.
    ComposerWorld world;
    MessageWindowWR &sample = world.open();
    for (EditFieldSelectAll *field : textFields(sample)) {
        const QString name = field->objectName();
        // Only fields visible in the window are tested, so aqs is left out when DMP is off; typing
        // "1" adds to the date already filled in.
        if (field->isVisibleTo(&sample))
            inputs.append({name, [name](MessageWindowWR &w, ComposerWorld &) {
                               QTest::keyClicks(w.findChild<EditFieldSelectAll *>(name), "1");
                           }});
    }
    sample.close();
    RecordingUiServices &ui = world.world.ui;
    for (const auto &[name, fill] : inputs) {
        SCOPED_TRACE(name.toStdString());
        MessageWindowWR &w = world.open();
        const QPointer<MessageWindowWR> alive(&w);
        fill(w, world);
        // Counted before the close, so each input must add exactly one question.
        const int asked = ui.questions.size();
        ui.questionAnswers = {false};
        w.close();
        ComposerWorld::deleteClosed();
        EXPECT_EQ(ui.questions.size(), asked + 1);
        // If the window was closed without a question, w is gone and must not be touched again.
        if (alive.isNull()) {
            ADD_FAILURE() << "closed without a question: what the user put in is lost";
            continue;
        }
        EXPECT_TRUE(w.isVisible());
        ui.questionAnswers = {true};
        w.close();
        ComposerWorld::deleteClosed();
        EXPECT_TRUE(alive.isNull());
    }
}

// The question as the user sees it: Return, the key most likely pressed by mistake, keeps the letter.
TEST(ComposerWindow, ReturnOnTheCloseQuestionKeepsTheLetter)
{
    ComposerWorld world;
    // Real desktop services, so a real QMessageBox appears instead of a recorded question.
    QtUiServices desktop;
    world.windows.ui = &desktop;
    MessageWindowWR &w = world.open();
    const QPointer<MessageWindowWR> alive(&w);
    makeFront(w);
    QTest::keyClicks(w.messagefield(), "Cher confrere, ");
    bool asked = false;
    // The timer fires inside the message box's modal loop that close() starts, so it can find the
    // box and press Return on it.
    QTimer::singleShot(0, [&] {
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        saveArtifact(w, "composer_close_question_window.png");
        saveArtifact(*box, "composer_close_question.png");
        QTest::keyClick(box, Qt::Key_Return);
    });
    w.close();
    ComposerWorld::deleteClosed();
    EXPECT_TRUE(asked);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.messagefield()->text(), "Cher confrere, ");
    // Nothing left to lose: the world closes it without a box.
    w.messagefield()->clear();
}

namespace {

// One control of the composer, worked as the user does, and what the user then sees.
struct ControlCase
{
    // prepare may be null; act gets the control found by name in the window.
    const char *name;
    std::function<void(MessageWindowWR &, ComposerWorld &)> prepare;
    std::function<void(QWidget &control)> act;
    std::function<void(MessageWindowWR &, ComposerWorld &)> check;
};

void click(QWidget &control)
{
    QTest::mouseClick(&control, Qt::LeftButton);
}

// A double click on the first row of a list, which selects it first.
void doubleClickFirstRow(QWidget &control)
{
    // Clicks before the double click so the row is selected; on an empty list it clicks at (5, 5),
    // inside the empty viewport.
    auto *view = qobject_cast<QAbstractItemView *>(&control);
    ASSERT_NE(view, nullptr);
    const QRect row = view->visualRect(view->model()->index(0, 0));
    const QPoint where = row.isValid() ? row.center() : QPoint(5, 5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, where);
}

void selectFirstRow(QWidget &list)
{
    auto *view = qobject_cast<QAbstractItemView *>(&list);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
}

void twoRecipients(MessageWindowWR &w, ComposerWorld &)
{
    w.adddest("À:", "Labo", "labo@exemple.fr", 1);
    w.adddest("Cc:", "Dr Martin", "martin@exemple.fr", 1);
}

void twoAttachments(MessageWindowWR &w, ComposerWorld &world)
{
    // Each click on the attachment button takes the next path, giving a.pdf and then b.pdf.
    world.world.ui.chosenPaths = {world.home() + "/a.pdf", world.home() + "/b.pdf"};
    click(*w.BevelButton1());
    click(*w.BevelButton1());
}

QStringList addresses(const MessageWindowWR &w)
{
    QStringList out;
    for (int row = 0; row < w.ListBoxDest()->topLevelItemCount(); ++row)
        out << w.ListBoxDest()->topLevelItem(row)->text(MessageWindowWR::kAddress);
    return out;
}

QStringList attachments(const MessageWindowWR &w)
{
    QStringList out;
    for (int row = 0; row < w.ListBoxpj()->count(); ++row)
        out << w.ListBoxpj()->item(row)->text();
    return out;
}

// One recipient, returned whole by the picker for a single use.
const QList<ChosenRecipient> kChosen = {{"À:", "Labo", "ZELVARON", 1, "labo@exemple.fr"}};

} // namespace

// Every control that does something, reached by its name and worked through the window.
TEST(ComposerWindow, EveryControlActsThroughTheWindow)
{
    const ControlCase cases[] = {
        {"SendButton",
         [](MessageWindowWR &w, ComposerWorld &) {
             // No subject is set, so the index stores "Sans Sujet"; with immediate sending off,
             // the message stays in Sortie.
             w.adddest("À:", "Dr Martin", "martin@reseau.fr", 1);
             w.messagefield()->setText("texte");
         },
         click,
         [](MessageWindowWR &, ComposerWorld &world) {
             EXPECT_EQ(world.indexed("select classeur, subject from messages"), "Sortie|Sans Sujet");
         }},
        {"BevelButton2", [](MessageWindowWR &, ComposerWorld &world) { world.picker.answers = {kChosen}; }, click,
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(world.picker.uses, 1);
             EXPECT_EQ(addresses(w), QStringList{"labo@exemple.fr"});
         }},
        {"BevelButtonsupdest",
         [](MessageWindowWR &w, ComposerWorld &world) {
             twoRecipients(w, world);
             selectFirstRow(*w.ListBoxDest());
         },
         click, [](MessageWindowWR &w, ComposerWorld &) { EXPECT_EQ(addresses(w), QStringList{"martin@exemple.fr"}); }},
        {"BevelButton1",
         [](MessageWindowWR &, ComposerWorld &world) { world.world.ui.chosenPaths = {world.home() + "/bilan.pdf"}; },
         click,
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(attachments(w), QStringList{world.home() + "/bilan.pdf"});
         }},
        {"BevelButton3",
         [](MessageWindowWR &w, ComposerWorld &world) {
             twoAttachments(w, world);
             selectFirstRow(*w.ListBoxpj());
         },
         click,
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(attachments(w), QStringList{world.home() + "/b.pdf"});
         }},
        {"ListBoxpj", twoAttachments, doubleClickFirstRow,
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(attachments(w), QStringList{world.home() + "/b.pdf"});
         }},
        {"ListBoxDest", twoRecipients, doubleClickFirstRow,
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(addresses(w), QStringList{"martin@exemple.fr"});
             EXPECT_EQ(world.picker.uses, 0);
         }},
        {"ListBoxDest", [](MessageWindowWR &, ComposerWorld &world) { world.picker.answers = {kChosen}; },
         doubleClickFirstRow,
         [](MessageWindowWR &w, ComposerWorld &) { EXPECT_EQ(addresses(w), QStringList{"labo@exemple.fr"}); }},
        {"ListBoxDest", [](MessageWindowWR &, ComposerWorld &world) { world.picker.answers = {kChosen}; },
         [](QWidget &list) {
             // Tab only moves the focus; the key A opens the picker, once.
             QTest::keyClick(&list, Qt::Key_Tab);
             QTest::keyClick(&list, Qt::Key_A);
         },
         [](MessageWindowWR &w, ComposerWorld &world) {
             EXPECT_EQ(world.picker.uses, 1) << "Tab moves on, any other key opens the address book";
             EXPECT_EQ(addresses(w), QStringList{"labo@exemple.fr"});
         }},
        {"entetehprim", nullptr, click,
         [](MessageWindowWR &w, ComposerWorld &) {
             EXPECT_FALSE(w.entetehprim()->isChecked());
             EXPECT_FALSE(w.NomPatient()->isEnabled());
             EXPECT_FALSE(w.StaticText7()->isEnabled());
         }},
        {"SubjectField", nullptr,
         [](QWidget &field) {
             QTest::keyClicks(&field, "Bilan du jour");
             field.setFocus();
             MenuBar1::shared().refreshEnabled();
             MenuBar1::shared().item("EditSelectAll")->trigger();
         },
         [](MessageWindowWR &w, ComposerWorld &) { EXPECT_EQ(w.SubjectField()->selectedText(), "Bilan du jour"); }},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerWorld world;
        // Cleared for every case, so a send only queues the message and the SendButton check can
        // find it in Sortie.
        world.engine->fPrefexpeimmediate = false;
        MessageWindowWR &w = world.open();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        if (c.prepare)
            c.prepare(w, world);
        // Cases reach their control by object name, the same way a user would find it in the
        // window.
        QWidget *control = w.findChild<QWidget *>(c.name);
        ASSERT_NE(control, nullptr);
        c.act(*control);
        c.check(w, world);
    }
}

TEST(ComposerWindow, TheCloseCommandClosesTheComposerInFront)
{
    ComposerWorld world;
    MessageWindowWR &w = world.open();
    const QPointer<MessageWindowWR> composer(&w);
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The item is enabled only once the menu has been refreshed for the active composer.
    MenuBar1::shared().refreshEnabled();
    QAction *close = MenuBar1::shared().item("FichierFermer");
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    ComposerWorld::deleteClosed();
    EXPECT_TRUE(composer.isNull());
    EXPECT_EQ(world.engine->fmessageWRwindow[1], nullptr);
}
