/*
 * Tests the "Préconfigurer" action of the Preferences dialog, PushButton1_Action, against a
 * LoopbackHttpServer whose base URL prefs.open hands to the dialog. Each test queues answers and
 * presses the button. Once the call returns, it checks the controls, the message box texts
 * recorded by RecordingUiServices, the number of requests the server saw, and that no override
 * cursor is left. A usable reply changes only the controls for the elements it holds, and never
 * the stored settings. An error, two failed attempts or a cancel by the user leaves every control
 * as it was.
 */
#include "prefs_world.h"

#include "shell/edit_field_select_all.h"
#include "engine/key_folder_settings.h"
#include "platform/testing/loopbackhttpserver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using Kind = RecordingUiServices::Kind;

// Shown once per press that got a usable reply. The tests compare whole message lists, so any
// extra message fails them.
const QString kDone =
    QStringLiteral("Préconfiguration terminée, n'oubliez pas de renseigner votre mot de passe manuellement");
// Shown after two attempts without a usable answer.
const QString kNothing =
    QStringLiteral("Aucune information n'est disponible, vous devrez saisir tous les champs manuellement !");

// Well under the 20 s idle time-out of the dialogs below: a query that took longer waited for a time-out.
constexpr qint64 kNoTimeOutWaitedMs = 15000;

// Every element of a reply; submit's lower-case "on" still reads as ON.
const QByteArray kComplete = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n"
                             "<popaccount>jdupont</popaccount>\n<email>jdupont@exemple.fr</email>\n"
                             "<smtp>smtp.exemple.fr</smtp>\n<pop3>pop.exemple.fr</pop3>\n<auth>ON</auth>\n"
                             "<submit>on</submit>\n<crypt>ON</crypt>\n<adeli>751234567</adeli>\n</config>\n";

class PreferencesAutoConfig : public testing::Test
{
protected:
    PreferencesAutoConfig()
    {
        // The key is set before the dialog opens, and the request target checked below carries it.
        prefs.world.keys.fdefaultKey = "dupont";
        dialog = prefs.open(server.baseUrl());
    }

    RecordingUiServices &ui() { return prefs.world.ui; }
    QStringList messages() { return ui().texts(Kind::MessageBox); }

    PrefsWorld prefs;
    LoopbackHttpServer server;
    // Members are destroyed in reverse order, so the dialog goes before the server and the world
    // it was opened on.
    std::unique_ptr<Preferences> dialog;
};

