/*
 * Builds a small widget from one scan result: a line of text above a thin rounded bar. The
 * constructor reads the percentage and the tone once and hands them to both children, so the text,
 * the accessible name and the fill agree. Nothing updates them afterwards, so a newer result needs
 * a new widget. The static helpers hold the wording, the colours and the arithmetic, and the bar
 * calls fillWidth each time it paints.
 */
#include "Pelloran/views/menubar/MenuBarScanLine.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace {

constexpr double barWidth = 120;
// Also the least width of the fill in fillWidth, so a change here moves both.
constexpr double barHeight = 3;

} // namespace

class MenuBarScanLine::Bar : public QWidget {
public:
    Bar(std::int64_t percent, QColor track, QColor fill, QWidget* parent)
        : QWidget(parent), percent_(percent), track_(std::move(track)), fill_(std::move(fill))
    {
        setFixedSize(static_cast<int>(barWidth), static_cast<int>(barHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // It fills from the leading edge: from the right in a right-to-left layout.
        Mirror::mirrorShapes(painter, *this);
        // Measured from the frame, so the bar keeps its proportions in any width.
        const QRectF frame(rect());
        // Half the height rounds the ends fully; at its shortest the fill is 3 by 3 and shows as a
        // dot.
        const double radius = frame.height() / 2;
        QPainterPath track;
        track.addRoundedRect(frame, radius, radius);
        painter.fillPath(track, track_);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(frame.topLeft(), QSizeF(fillWidth(frame.width(), percent_), frame.height())), radius,
                            radius);
        painter.fillPath(fill, fill_);
    }

private:
    std::int64_t percent_;
    QColor track_;
    QColor fill_;
};

MenuBarScanLine::MenuBarScanLine(const DriveKit::SurfaceScan::Result& result, const Palette& palette, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanLine"));
    const std::int64_t shown = percent(result);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // The line's own size: the status line it stands in for is 11.5 points.
    text_ = new TextBlock(text(shown), Fonts::system(11.5, FontWeight::regular), palette.ink2, 0, this);
    text_->setMaximumLines(1);
    bar_ = new Bar(shown, palette.inkFaint, toneColor(tone(result)), this);
    column->addWidget(text_);
    column->addWidget(bar_);
    setAccessibleName(text(shown));
}

std::int64_t MenuBarScanLine::percent(const DriveKit::SurfaceScan::Result& result) { return DockProgress(result).percent; }

MenuBarScanLine::Tone MenuBarScanLine::tone(const DriveKit::SurfaceScan::Result& result) { return DockProgress(result).tone; }

QColor MenuBarScanLine::toneColor(Tone tone)
{
    switch (tone) {
    case Tone::clean: return QColor(149, 105, 254);
    case Tone::slow: return QColor(254, 132, 61);
    case Tone::unreadable: return QColor(255, 84, 104);
    }
    // Reached only by a value outside the three cases. The switch has no default, so a compiler
    // can warn when a new tone is left out.
    return QColor(149, 105, 254);
}

QString MenuBarScanLine::text(std::int64_t percent)
{
    // Clamped here as well as in fillWidth, because both can be called with any number: 130 reads
    // as 100.
    return QString::fromStdString(formatted("Scanning \u00B7 %@", {DriveKit::LocalFormat::percent(std::clamp<std::int64_t>(percent, 0, 100))}));
}

double MenuBarScanLine::fillWidth(double width, std::int64_t percent)
{
    const double share = static_cast<double>(std::clamp<std::int64_t>(percent, 0, 100)) / 100.0;
    // In a track 120 wide, 64 percent gives 76.8, while 1 percent gives 1.2 and is raised to 3, as
    // is 0 percent. The outer minimum keeps that stub inside a track narrower than 3.
    return std::min(width, std::max(width * share, barHeight));
}

QString MenuBarScanLine::shownText() const { return text_->text(); }

} // namespace Pelloran
