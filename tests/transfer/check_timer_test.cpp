/*
 * Tests CheckTimer. A parameter table checks that a minute interval becomes a repeating period in
 * milliseconds, capped at int max, with no timer running for zero or negative minutes. Separate
 * tests check that zero stops a running timer, and that ticks emit checkDue only while the watched
 * pop client has no run in progress.
 */
#include "transfer/check_timer.h"

#include "transfer/pop.h"

#include "recording_receive_host.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

struct PeriodCase
{
    qint32 minutes;
    bool active;
    // Compared only when active is true.
    int periodMs;
};

class CheckTimerPeriod : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(CheckTimerPeriod, FollowsTheIntervalInMinutes)
{
    CheckTimer timer;
    timer.setIntervalMinutes(GetParam().minutes);
    EXPECT_EQ(timer.isActive(), GetParam().active);
    EXPECT_FALSE(timer.isSingleShot());
    if (GetParam().active) {
        EXPECT_EQ(timer.interval(), GetParam().periodMs);
    }
}

// 35791 × 60000 = 2,147,460,000 fits an int; 35792 × 60000 = 2,147,520,000 exceeds 2,147,483,647,
// so that period and larger ones are capped at int max.
INSTANTIATE_TEST_SUITE_P(Minutes, CheckTimerPeriod,
                         ::testing::Values(PeriodCase{15, true, 900000}, PeriodCase{5, true, 300000},
                                           PeriodCase{60, true, 3600000}, PeriodCase{0, false, 0},
                                           PeriodCase{-5, false, 0},
                                           // beyond 35,791 minutes the period no longer fits a timer
                                           PeriodCase{35791, true, 2147460000},
                                           PeriodCase{35792, true, std::numeric_limits<int>::max()},
                                           PeriodCase{std::numeric_limits<qint32>::max(), true,
                                                      std::numeric_limits<int>::max()}),
                         [](const auto &info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // -5 becomes "minus5"; each minutes value appears once to keep names
                             // unique.
                             return (info.param.minutes < 0 ? "minus" : "") + std::to_string(std::abs(info.param.minutes));
                         });

TEST(CheckTimer, ZeroStopsARunningTimer)
{
    CheckTimer timer;
    timer.setIntervalMinutes(5);
    timer.setIntervalMinutes(0);
    EXPECT_FALSE(timer.isActive());
}

TEST(CheckTimer, ATickAsksForACollectionUnlessOneIsRunning)
{
    RecordingReceiveHost host;
    pop client(host);
    CheckTimer timer;
    // The client's fReceiveInProgress is what a tick consults before asking for a collection.
    timer.watch(&client);
    QSignalSpy due(&timer, &CheckTimer::checkDue);
    QSignalSpy ticks(&timer, &QTimer::timeout);

    // A 1 ms period so ticks come quickly; the first checkDue is awaited while no run is in
    // progress.
    timer.start(1);
    ASSERT_TRUE(due.wait(60000));

    // Counted once the timer has handled them: ticks that come while a run is on.
    client.fReceiveInProgress = true;
    due.clear();
    ticks.clear();
    // Waits for three ticks instead of a fixed time, so the check does not depend on how fast the
    // timer fires.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, 60000));
    EXPECT_EQ(due.count(), 0);
}

} // namespace
