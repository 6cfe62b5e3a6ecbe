#pragma once

#include "Pelloran/rules/handover/ArrivalProgress.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/store/DriveStore.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

class QVBoxLayout;

namespace Pelloran {

// The plug-in card: the drive that was just connected, the steps of its
// quick check or of its USB health check through the hand-over, a problem
// callout when the check stopped, a hint while the hand-over waits for the
// user, and its buttons (Cancel or Dismiss with a countdown; Open, Check
// health or Try again). It follows the drive through the store: the live
// summary (the arrival's own once the drive is gone), its USB read state and
// cancelled step. A flow that ended well closes the card by a five-second
// countdown that holds while the pointer rests on the card.
//
// The widget is the card and the transparent room around it for its shadow
// (`margin()` on every side); its width is fixed, its height follows its
// content. Where the desktop draws no transparent pixels the card is drawn
// plain: no shadow, no room around it, an opaque fill.
class ArrivalCard : public QWidget {
public:
    static constexpr int cardWidth = 360;
    static constexpr int shadowMargin = 20;
    static constexpr double cornerRadius = 16;

    // How the action row lays out the signal meter and the buttons: the
    // first that fits the card's width.
    enum class ActionArrangement { oneLine, oneLineWithoutLabel, twoLines };
    // The room between the meter and the buttons on one line.
    static constexpr int actionLineSpacing = 8;
    static ActionArrangement actionArrangement(int available, int buttonsWidth, int labelledMeterWidth,
                                               int bareMeterWidth, bool showsLabel);

    struct Actions {
        std::function<void()> dismiss;
        std::function<void(const DriveSummary&)> open;
        std::function<void(QSize)> resized;
        // The card has come to the note that its drive did not come back
        // after the check: something to read, however long the card has
        // been up.
        std::function<void()> noteShown;
        // Where the pointer is on the screen; none: the system's pointer.
        std::function<QPoint()> pointer{};
    };

    ArrivalCard(const DriveSummary& initial, bool autoRead, DriveStore& store, Actions actions, ColorScheme scheme,
                QWidget* parent = nullptr);
    ~ArrivalCard() override;

    // With a shadow in its own transparent room (the default), or plain.
    void setShadowed(bool shadowed);
    bool isShadowed() const { return shadowed_; }
    int margin() const { return shadowed_ ? shadowMargin : 0; }

    ArrivalProgress progress() const;
    DriveSummary liveDrive() const;
    int countdown() const { return countdown_; }
    bool usbFlow() const { return usbFlow_; }
    bool isHovering() const { return hovering_; }

    // The buttons' actions, as a click runs them.
    void checkHealth();
    void cancel();

    // For tests and render runs: the quick steps and the countdown move only
    // when told (no timers), and the pointer rests on the card or not.
    void setTimersRunning(bool running);
    void setQuickStep(int step);
    void tickCountdown();
    void setHovering(bool hovering);
    void setColorScheme(ColorScheme scheme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the pointer rests on the card, from where it is now: the card
    // can go (behind the hand-over guide), come back and move without the
    // pointer crossing its edge, and then no crossing tells it.
    void followPointer();
    void storeChanged();
    void rebuild();
    void restartQuickSteps();
    void completeChanged();

    DriveSummary initial_;
    DriveStore& store_;
    Actions actions_;
    ColorScheme scheme_;
    DriveStore::ObserverId observer_ = 0;
    int step_ = 0;
    int countdown_ = 5;
    bool hovering_ = false;
    bool drawnHoveredWhileHidden_ = false; // hidden while drawn as hovered
    bool usbFlow_;
    bool usbFinished_ = false;
    bool timersRunning_ = true;
    bool shadowed_ = true;
    std::optional<USBReadState> lastState_;
    bool lastComplete_ = false;
    bool showsNote_ = false;
    QTimer quickTimer_;
    QTimer countdownTimer_;
    QVBoxLayout* column_ = nullptr;
    QSize lastSize_;
    QPointer<QWidget> watchedWindow_; // the window whose moves the card follows
};

} // namespace Pelloran
