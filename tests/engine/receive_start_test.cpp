// When the engine starts a collection, and with which account.
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "platform/testing/qtprinters.h"
#include "temp_dir.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace {

class ReceiveStart : public ::testing::Test
{
protected:
    // HOME points at the temporary directory while the test lives and is restored by the
    // destructor.
    ReceiveStart() : oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", home.path().c_str());
        engine.initcreate(QString::fromStdString(home.path().string()) + "/Utilisateur1");
        // Cleared after initcreate so the tests see only what LancerRX reports.
        world.app.statusTexts.clear();
        world.app.statusBalls.clear();
        // Nothing listens on the POP3 port here: a run that starts ends at once.
        engine.fPrefPOPserveur = QStringLiteral("127.0.0.1");
        engine.fPrefPOPuser = QStringLiteral("jean");
        engine.fPrefPOPpassword = QStringLiteral("s3cret");
        engine.fPrefEncryptedPassword = true;
    }
    ~ReceiveStart() override { qputenv("HOME", oldHome); }

    zeltest::TempDir home;
    QByteArray oldHome;
    EngineWorld world;
    // Declared after world, so world exists when engine's initializer calls world.services().
    gestionmail engine{world.services()};
};

TEST_F(ReceiveStart, ConnectsWithTheAccountSettingsAndTurnsTheWheel)
{
    // The spy is made before the run starts so that the disconnect cannot be missed.
    QSignalSpy ended(engine.fpop.get(), &POP3Socket::disconnected);

    engine.LancerRX();

    EXPECT_TRUE(engine.fpop->fReceiveInProgress);
    EXPECT_EQ(engine.fpop->Address, "127.0.0.1");
    // No port was set, so the standard POP3 port is used.
    EXPECT_EQ(engine.fpop->Port, 110);
    EXPECT_EQ(engine.fpop->username, "jean");
    EXPECT_EQ(engine.fpop->password, "s3cret");
    EXPECT_TRUE(engine.fpop->encryptPassword);
    // The status indicator goes on as the run starts and off as it ends.
    EXPECT_EQ(world.app.statusBalls, QList<bool>({true}));

    // A second request while the run goes on changes nothing.
    engine.LancerRX();
    EXPECT_EQ(world.app.statusBalls, QList<bool>({true}));

    // wait turns the event loop for up to 60 seconds until the socket disconnects.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_FALSE(engine.fpop->fReceiveInProgress);
    EXPECT_EQ(world.app.statusBalls, QList<bool>({true, false}));
}

TEST_F(ReceiveStart, NothingHappensWhileMailIsBeingSent)
{
    // A send in progress stops LancerRX before it touches the POP socket or the status line.
    engine.fsmtp->fSendnProgress = true;

    engine.LancerRX();

    EXPECT_FALSE(engine.fpop->fReceiveInProgress);
    EXPECT_TRUE(engine.fpop->Address.isEmpty());
    EXPECT_TRUE(world.app.statusBalls.isEmpty());
    EXPECT_TRUE(world.app.statusTexts.isEmpty());
}

TEST_F(ReceiveStart, WithoutAnInboxTheStatusLineSaysWhy)
{
    // With this folder path cleared, LancerRX shows receiveRefusal() instead of starting.
    engine.fclasseurs[1].clear();

    engine.LancerRX();

    EXPECT_FALSE(engine.fpop->fReceiveInProgress);
    EXPECT_TRUE(world.app.statusBalls.isEmpty());
    EXPECT_EQ(world.app.statusTexts, QStringList({engine.receiveRefusal()}));
    // A non-empty refusal keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(engine.receiveRefusal().isEmpty());
}

} // namespace
