#pragma once

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace Pelloran {

// Ends the application through its ordinary quit path when the session or a
// terminal asks it to (SIGTERM, SIGINT, SIGHUP), so what the quit path does —
// the drive store's last words, removing a benchmark's test file — is done
// instead of the process simply vanishing. The handler only writes a byte to
// a pipe; the quit runs on the main thread. A second signal, or one that
// comes once this object is gone, takes the signal's own course. A signal the
// process ignores (SIGHUP under nohup) stays ignored. One per process.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Empty when the signals are followed; else why not (the process keeps
    // the signals' default course).
    const std::string& problem() const { return problem_; }

private:
    void readSignal();

    std::function<void()> quit_;
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string problem_;
};

} // namespace Pelloran
