/*
 * Builds a small floating permission card, puts it at the top right of the screen, and supplies
 * the wording and settings link of the related notice. show() stores the two answers, makes or
 * reuses a top-level panel, has fillPanel() put a new card in it, and then places it. place(),
 * schemeChanged() and hide() act only on a visible panel. Whether the panel is translucent is
 * settled when it is made, and its window attribute is read back later to choose the margin and
 * the shadow. The leaving_ flag tells a card that is fading out from one that is staying.
 */
#include "Pelloran/views/scenes/NotificationPrimer.h"

#include "Pelloran/views/window/PanelMotion.h"
#include "Pelloran/views/window/RoundedWindowShape.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/CommonWording.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {


class PrimerLogo : public QWidget {
public:
    explicit PrimerLogo(QWidget* parent) : QWidget(parent) { setFixedSize(34, 25); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 2, 34, 23);
        QPainterPath path = FalconLogo::fittedPath(box);
        // With the odd-even rule, areas enclosed twice by the path stay clear instead of being
        // filled.
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, Brand::gradient(box.topLeft(), box.bottomRight()));
    }
};

// The card's surface: a rounded panel with its edge and, where the desktop
// draws translucency, its own shadow in the room around it and a slightly
// see-through fill; plain, it is opaque and fills its window.
class PrimerCard : public QWidget {
public:
    PrimerCard(ColorScheme scheme, bool shadowed, QWidget* parent) : QWidget(parent), scheme_(scheme), shadowed_(shadowed) {}

    // The room exists only for the shadow, so the painting here and the layout in makeCard() both
    // take it from this one value.
    int margin() const { return shadowed_ ? NotificationPrimer::margin : 0; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette palette(scheme_);
        const double radius = NotificationPrimer::cornerRadius;
        const QRectF card = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
        if (shadowed_) {
            // A soft shadow 10 pt below, in a few widening layers.
            const double shadow = scheme_ == ColorScheme::dark ? 0.45 : 0.16;
            // The layers overlap, so the darkness adds up near the card and thins outwards. In the
            // dark scheme the first has an opacity of 0.45 / 8, about 0.056, with no spread; the
            // last, spread 14 pt, has an eighth of that.
            for (int step = 0; step < 8; ++step) {
                const double spread = step * 2.0;
                painter.fillPath(continuousRoundedRect(card.translated(0, 10).adjusted(-spread, -spread, spread, spread),
                                                       radius + spread),
                                 QColor::fromRgbF(0, 0, 0, static_cast<float>(shadow / 8 * (1 - step / 8.0))));
            }
        }
        const QPainterPath shape = continuousRoundedRect(card, radius);
        painter.fillPath(shape, shadowed_ ? withOpacity(palette.raised, 0.82) : palette.raised);
        painter.setPen(QPen(palette.edgeHi, 1));
        // The path is inset by half the pen's width, so the 1 pt line lies wholly inside the card.
        // In the plain card, whose shape reaches the widget's edge, half of it would otherwise be
        // cut off.
        painter.drawPath(insetContinuousRoundedRect(card, radius, 0.5));
    }

private:
    ColorScheme scheme_;
    bool shadowed_;
};

} // namespace

NotificationPrimer::NotificationPrimer(Environment environment) : environment_(std::move(environment)) {}

// The panel has no parent, so it is deleted here, and the card whose buttons call back into this
// object goes with it. If the panel is gone already, the QPointer is null and the delete does
// nothing.
NotificationPrimer::~NotificationPrimer() { delete panel_.data(); }

// The flag separates a system that was never asked from one that holds notifications back. Title,
// body and button each choose by it, so one notice must pass the same value to all three.
std::string NotificationPrimer::noticeTitle(bool notAsked)
{
    return notAsked ? text("Pelloran can't notify you yet") : text("Notifications are off for Pelloran");
}

std::string NotificationPrimer::noticeBody(bool notAsked)
{
    const std::string scope = CommonWording::notificationScope();
    return notAsked ? formatted("macOS hasn't been asked. Allow notifications to hear when %@.", {scope})
                    : formatted(
                          // clang-format off
                          "macOS is holding them back, so you won't hear when %@. Turn on Allow notifications for Pelloran in System Settings.",
                          // clang-format on
                          {scope});
}

std::string NotificationPrimer::noticeButton(bool notAsked)
{
    return notAsked ? text("Allow notifications") : text("Open Notification Settings");
}

