/*
 * Tests QtUiServices' modal message box, question and file chooser by acting on each dialog from a
 * zero-delay timer. The timer fires inside the dialog's own event loop, answers as the user would,
 * and the blocking call then returns the result under test. Each test therefore arms whenBoxShows
 * before making the call. buttonWithText finds a button by its caption without '&' mnemonic
 * markers.
 */
#include "shell/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Acts on the next modal box once it is up, as the user would.
void whenBoxShows(std::function<void(QMessageBox *)> act)
{
    // A zero-delay timer runs once the modal loop processes events, when activeModalWidget is the
    // box that was just opened.
    QTimer::singleShot(0, [act] {
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        // Captions can carry '&' for keyboard accelerators, so "&Quitter" still matches "Quitter".
        if (button->text().remove('&') == text)
            return button;
    }
    return nullptr;
}

} // namespace

TEST(QtUiServices, MessageBoxShowsTheTextModally)
{
    QString shown;
    whenBoxShows([&](QMessageBox *box) {
        shown = box->text();
        box->accept();
    });
    QtUiServices().messageBox("Base de données non créée !");
    EXPECT_EQ(shown, "Base de données non créée !");
}

// What a box says can carry a server's reply or a received file name: shown as it came, never read as markup.
TEST(QtUiServices, BoxesShowTextsThatLookLikeMarkupAsTheyAre)
{
    const QString reply = "Erreur SMTP : 554 <b>refus\u00e9</b> <img src=\"x.png\">";
    const QString name = "Le fichier <i>compte rendu</i>.pdf n'a pas pu \u00eatre lu.";
    QStringList formats;
    const auto readLabels = [&](QMessageBox *box) {
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            // Each label showing either text records whether it is shown as plain text.
            if (label->text() == reply || label->text() == name)
                formats << (label->textFormat() == Qt::PlainText ? "plain" : "markup");
        }
        box->reject();
    };
    whenBoxShows(readLabels);
    QtUiServices().messageBox(reply);
    whenBoxShows(readLabels);
    QtUiServices().question(Question{reply, name, "Continuer", "Annuler"});
    // Three labels are expected: the reply in the message box, then the reply and the file name as
    // the question's text and explanation.
    EXPECT_EQ(formats, QStringList({"plain", "plain", "plain"}));
}

TEST(QtUiServices, QuestionAnswersWithTheButtonPressed)
{
    const Question question{"Quitter quand même ?", "Le texte sera perdu.", "Quitter", "Annuler"};
    struct Case
    {
        const char *press; // nullptr: Escape
        bool expected;
    };
    // Pressing the action button answers true. Pressing Annuler or Escape (a reject) answers
    // false.
    for (const Case &c : {Case{"Quitter", true}, Case{"Annuler", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.press ? c.press : "Escape");
        QString explanation;
        whenBoxShows([&](QMessageBox *box) {
            // The second text of a Question is shown as the box's informative text.
            explanation = box->informativeText();
            if (c.press)
                buttonWithText(box, c.press)->click();
            else
                box->reject();
        });
        EXPECT_EQ(QtUiServices().question(question), c.expected);
        EXPECT_EQ(explanation, "Le texte sera perdu.");
    }
}

TEST(QtUiServices, ReturnPressesTheDefaultButton)
{
    // When Annuler is the default, Return presses it and the answer is false; otherwise Return
    // presses the action and the answer is true.
    for (const bool cancelIsDefault : {false, true}) {
        SCOPED_TRACE(cancelIsDefault ? "Annuler by default" : "action by default");
        Question question{"Fermer ?", {}, "Fermer sans envoyer", "Annuler"};
        question.cancelIsDefault = cancelIsDefault;
        whenBoxShows([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(QtUiServices().question(question), !cancelIsDefault);
    }
}

TEST(QtUiServices, QuestionWithoutButtonTextsOffersYesAndNo)
{
    whenBoxShows([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    // With empty button texts the box offers standard Yes and No buttons: Yes answers true, No
    // answers false.
    EXPECT_TRUE(QtUiServices().question(Question{"Continuer ?", {}, {}, {}}));
    whenBoxShows([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
    EXPECT_FALSE(QtUiServices().question(Question{"Continuer ?", {}, {}, {}}));
}

TEST(QtUiServices, ChooseFileOffersTheFileTypeAsked)
{
    struct Case
    {
        FileType type;
        QStringList filters;
    };
    // A FileType with a description and an extension gives one "description (*.ext)" filter; an
    // empty FileType gives Qt's "All Files (*)".
    for (const Case &c : {Case{{"Fichiers XML", ".xml"}, {"Fichiers XML (*.xml)"}}, Case{{}, {"All Files (*)"}}}) {
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            offered = dialog->nameFilters();
            dialog->reject();
        });
        // Rejecting the dialog makes chooseFile return an empty string.
        EXPECT_EQ(QtUiServices().chooseFile("", c.type), QString());
        EXPECT_EQ(offered, c.filters);
    }
}
