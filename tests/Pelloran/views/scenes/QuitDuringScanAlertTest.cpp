#include "Pelloran/views/scenes/QuitDuringScanAlert.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using Reply = AppDelegate::TerminateReply;

namespace {

struct ScanningStore : QuitDuringScanAlert::Store {
    std::optional<QuitDuringScanAlert::RunningScan> scan;
    std::function<void()> stopped;
    double limit = 0;
    std::optional<QuitDuringScanAlert::RunningScan> runningUSBScan() const override { return scan; }
    void stopScans(double withinSeconds, std::function<void()> done) override
    {
        limit = withinSeconds;
        stopped = std::move(done);
    }
};

} // namespace

TEST(QuitDuringScanAlert, ProgressIsTruncatedWholePercent)
{
    struct Case {
        std::uint64_t done;
        std::uint64_t planned;
        std::int64_t percent;
    };
    for (const Case& c : std::vector<Case>{{640, 1000, 64}, {0, 0, 0}, {999, 1000, 99}, {1, 3, 33}, {5, 5, 100}, {29, 100, 29}, {57, 100, 57}, {7, 5, 100}}) {
        EXPECT_EQ(QuitDuringScanAlert::progressPercent(c.done, c.planned), c.percent) << c.done << "/" << c.planned;
    }
    const auto texts = QuitDuringScanAlert::texts({"<i>Backup</i>", 640, 1000});
    EXPECT_EQ(texts.message.toStdString(), "A scan of <i>Backup</i> is running (64%). Stop it and quit?");
}

TEST(QuitDuringScanAlert, AsksOnlyDuringAScanAndQuitsOnceTheScanStopped)
{
    QuitDuringScanAlert::Answer answer = QuitDuringScanAlert::Answer::keepScanning;
    int asked = 0;
    int terminated = 0;
    QuitDuringScanAlert alert(
        [&](const QuitDuringScanAlert::Texts&) {
            ++asked;
            return answer;
        },
        [&] { ++terminated; });
    EXPECT_EQ(alert(), Reply::now) << "no store";

    auto store = std::make_shared<ScanningStore>();
    alert.setStore(store);
    EXPECT_EQ(alert(), Reply::now) << "no scan";
    EXPECT_EQ(asked, 0);

    store->scan = QuitDuringScanAlert::RunningScan{"Backup", 640, 1000};
    EXPECT_EQ(alert(), Reply::cancel);
    answer = QuitDuringScanAlert::Answer::closed;
    EXPECT_EQ(alert(), Reply::cancel) << "a closed alert keeps scanning too";
    answer = QuitDuringScanAlert::Answer::stopAndQuit;
    EXPECT_EQ(alert(), Reply::later);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(store->limit, 15);
    EXPECT_EQ(terminated, 0);
    store->stopped();
    store->stopped();
    EXPECT_EQ(terminated, 1) << "the deferred quit is answered once";
}

// The session's end or a terminal's signal asks no one: a running scan is
// stopped as "Stop and quit" stops it, and the quit goes on once it stopped.
TEST(QuitDuringScanAlert, AQuitNoOneCanBeAskedAboutStopsTheScanFirst)
{
    int asked = 0;
    int terminated = 0;
    QuitDuringScanAlert alert(
        [&](const QuitDuringScanAlert::Texts&) {
            ++asked;
            return QuitDuringScanAlert::Answer::keepScanning;
        },
        [&] { ++terminated; });
    EXPECT_EQ(alert.withoutAsking(), Reply::now) << "no store";
    auto store = std::make_shared<ScanningStore>();
    alert.setStore(store);
    EXPECT_EQ(alert.withoutAsking(), Reply::now) << "no scan";
    EXPECT_FALSE(store->stopped);

    store->scan = QuitDuringScanAlert::RunningScan{"Backup", 640, 1000};
    EXPECT_EQ(alert.withoutAsking(), Reply::later);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(store->stopped);
    EXPECT_EQ(store->limit, 15);
    EXPECT_EQ(terminated, 0);
    store->stopped();
    EXPECT_EQ(terminated, 1);
}

// Closing the alert can close the application's last window, which asks to
// quit again while the first answer is still being given; and a quit asked
// for while the scan stops is one already on its way. Neither asks again:
// the first answer decides, and the scan is stopped once.
TEST(QuitDuringScanAlert, ARequestWhileTheQuestionIsOpenOrTheScanStopsIsNotAskedAgain)
{
    int asked = 0;
    int terminated = 0;
    std::vector<Reply> nested;
    QuitDuringScanAlert* self = nullptr;
    QuitDuringScanAlert alert(
        [&](const QuitDuringScanAlert::Texts&) {
            ++asked;
            nested.push_back((*self)()); // the last window closes with the alert
            return QuitDuringScanAlert::Answer::stopAndQuit;
        },
        [&] { ++terminated; });
    self = &alert;
    auto store = std::make_shared<ScanningStore>();
    store->scan = QuitDuringScanAlert::RunningScan{"Backup", 0, 1000};
    alert.setStore(store);

    EXPECT_EQ(alert(), Reply::later);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nested, (std::vector<Reply>{Reply::later})) << "left to the answer being given";
    ASSERT_TRUE(store->stopped) << "the answer stopped the scan";

    auto firstStop = store->stopped;
    store->stopped = nullptr;
    EXPECT_EQ(alert(), Reply::later) << "the quit is on its way";
    EXPECT_EQ(alert.withoutAsking(), Reply::later);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(store->stopped) << "the scan is not stopped a second time";
    firstStop();
    EXPECT_EQ(terminated, 1);
}
