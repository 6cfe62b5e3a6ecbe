#pragma once

#include "Pelloran/views/arrival/ArrivalCard.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/PanelMotion.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Pelloran {

// Puts the plug-in card on screen: one frameless floating panel at the top
// right of the main screen's visible area, above ordinary windows (the main
// window) but never above a panel the user has open (the tray panel, the
// notification question), that never takes focus. It slides the card in, fits the panel to the card as it grows
// and shrinks (the top right corner stays put), fades it out, hides it by
// itself three minutes after the last show, and while the hand-over guide is
// up keeps the card invisible and lets clicks through it. Main thread only.
class ArrivalPresenter {
public:
    static constexpr int slide = PanelMotion::slide;
    static constexpr int autoHideMilliseconds = 180'000;

    struct Environment {
        // The main screen's visible frame; none without a screen.
        std::function<std::optional<QRect>()> visibleArea;
        std::function<ColorScheme()> scheme;
        // Whether the desktop draws translucent windows (a compositor runs);
        // none: it does. Without, the card is shown plain: no shadow, no
        // transparent room around it, a window shaped to the card.
        std::function<bool()> translucency;
        // Where the pointer is on the screen; none: the system's pointer.
        std::function<QPoint()> pointer{};
        // Told whenever the card's place changes: it came, grew or shrank,
        // stepped aside or back, or went (the notification question moves below it).
        std::function<void()> moved{};
    };

    explicit ArrivalPresenter(Environment environment);
    ~ArrivalPresenter();
    ArrivalPresenter(const ArrivalPresenter&) = delete;
    ArrivalPresenter& operator=(const ArrivalPresenter&) = delete;

    // Shows the card for the drive; `open` brings up the main window.
    void show(const DriveSummary& drive, const StoreArrival& arrival, DriveStore& store, std::function<void()> open);
    // Hides the card; with a store, also ends its arrival.
    void hide(DriveStore* store);
    // Fits the panel to the card's new size.
    void resize(QSize size);
    // While the guide is up: invisible and click-through; false brings the card back.
    void stepAside(bool on);

    // Deletes the panel and its card now (before the store they follow goes).
    void release();

    bool isVisible() const;
    bool isSteppedAside() const { return steppedAside_; }
    QWidget* panel() const { return panel_; }
    ArrivalCard* card() const { return card_; }
    // The panel's frame while it is visible: where its card stands, or is
    // heading to while it slides in or changes its size.
    std::optional<QRect> panelFrame() const;
    // When the automatic hide is due, in QDeadlineTimer's monotonic
    // milliseconds; none while none is pending.
    std::optional<qint64> autoHideDue() const;
    // Where a card of that size goes: its top right corner 14 pt in from the
    // visible frame's right edge and 6 pt below its top (the card's own
    // edges, `margin` inside the panel's). Every showing, step back and
    // change of size puts the card there, above the application's other
    // windows, whatever motion was under way.
    static QRect placement(const QRect& visible, QSize size, int margin = ArrivalCard::shadowMargin);

private:
    void fadeOut(int milliseconds, bool moveAway);
    // Starts the automatic hide's count again from now.
    void startAutoHide();
    void makePanel(bool translucent);
    void tellMoved() const;

    Environment environment_;
    QPointer<QWidget> panel_;
    std::unique_ptr<QObject> staysAbove_;
    QPointer<ArrivalCard> card_;
    QTimer hideTimer_;
    QDeadlineTimer hideDue_;
    QRect visible_;
    QRect frame_; // the card's place
    bool steppedAside_ = false;
    // A card is up: shown, or held hidden while the guide is up.
    bool presented_ = false;
    // Raised by every show, hide and step aside: a fade that completes after
    // a newer change leaves the panel as that change left it.
    std::uint64_t generation_ = 0;
};

} // namespace Pelloran
