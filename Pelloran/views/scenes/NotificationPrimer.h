#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/state/shell/Notifier.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// The card that asks, in the application's own words, before the system's
// permission prompt: a small floating panel at the top right of the screen
// with "Not now" and "Allow notifications". Also the texts and the settings
// link of the notice the Settings page shows when notifications cannot be
// delivered. Main thread only.
class NotificationPrimer : public Notifier::Primer {
public:
    static constexpr int cardWidth = 340;
    static constexpr int margin = 20; // transparent room around the card for its shadow
    static constexpr double cornerRadius = 16;

    struct Environment {
        // The main screen's visible frame; none without a screen.
        std::function<std::optional<QRect>()> visibleArea;
        // The plug-in card's panel frame while it is visible.
        std::function<std::optional<QRect>()> arrivalPanel;
        std::function<ColorScheme()> scheme;
        // Whether the desktop draws translucent windows (a compositor runs);
        // none: it does. Without, the card is shown plain: no shadow, no
        // transparent room around it, in a window shaped to the card.
        std::function<bool()> translucency;
    };

    explicit NotificationPrimer(Environment environment);
    ~NotificationPrimer() override;

    // Shows the card unless it is up already. Without a screen nothing is
    // shown and false is returned, so the caller does not wait on it.
    bool show(std::function<void()> allow, std::function<void()> notNow) override;
    // Fades the panel out when it is visible.
    void hide();
    // The plug-in card came, changed its size or went: a card on screen
    // moves to its place for the card as it stands now, so neither covers
    // the other whichever came first.
    void place();
    // The application's colours changed: a card on screen is drawn again in
    // the scheme the environment gives now, so it matches the window.
    void schemeChanged();

    QWidget* panel() const { return panel_; }
    bool isVisible() const;

    // Where the panel goes (y downwards): its card 14 pt from the visible
    // frame's right edge and 6 pt below its top, or 4 pt below a visible
    // plug-in card when that reaches lower; `cardMargin` is the room around
    // the card inside the panel (none for the plain card).
    static QRect placement(const QRect& visible, const QSize& panelSize, const std::optional<QRect>& arrivalPanel,
                           int cardMargin = margin);

    static std::string noticeTitle(bool notAsked);
    static std::string noticeBody(bool notAsked);
    static std::string noticeButton(bool notAsked);
    // The application's page in the system's notification settings.
    static std::string settingsURL(const std::string& bundleIdentifier);

    // The panel's size for a card: the card's fixed width (the card and the
    // room for its shadow, when it has one) by the height its layout needs
    // at that width, so its wrapped lines are never cut.
    static QSize panelSize(QWidget& card);

    // The card alone, as the panel holds it (render runs draw it too);
    // unshadowed, it has no room around it and is opaque to its edge.
    static QWidget* makeCard(std::function<void()> allow, std::function<void()> notNow, ColorScheme scheme,
                             QWidget* parent = nullptr, bool shadowed = true);

private:
    // Puts a new card for the answers into the panel, sized to it.
    QWidget* fillPanel(ColorScheme scheme, bool shadowed);

    Environment environment_;
    QPointer<QWidget> panel_;
    std::function<void()> allow_;
    std::function<void()> notNow_;
    bool leaving_ = false; // fading out after an answer
};

} // namespace Pelloran
