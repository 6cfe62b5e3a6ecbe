#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class QWidget;

namespace Pelloran {

// Whether the window that holds a view can be seen at all: not hidden, not
// minimised, not fully covered. Pages read it to pause work nobody sees.
// Without a root above it a view reads true.
bool windowOnScreen(const QWidget& view);

// Watches one window and publishes whether it can be seen, for every view in
// it. Starts as seen; reports only changes, on a later turn of the event
// loop, never from inside the window's own event handling. During a render
// run nothing is watched and the window stays seen.
class WindowOnScreenRoot : public QObject {
    Q_OBJECT

public:
    explicit WindowOnScreenRoot(QWidget& window);

    bool onScreen() const { return onScreen_; }
    // Looks at the window now and reports a change later.
    void check();
    // What the window shows right now.
    static bool visibleNow(const QWidget& window);

signals:
    void onScreenChanged(bool onScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store(bool onScreen);

    QPointer<QWidget> window_;
    bool onScreen_ = true;
    std::optional<bool> reported_;
    bool watching_ = false;
    bool handleWatched_ = false;
};

} // namespace Pelloran
