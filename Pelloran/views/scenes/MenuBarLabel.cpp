/*
 * Keeps the tray icon in step with the window model: a logo, optionally the internal drive's
 * score, and a triangle when the worst drive needs attention. Model changes and the score
 * preference both lead to modelChanged(), which redraws only if something shown differs and then
 * reacts to new drive requests and arrivals. The outside world is reached through the callbacks in
 * Actions, each of which may be empty. iconLayout() measures and icon() draws with the same
 * constants, so the two must change together.
 */
#include "Pelloran/views/scenes/MenuBarLabel.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/state/shell/Prefs.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>
#include <QtWidgets/QSystemTrayIcon>

#include <cmath>

namespace Pelloran {

namespace {

constexpr double iconHeight = 16;
constexpr double logoWidth = 22;
constexpr double textGap = 6;
constexpr double triangleGap = 4;
constexpr double triangleWidth = 8;

QFont scoreFont() { return Fonts::system(13, FontWeight::medium); }

// The score in the locale's digits, as every figure of the application.
QString scoreText(std::int64_t score) { return QString::fromStdString(DriveKit::LocalFormat::count(score)); }

} // namespace

// Text 15.2 wide is rounded up to 16, so an icon with a score is 22 + 6 + 16 = 44 wide, and 56
// with the triangle's 4 + 8. Rounding up keeps the last digit from being cut off.
MenuBarLabel::IconLayout MenuBarLabel::iconLayout(std::optional<std::int64_t> score, bool attention)
{
    IconLayout layout;
    layout.hasTriangle = attention;
    if (score) {
        layout.hasText = true;
        layout.textWidth = std::ceil(Fonts::tabularWidth(scoreFont(), scoreText(*score)));
        layout.width = logoWidth + textGap + layout.textWidth;
    }
    if (attention) layout.width += triangleGap + triangleWidth;
    return layout;
}

QImage MenuBarLabel::icon(std::optional<std::int64_t> score, bool attention, const QColor& color,
                          double devicePixelRatio)
{
    const IconLayout layout = iconLayout(score, attention);
    // The bitmap is sized in device pixels, rounded up: 44 by 16 at a ratio of 2 gives 88 by 32.
    // Setting the ratio on the image lets the drawing below stay in logical units.
    QImage image(QSize(static_cast<int>(std::ceil(layout.width * devicePixelRatio)),
                       static_cast<int>(std::ceil(iconHeight * devicePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage has undefined pixels, so it has to be cleared before anything is drawn.
    image.fill(Qt::transparent);
    ShownDrawing::Canvas painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The logo covers x 0 to 22 and y 0.5 to 15.5 (y downwards here).
    QPainterPath logo = FalconLogo::fittedPath(QRectF(0, 0.5, logoWidth, 15));
    // Areas enclosed by an even number of outlines stay unpainted, so inner outlines show as
    // holes.
    logo.setFillRule(Qt::OddEvenFill);
    painter.fillPath(logo, color);
    // x walks along the same widths that iconLayout() added up. With text 16 wide it goes 22, 28,
    // 44, then 48 for the triangle, which ends at 56, the full width.
    double x = logoWidth;
    if (layout.hasText) {
        x += textGap;
        const QFont font = scoreFont();
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetricsF metrics(font);
        // Centres the line of text in the icon's height; adding the ascent gives the baseline. A
        // font taller than 16 makes `top` negative, which still centres it.
        const double top = (iconHeight - metrics.height()) / 2;
        Fonts::drawTabular(painter, QPointF(x, top + metrics.ascent()), scoreText(*score));
        x += layout.textWidth;
    }
    if (layout.hasTriangle) {
        x += triangleGap;
        // Apex up, 8 wide and 7 high, between y 4.5 and 11.5 counted from the bottom.
        QPainterPath triangle;
        triangle.moveTo(x + 4, iconHeight - 11.5);
        triangle.lineTo(x + 8, iconHeight - 4.5);
        triangle.lineTo(x, iconHeight - 4.5);
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
    }
    return image;
}

// A limited tier does not raise the triangle, and neither does having no drive at all.
bool MenuBarLabel::attention(const std::optional<DriveSummary>& worst)
{
    if (!worst) return false;
    switch (worst->tier) {
    case Tier::watch:
    case Tier::warning:
    case Tier::failing:
    case Tier::failed: return true;
    case Tier::healthy:
    case Tier::limited: return false;
    }
    return false;
}

// The current request count and arrival are taken as already seen, so the first modelChanged()
// sets the icon without opening the window or showing a card for something that happened earlier.
// The model and the preferences are held by reference and must outlive this object.
MenuBarLabel::MenuBarLabel(WindowModel& model, Prefs& prefs, Actions actions, QObject* parent)
    : QObject(parent), model_(model), prefs_(prefs), actions_(std::move(actions)),
      driveRequests_(model.requests().drive), arrival_(model.arrival())
{
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) activated();
    });
    connect(&model_, &WindowModel::changed, this, [this] { modelChanged(); });
    prefsObserver_ = prefs_.observe([this](Prefs::Setting setting) {
        if (setting == Prefs::Setting::menuBarShowsScore) modelChanged();
    });
    modelChanged();
    driveRequests_ = model_.requests().drive;
    arrival_ = model_.arrival();
}

// Qt drops the signal connections by itself, but the preference observer captures `this` and has
// to be removed by hand.
MenuBarLabel::~MenuBarLabel() { prefs_.removeObserver(prefsObserver_); }

void MenuBarLabel::activated()
{
    if (actions_.togglePanel) {
        // A tray on the StatusNotifier protocol does not tell where the icon is: its rectangle is empty then.
        const QRect geometry = tray_->geometry();
        actions_.togglePanel(geometry.isEmpty() ? std::nullopt : std::optional<QRect>(geometry));
        return;
    }
    if (actions_.openMainWindow) actions_.openMainWindow();
}

bool MenuBarLabel::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// The constructor has already set the icon, so it can be shown straight away. On false nothing was
// shown, and the caller has to do without a tray.
bool MenuBarLabel::showInTray()
{
    if (!trayAvailable()) return false;
    tray_->show();
    return true;
}

std::optional<std::int64_t> MenuBarLabel::internalScore() const
{
    const auto internal = model_.internalDrive();
    return internal ? internal->score : std::nullopt;
}

// The preference hides just the number in the icon; the triangle and the accessible name do not
// depend on it.
std::optional<std::int64_t> MenuBarLabel::shownScore() const
{
    return prefs_.menuBarShowsScore() ? internalScore() : std::nullopt;
}

bool MenuBarLabel::needsAttention() const { return attention(model_.worstDrive()); }

// Uses internalScore() rather than shownScore(), so the tooltip still tells the score when the
// icon leaves it out.
QString MenuBarLabel::accessibleName() const
{
    return QString::fromStdString(CommonWording::menuBarAccessibilityName(internalScore(), needsAttention()));
}

void MenuBarLabel::modelChanged()
{
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    // The colour is part of the comparison, so a changed palette causes a redraw on the next call
    // even when score and attention are the same.
    Shown shown{shownScore(), needsAttention(), color.rgba(), accessibleName()};
    if (shown != shown_) {
        tray_->setIcon(QIcon(QPixmap::fromImage(icon(shown.score, shown.attention, color))));
        tray_->setToolTip(shown.name);
        shown_ = std::move(shown);
    }

    const std::int64_t requests = model_.requests().drive;
    if (requests != driveRequests_) {
        // Stored before the callback runs, so a model change signalled while the window opens does
        // not count the same request again. A counter that jumped by two still opens the window
        // once.
        driveRequests_ = requests;
        if (actions_.openMainWindow) actions_.openMainWindow();
    }
    const auto arrival = model_.arrival();
    if (arrival != arrival_) {
        arrival_ = arrival;
        arrivalChanged();
    }
}

// Shows the card only if there is an arrival, the preference allows it and the drive is in the
// model's list; in the other cases it hides any card, including when the arrival has been cleared.
void MenuBarLabel::arrivalChanged()
{
    const auto hide = [this] {
        if (actions_.hideArrival) actions_.hideArrival();
    };
    if (!arrival_ || !prefs_.showPlugCard()) return hide();
    if (const auto drive = DriveSummary::withID(model_.drives(), arrival_->driveID, arrival_->listKey())) {
        if (actions_.showArrival) actions_.showArrival(*drive);
        return;
    }
    hide();
}

} // namespace Pelloran
