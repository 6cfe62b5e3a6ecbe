#pragma once

#include "Pelloran/state/shell/AppDelegate.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

// The question before quitting while a surface scan holds a USB drive away
// from the system: keep scanning, or stop the scan (which gives the drive
// back) and quit. Main thread only.
class QuitDuringScanAlert {
public:
    struct RunningScan {
        std::string driveName;
        std::uint64_t readsDone = 0;
        std::uint64_t readsPlanned = 0;
    };

    // What the question asks of the drive store.
    class Store {
    public:
        virtual ~Store() = default;
        virtual std::optional<RunningScan> runningUSBScan() const = 0;
        // Stops every scan and calls `done` once they stopped or the time ran out.
        virtual void stopScans(double withinSeconds, std::function<void()> done) = 0;
        // Calls `changed` whenever the running scan may have changed (one
        // ended, or its drive went), as long as the returned watch is kept.
        virtual std::shared_ptr<void> watchScans(std::function<void()> changed) = 0;
    };

    struct Texts {
        QString message;
        QString information;
        QString keep;
        QString stop;
    };

    enum class Answer { keepScanning, stopAndQuit, closed };

    // The question while it is on screen: whoever shows it sets `close`,
    // which takes it away unanswered.
    struct Question {
        std::function<void()> close;
    };
    using Ask = std::function<Answer(const Texts&, Question&)>;

    // `ask` shows the question and returns the answer (a modal alert in the
    // application); `terminate` lets a deferred quit go on. When no scan runs
    // any more while the question is open (the scan ended, its drive went),
    // the question goes and the quit goes on.
    QuitDuringScanAlert(Ask ask, std::function<void()> terminate);

    // Set right after the store has started; the question never keeps it alive.
    void setStore(std::weak_ptr<Store> store) { store_ = std::move(store); }

    // The answer to a request to quit.
    AppDelegate::TerminateReply operator()();
    // The answer to a request to quit that no one can be asked about (the
    // session ends, a terminal's signal): a running scan is stopped as
    // "Stop and quit" stops it, and the quit goes on once it stopped.
    AppDelegate::TerminateReply withoutAsking();

    // Reads done of reads planned, in whole percent truncated toward zero; 0 with nothing planned.
    static std::int64_t progressPercent(std::uint64_t readsDone, std::uint64_t readsPlanned);
    static Texts texts(const RunningScan& scan);

    // The alert the application shows.
    static Answer askWithAlert(const Texts& texts, Question& question);

    static constexpr double stopLimitSeconds = 15;

private:
    AppDelegate::TerminateReply stopAndQuit(Store& store);

    Ask ask_;
    std::function<void()> terminate_;
    std::weak_ptr<Store> store_;
    std::shared_ptr<bool> replied_ = std::make_shared<bool>(true); // false while a scan stops for a quit
    bool asking_ = false;                                           // the question is open
};

} // namespace Pelloran
