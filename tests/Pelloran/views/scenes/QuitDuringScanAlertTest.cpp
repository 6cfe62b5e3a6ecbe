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
    std::shared_ptr<void> watchScans(std::function<void()> changed) override
    {
        auto watch = std::make_shared<std::function<void()>>(std::move(changed));
        watcher = watch;
        return watch;
    }
    // The scan's progress moves, or the scan ends: each tells the watch kept.
    void becomes(std::optional<QuitDuringScanAlert::RunningScan> now)
    {
        scan = std::move(now);
        if (const auto watch = watcher.lock()) (*watch)();
    }
    std::weak_ptr<std::function<void()>> watcher;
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
        [&](const QuitDuringScanAlert::Texts&, QuitDuringScanAlert::Question&) {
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
        [&](const QuitDuringScanAlert::Texts&, QuitDuringScanAlert::Question&) {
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
        [&](const QuitDuringScanAlert::Texts&, QuitDuringScanAlert::Question&) {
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

// The scan ends while the question is open (its last read came, or its drive
// went): the question goes by itself, and the quit the person asked for goes
// on; a scan that only moves on keeps the question up, and a question that
// has been answered is no longer watched.
TEST(QuitDuringScanAlert, TheQuestionGoesWhenNoScanRunsAnyMore)
{
    auto store = std::make_shared<ScanningStore>();
    store->scan = QuitDuringScanAlert::RunningScan{"WDC WD40EFRX-68N32N0", 190, 1000};
    int closed = 0;
    int terminated = 0;
    std::vector<std::optional<QuitDuringScanAlert::RunningScan>> meanwhile;
    QuitDuringScanAlert alert(
        [&](const QuitDuringScanAlert::Texts&, QuitDuringScanAlert::Question& question) {
            question.close = [&closed] { ++closed; };
            for (const auto& now : meanwhile) store->becomes(now);
            // Closed, the alert returns with no button chosen.
            return QuitDuringScanAlert::Answer::closed;
        },
        [&] { ++terminated; });
    alert.setStore(store);

    meanwhile = {QuitDuringScanAlert::RunningScan{"WDC WD40EFRX-68N32N0", 640, 1000}};
    EXPECT_EQ(alert(), Reply::cancel) << "a scan still running keeps the question, and the scan";
    EXPECT_EQ(closed, 0);

    store->scan = QuitDuringScanAlert::RunningScan{"WDC WD40EFRX-68N32N0", 990, 1000};
    meanwhile = {QuitDuringScanAlert::RunningScan{"WDC WD40EFRX-68N32N0", 1000, 1000}, std::nullopt, std::nullopt};
    EXPECT_EQ(alert(), Reply::now) << "the scan ended: the quit goes on";
    EXPECT_EQ(closed, 1) << "the question was taken away once";
    EXPECT_FALSE(store->stopped) << "nothing is left to stop";
    EXPECT_TRUE(store->watcher.expired()) << "the answered question no longer watches the store";
    EXPECT_EQ(terminated, 0) << "the quit goes on by its reply, not a deferred one";
}
