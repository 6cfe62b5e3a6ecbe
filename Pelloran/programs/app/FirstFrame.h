#pragma once

#include <QtCore/QObject>

#include <functional>

class QWidget;

namespace Pelloran {

// Watches for the first frame of one window painted once `ready` holds, and
// then calls `painted`, once. The frame counts from the first paint of the
// window or of any widget in it (a window's widgets paint into it in one
// pass); `painted` runs after that pass has returned, so the frame is then
// drawn and handed to the screen. The application's start-up diagnostic
// "--quit-after-first-frame" uses it, and bench/startup times it.
class FirstFrame final : public QObject {
public:
    // The launch argument that makes the application print one line and
    // quit after the first frame of its main window that shows the drive
    // store's first read.
    static constexpr const char* quitArgument = "--quit-after-first-frame";

    // Watches every widget of the application from now on.
    FirstFrame(const QWidget& window, std::function<bool()> ready, std::function<void()> painted,
               QObject* parent = nullptr);
    ~FirstFrame() override;
    FirstFrame(const FirstFrame&) = delete;
    FirstFrame& operator=(const FirstFrame&) = delete;

    // Whether a frame was seen (`painted` may still be waiting to run).
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& window_;
    std::function<bool()> ready_;
    std::function<void()> painted_;
    bool seen_ = false;
};

} // namespace Pelloran