std::string NotificationPrimer::settingsURL(const std::string& bundleIdentifier)
{
    // An empty identifier falls back to the fixed one, so the link always names an application.
    return "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=" +
           (bundleIdentifier.empty() ? std::string("com.tamsel.pelloran") : bundleIdentifier);
}

QRect NotificationPrimer::placement(const QRect& visible, const QSize& panelSize,
                                    const std::optional<QRect>& arrivalPanel, int cardMargin)
{
    // Adding the card's margin lets the panel's clear room reach past the frame while the card
    // itself keeps its distance. For a frame 1920 wide at 0,0 and a 380 pt panel with margin 20,
    // the right edge is 1926 and the card ends at 1906, 14 short of the frame. The top is -14,
    // which puts the card at 6.
    const int right = visible.x() + visible.width() + cardMargin - 14;
    int top = visible.y() - cardMargin + 6;
    // The larger value wins, so a plug-in card that ends high up never pulls this one above its
    // usual place. One ending at 200 gives a panel top of 184, and the card starts at 204.
    if (arrivalPanel) top = std::max(top, arrivalPanel->y() + arrivalPanel->height() - cardMargin + 4);
    return QRect(right - panelSize.width(), top, panelSize.width(), panelSize.height());
}

QWidget* NotificationPrimer::makeCard(std::function<void()> allow, std::function<void()> notNow, ColorScheme scheme,
                                      QWidget* parent, bool shadowed)
{
    const Palette palette(scheme);
    auto* card = new PrimerCard(scheme, shadowed, parent);
    const int room = card->margin();
    // 380 pt with a shadow, 340 without. Fixing the width lets panelSize() recognise it and work
    // out the height from it.
    card->setFixedWidth(cardWidth + 2 * room);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(room + 16, room + 16, room + 16, room + 16);
    column->setSpacing(0);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new PrimerLogo(card), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout();
    words->setSpacing(3);
    words->addWidget(new TextBlock(QString::fromStdString(text("Let Pelloran notify you?")),
                                   Fonts::system(13.5, FontWeight::semibold), palette.ink, 0, card));
    words->addWidget(new TextBlock(QString::fromStdString(formatted("When %@. macOS asks next: choose Allow.",
                                                                    {CommonWording::notificationScope()})),
                                   Fonts::system(12, FontWeight::regular), palette.ink2, 0, card));
    // The words take all the width the logo leaves: 340 less 32 of padding, 34 of logo and 12 of
    // spacing is 262 pt.
    row->addLayout(words, 1);
    column->addLayout(row);
    column->addSpacing(14);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    buttons->addStretch(1);
    auto* notNowButton =
        new StyledButton(QString::fromStdString(text("Not now")), ButtonStyle::ghost, false, scheme, card);
    auto* allowButton = new StyledButton(QString::fromStdString(text("Allow notifications")), ButtonStyle::primary,
                                         false, scheme, card);
    // The card is the connection's context, so the connection ends with it. The check matters
    // because calling an empty std::function throws.
    QObject::connect(notNowButton, &QAbstractButton::clicked, card, [notNow] {
        if (notNow) notNow();
    });
    QObject::connect(allowButton, &QAbstractButton::clicked, card, [allow] {
        if (allow) allow();
    });
    buttons->addWidget(notNowButton);
    buttons->addWidget(allowButton);
    column->addLayout(buttons);
    card->adjustSize();
    return card;
}

QSize NotificationPrimer::panelSize(QWidget& card)
{
    // Equal minimum and maximum mean a fixed width, as makeCard() sets it; any other widget gets
    // the width of the shadowed card.
    const int width = card.minimumWidth() == card.maximumWidth() ? card.minimumWidth() : cardWidth + 2 * margin;
    QLayout* layout = card.layout();
    if (layout) layout->activate();
    const int height = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                             : card.sizeHint().height();
    return QSize(width, height);
}

bool NotificationPrimer::isVisible() const { return panel_ && panel_->isVisible(); }

