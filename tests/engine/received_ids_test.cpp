// The unique ids kept of received messages, forgotten once their messages are gone from the server.
#include "engine/received_ids.h"

#include "platform/sqldatabase.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Once the server has carried out the deletions of a long session, their ids are forgotten by slices, the event loop
// given its turns between them, every one in the end; a session that starts meanwhile meets none of them.
TEST(ReceivedIds, ALongSessionsIdsAreForgottenBySlicesAndNoneReachesTheNextSession)
{
    const zeltest::TempDir dir;
    const QString file = qtest::qpath(dir.path()) + "/toc2.rdb";
    SqlDatabase db(file);
    ASSERT_TRUE(db.createDatabaseFile());
    ReceivedIds ids(db);
    const auto kept = [&] { return qtest::sqliteCli(file, QStringLiteral("select count(*) from copies_serveur")); };
    // 25,000 messages filed, then deleted.
    const auto session = [&] {
        ids.startSession();
        for (int n = 0; n < 25000; ++n) {
            const QByteArray id = QByteArray::number(n).rightJustified(60, '0');
            EXPECT_TRUE(ids.add(QStringLiteral("jean@pop.example.org"), id, "812", QStringLiteral("m")));
            ids.deleted(id);
        }
        EXPECT_TRUE(db.commit());
    };

    session();
    ids.forgetDeleted();
    const int atOnce = kept().toInt();
    EXPECT_GT(atOnce, 0);
    EXPECT_LT(atOnce, 25000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept() == "0"; }, 30000));

    session();
    ids.forgetDeleted();
    ids.startSession();
    EXPECT_EQ(kept(), "0");
}

} // namespace