TEST_F(PreferencesAutoConfig, FillsTheAccountControlsAndStoresNothing)
{
    server.queue(kComplete);
    // The checks follow at once, so the call returns only after the query has finished and its
    // message is shown.
    dialog->PushButton1_Action();

    EXPECT_EQ(messages(), QStringList{kDone});
    EXPECT_EQ(server.targets(), QStringList{"/autoconfig/getconfig.php?zelmora=dupont&version=zelmora%201.0.0"});
    EXPECT_EQ(dialog->EditFieldcomptepop()->text(), "jdupont");
    EXPECT_EQ(dialog->EditFieldemail()->text(), "jdupont@exemple.fr");
    EXPECT_EQ(dialog->EditFieldsmtp()->text(), "smtp.exemple.fr");
    EXPECT_EQ(dialog->EditFieldpop3()->text(), "pop.exemple.fr");
    EXPECT_TRUE(dialog->CheckBoxAuth()->isChecked());
    EXPECT_TRUE(dialog->CheckBoxsubmit()->isChecked());
    EXPECT_TRUE(dialog->CheckBoxCrypted()->isChecked());
    EXPECT_EQ(dialog->EditFieldADELI()->text(), "751234567");
    EXPECT_EQ(dialog->EditFieldpassword()->text(), "") << "never given by the service";
    // The controls changed, but the engine setting stays empty until OK is clicked.
    EXPECT_EQ(prefs.engine.fPrefSMTPserveur, "") << "only OK applies";
    // The busy cursor set for the wait must be restored after a success too.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(PreferencesAutoConfig, SecondPressOverwritesTheFieldsButNotTheAdeliNumber)
{
    server.queue(kComplete);
    server.queue("<popaccount>autre</popaccount><smtp>smtp2</smtp><adeli>999</adeli>");
    // This non-empty ADELI field survives both presses, though each reply carries an adeli. The
    // typed smtp text, by contrast, is overwritten by the second reply.
    dialog->EditFieldADELI()->setText("111");
    dialog->PushButton1_Action();
    dialog->EditFieldsmtp()->setText("typed");
    dialog->PushButton1_Action();
    EXPECT_EQ(dialog->EditFieldcomptepop()->text(), "autre");
    EXPECT_EQ(dialog->EditFieldsmtp()->text(), "smtp2");
    // The second reply has no email, so the first reply's value stays.
    EXPECT_EQ(dialog->EditFieldemail()->text(), "jdupont@exemple.fr");
    EXPECT_EQ(dialog->EditFieldADELI()->text(), "111");
    EXPECT_EQ(messages(), (QStringList{kDone, kDone}));
    EXPECT_EQ(server.targets().size(), 2);
}

TEST_F(PreferencesAutoConfig, TheServicesErrorChangesNothing)
{
    // Each reply gets a fresh dialog and server. An ERR with other elements beside it still
    // applies none of them.
    for (const char *reply : {"<ERR>inconnu</ERR>", "<ERR>inconnu</ERR><smtp>s</smtp><auth>ON</auth>"}) {
        LoopbackHttpServer erring;
        erring.queue(reply);
        const auto fresh = prefs.open(erring.baseUrl());
        const QStringList before = controlValues(*fresh);
        fresh->PushButton1_Action();
        EXPECT_EQ(controlValues(*fresh), before) << reply;
    }
    // An empty ERR is still an error; the message puts the ERR text in parentheses, here nothing.
    server.queue("<ERR></ERR>");
    dialog->PushButton1_Action();
    EXPECT_EQ(messages(), (QStringList{"Aucune information n'a pu être trouvée, préparamétrage impossible (inconnu)",
                                       "Aucune information n'a pu être trouvée, préparamétrage impossible (inconnu)",
                                       "Aucune information n'a pu être trouvée, préparamétrage impossible ()"}));
}

TEST_F(PreferencesAutoConfig, OnlyTheElementsFoundChangeTheirControls)
{
    // Values set beforehand show which controls a reply leaves alone.
    dialog->CheckBoxsubmit()->setChecked(true);
    dialog->EditFieldemail()->setText("kept@exemple.fr");
    // "submit" before "auth" is not read; "on" counts as ON, " ON " does not; the first "smtp" wins.
    server.queue("<submit>OFF</submit><smtp>first</smtp><auth>on</auth><crypt> ON </crypt><smtp>second</smtp>");
    dialog->PushButton1_Action();
    EXPECT_EQ(dialog->EditFieldsmtp()->text(), "first");
    EXPECT_TRUE(dialog->CheckBoxAuth()->isChecked());
    EXPECT_TRUE(dialog->CheckBoxsubmit()->isChecked());
    EXPECT_FALSE(dialog->CheckBoxCrypted()->isChecked());
    EXPECT_EQ(dialog->EditFieldemail()->text(), "kept@exemple.fr");
    // A reply with most elements missing or unread still counts as usable, so the done message
    // appears.
    EXPECT_EQ(messages(), QStringList{kDone});
}

TEST_F(PreferencesAutoConfig, AnEmptyReplyIsAskedAgain)
{
    // The empty first answer is retried without a message; only the second answer's message
    // appears.
    server.queue("");
    server.queue("<pop3>pop.exemple.fr</pop3>");
    dialog->PushButton1_Action();
    EXPECT_EQ(dialog->EditFieldpop3()->text(), "pop.exemple.fr");
    EXPECT_EQ(messages(), QStringList{kDone}) << "the first failure is not shown";
    EXPECT_EQ(server.targets().size(), 2);
}

struct BadService
{
    const char *name;
    QList<LoopbackHttpServer::Answer> answers;
    // Passed to prefs.open as the dialog's idle time-out for each attempt.
    int idleTimeoutMs = 20000;

    friend void PrintTo(const BadService &c, std::ostream *os) { *os << c.name; }
};

class PreferencesAutoConfigFailure : public testing::TestWithParam<BadService>
{
};

// No usable answer in two attempts: the failure message, and every control as it was.
TEST_P(PreferencesAutoConfigFailure, ShowsTheFailureAndChangesNothing)
{
    PrefsWorld prefs;
    // A stored value gives the controls real content, so "changes nothing" is checked against more
    // than defaults.
    prefs.engine.fPrefSMTPserveur = "smtp.avant.fr";
    prefs.engine.fadeli = "";
    LoopbackHttpServer server;
    for (const auto &answer : GetParam().answers)
        server.queue(answer);
    const auto dialog = prefs.open(server.baseUrl(), GetParam().idleTimeoutMs);
    const QStringList before = controlValues(*dialog);

    QElapsedTimer clock;
    clock.start();
    dialog->PushButton1_Action();

    // Only the silent service is waited for, and only as long as its own short time-out.
    EXPECT_LT(clock.elapsed(), kNoTimeOutWaitedMs);
    EXPECT_EQ(prefs.world.ui.texts(Kind::MessageBox), QStringList{kNothing});
    EXPECT_EQ(controlValues(*dialog), before);
    // Two requests in every case. Where only one answer is queued, that answer serves both
    // attempts.
    EXPECT_EQ(server.targets().size(), 2);
    EXPECT_FALSE(QApplication::overrideCursor());
}

// Its form has an "email" input, but as an attribute value, not an email element, so nothing is
// read from it.
const QByteArray kPortal = "<!DOCTYPE html><html><head><title>Wi-Fi</title></head><body><h1>Bienvenue</h1>"
                           "<form method=\"post\" action=\"/login\"><input type=\"email\" name=\"email\">"
                           "<input type=\"submit\" value=\"Connexion\"></form></body></html>";

// A redirect or a server error counts as no answer even with a readable body. Huge, a 200 KiB smtp
// value, is also expected to fail. Slow stays silent with a 2000 ms idle time-out, so its two
// attempts end well under kNoTimeOutWaitedMs.
INSTANTIATE_TEST_SUITE_P(
    Replies, PreferencesAutoConfigFailure,
    testing::Values(BadService{"EmptyTwice", {{200, ""}}},
                    BadService{"CaptivePortalPage", {{200, kPortal}}},
                    BadService{"CaptivePortalRedirect", {{302, kPortal}}},
                    BadService{"ServerError", {{500, "<smtp>s</smtp>"}}},
                    BadService{"Huge", {{200, "<smtp>" + QByteArray(200 * 1024, 'x') + "</smtp>"}}},
                    BadService{"Slow", {{200, "", true}}, 2000}),
    [](const testing::TestParamInfo<BadService> &info) { return info.param.name; });

// The user gives up with "Annuler" or with Escape.
TEST_F(PreferencesAutoConfig, TheWaitShowsABusyCursorAndCanBeCancelled)
{
    // Once with the Annuler button, once with Escape.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Annuler");
        LoopbackHttpServer silent;
        silent.queue({200, "", true}); // never answers
        // The service's own time-out would take a while; the user gives up first.
        const auto patient = std::make_unique<Preferences>(PreferencesServices{
            prefs.engine, prefs.world.keys, prefs.world.ui, {silent.baseUrl(), QStringLiteral("1.0.0"), 60000}});
        const QStringList before = controlValues(*patient);
        bool busy = false;
        bool waitShown = false;
        // The user gives up once the question has reached the service and the wait is on screen, however long
        // a loaded machine takes to get there.
        QTimer giveUp;
        // Polls every 10 ms until the progress dialog is visible and the server has the request,
        // then acts once and stops.
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            auto *wait = patient->findChild<QProgressDialog *>();
            if (!wait || !wait->isVisible() || silent.targets().isEmpty())
                return;
            giveUp.stop();
            waitShown = true;
            // The cursor is sampled while the wait shows, since it must be gone once the call
            // returns.
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            auto *cancel = wait->findChild<QPushButton *>();
            // A failed ASSERT here returns only from the lambda, not from the test.
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), "Annuler");
            if (escape)
                QTest::keyClick(wait, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        giveUp.start(10);
        QElapsedTimer clock;
        clock.start();
        patient->PushButton1_Action();
        EXPECT_LT(clock.elapsed(), 30000) << "given up by the user, not by the service's 60 s time-out";
        EXPECT_TRUE(busy);
        EXPECT_TRUE(waitShown);
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_TRUE(messages().isEmpty()) << "the user gave up and knows it";
        EXPECT_EQ(controlValues(*patient), before);
        // One target: the cancel also stopped the second attempt.
        EXPECT_EQ(silent.targets().size(), 1);
    }
}

} // namespace