bool NotificationPrimer::show(std::function<void()> allow, std::function<void()> notNow)
{
    // A card still on screen keeps the answers it was shown with; the new ones are not taken over.
    if (isVisible()) return true;
    const auto visible = environment_.visibleArea ? environment_.visibleArea() : std::nullopt;
    // Leaves before any member changes, so a failed call keeps the earlier panel and answers as
    // they were.
    if (!visible) return false;

    // Each answer hides the card first, then acts; the fade is not awaited.
    allow_ = [this, allow] {
        hide();
        if (allow) allow();
    };
    notNow_ = [this, notNow] {
        hide();
        if (notNow) notNow();
    };
    // A desktop that draws no translucency gets the plain card; the panel is
    // made anew when the desktop changed since it was made.
    const bool translucent = !environment_.translucency || environment_.translucency();
    // Deleting the panel clears the QPointer, which sends the next check into making a new one.
    if (panel_ && panel_->testAttribute(Qt::WA_TranslucentBackground) != translucent) delete panel_.data();
    if (!panel_) {
        // The flags keep the card above other windows without taking the keyboard focus from the
        // one in use.
        panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::WindowDoesNotAcceptFocus);
        if (translucent) panel_->setAttribute(Qt::WA_TranslucentBackground);
        else new RoundedWindowShape(*panel_, cornerRadius);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        // The card never keeps the application from quitting with its last window.
        panel_->setAttribute(Qt::WA_QuitOnClose, false);
        panel_->setObjectName(QStringLiteral("notification-primer"));
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::dark;
    // Must come after the two answers are stored, since the card copies them, and before
    // placement(), which needs the size.
    const QSize size = fillPanel(scheme, translucent)->size();

    const auto arrival = environment_.arrivalPanel ? environment_.arrivalPanel() : std::nullopt;
    const QRect target = placement(*visible, size, arrival, translucent ? margin : 0);
    leaving_ = false;
    if (reducesMotion()) {
        panel_->setGeometry(target);
        panel_->setWindowOpacity(1);
        panel_->show();
        return true;
    }
    PanelMotion::slideIn(*panel_, target);
    return true;
}

void NotificationPrimer::place()
{
    // A card that is fading out still counts as visible, so leaving_ is what stops it from being
    // moved back into place.
    if (!isVisible() || leaving_) return;
    const auto visible = environment_.visibleArea ? environment_.visibleArea() : std::nullopt;
    if (!visible) return;
    const auto arrival = environment_.arrivalPanel ? environment_.arrivalPanel() : std::nullopt;
    const bool shadowed = panel_->testAttribute(Qt::WA_TranslucentBackground);
    const QRect target = placement(*visible, panel_->size(), arrival, shadowed ? margin : 0);
    // A slide in still under way ends at the new place.
    if (PanelMotion::retarget(*panel_, target)) return;
    if (panel_->geometry() == target) return;
    if (reducesMotion()) {
        panel_->setGeometry(target);
        return;
    }
    // Passes the opacity the panel has now, so only its position is meant to change.
    PanelMotion::animate(*panel_, target, panel_->windowOpacity(), 300, true);
}

QWidget* NotificationPrimer::fillPanel(ColorScheme scheme, bool shadowed)
{
    // The card inside is built anew at every showing.
    auto* layout = panel_->layout();
    // takeAt() hands the item over without deleting it, and a layout item does not own its widget,
    // so both are deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* card = makeCard(allow_, notNow_, scheme, panel_, shadowed);
    layout->addWidget(card);
    // The card's width is fixed; its height is what its wrapped text needs at that width.
    const QSize size = panelSize(*card);
    panel_->setFixedSize(size);
    card->resize(size);
    return card;
}

void NotificationPrimer::schemeChanged()
{
    if (!isVisible()) return;
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::dark;
    // Read from the existing panel rather than asked of the desktop again, because the window
    // itself is kept and the new card has to match it.
    const bool shadowed = panel_->testAttribute(Qt::WA_TranslucentBackground);
    // The top right corner stays where it is; the height follows the new card.
    const QRect before = panel_->geometry();
    const QSize size = fillPanel(scheme, shadowed)->size();
    // The width depends only on the shadow, which has not changed, so holding the top left corner
    // holds the right edge too.
    panel_->setGeometry(QRect(before.topLeft(), size));
    // A child added to a parent already on screen starts hidden. The card is the layout's only
    // item, as fillPanel() empties it first.
    panel_->layout()->itemAt(0)->widget()->show();
}

void NotificationPrimer::hide()
{
    if (!isVisible()) return;
    leaving_ = true;
    if (reducesMotion()) {
        panel_->hide();
        return;
    }
    QPointer<QWidget> panel = panel_;
    // The panel is hidden only when the animation ends, so isVisible() stays true until then. With
    // the panel as context, the connection goes if the panel is deleted midway.
    QObject::connect(PanelMotion::slideOut(*panel_), &QAbstractAnimation::finished, panel_, [panel] {
        if (panel) panel->hide();
    });
}

} // namespace Pelloran
