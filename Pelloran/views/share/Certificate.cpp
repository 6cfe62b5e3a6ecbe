/*
 * Lays out a drive's health certificate as a tree of views and shows such a tree in a widget.
 * Certificate::make() stacks the heading, score, headline, serial, figures and footer from the
 * drive and the share context, then wraps the stack in Card, which paints the dark ground and
 * border around it. Heights follow from widths throughout: a parent asks a view for its height at
 * a given width and then paints it into a rectangle of that size. DocWidget does the same at the
 * root, so the two calls must use the same width.
 */
#include "Pelloran/views/share/Certificate.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/share/DocHero.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/ShareSections.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Support/PieceLine.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cmath>

namespace Pelloran {

namespace {


// The certificate's frame, with a margin of 22 on each side of the content. height() and paint()
// both take off 44 for the two margins and must stay in step: at a width of 500 the content is
// measured and painted 456 wide, and the card is 44 higher than it.
class Card : public DocView {
public:
    explicit Card(DocViewPtr content) : content_(std::move(content)) {}
    double height(double width) const override { return content_->height(width - 44) + 44; }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const Palette palette(ColorScheme::dark);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(rect, 20);
        // The clip gives the fills below their rounded corners, since they each cover the whole
        // rectangle.
        painter.setClipPath(shape);
        painter.fillRect(rect, palette.window);
        // The ground: a violet glow from the top and an orange one from the far corner.
        QRadialGradient violet(QPointF(rect.left() + rect.width() * 0.2, rect.top()), rect.width());
        // Each glow fades to its own colour at zero opacity, so it thins out without shifting in
        // hue. On a card 500 wide the violet one is centred 100 from the left with a radius of
        // 500, the orange one reaches 400 from the corner.
        violet.setColorAt(0, withOpacity(palette.violet, 0.28));
        violet.setColorAt(1, withOpacity(palette.violet, 0));
        painter.fillRect(rect, violet);
        QRadialGradient orange(rect.bottomRight(), rect.width() * 0.8);
        orange.setColorAt(0, withOpacity(palette.orange, 0.14));
        orange.setColorAt(1, withOpacity(palette.orange, 0));
        painter.fillRect(rect, orange);
        // The clip is for the ground alone; the content and the border are drawn without it.
        painter.setClipping(false);
        const double width = rect.width() - 44;
        content_->paint(painter, QRectF(rect.left() + 22, rect.top() + 22, width, content_->height(width)));
        painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 20));
        painter.restore();
    }

private:
    DocViewPtr content_;
};

} // namespace

namespace Certificate {

// Gives the label and value of the forecast, or nothing for a limited drive without one. A
// forecast wins over the life used. Without it, 100 percent used or more reads as past the rated
// endurance, while 99 or an unknown value reads as not enough data.
std::optional<std::pair<std::string, std::string>> forecastFigure(const DriveSummary& drive)
{
    if (drive.tier == Tier::limited && !drive.forecast) return std::nullopt;
    std::string value;
    if (drive.forecast) value = OverviewWording::forecastYears(drive.forecast->lowYears, drive.forecast->highYears);
    else if (drive.lifeUsed && *drive.lifeUsed >= 100) value = text("Past its rated endurance");
    else value = text("Not enough data yet");
    return std::make_pair(text("Forecast"), value);
}

// A context without a check still gives a full line, with "Not checked yet" in the place of the
// time.
std::string footerLine(const ShareContext& context)
{
    const auto checked = context.lastCheck();
    return Support::PieceLine::joined(
        {checked ? ShareSections::checkedText(*checked) : text("Not checked yet"), "Pelloran " + context.version.text()});
}

DocViewPtr make(const DriveSummary& drive, const ShareContext& context)
{
    const Palette palette(ColorScheme::dark);
    auto stack = std::make_shared<VStack>();

    auto heading = textView(textPiece(text("Pelloran Health Report"), 13, FontWeight::semibold, palette.ink));
    TextPiece localPiece = textPiece(text("Local report"), 10.5, FontWeight::medium, palette.ink2, true);
    localPiece.upper = true;
    localPiece.tracking = 1;
    localPiece.oneLine = true;
    localPiece.align = Qt::AlignRight;
    auto local = textView(localPiece);
    // The very large width keeps the heading on a single line when it is measured. The logo is 20
    // high, so the row never gets lower than that.
    const double headHeight = std::max(20.0, heading->height(1e6));
    // The lambda holds shared pointers to both texts, so they live as long as the view that paints
    // them.
    stack->add(std::make_shared<FixedView>(headHeight, [heading, local, headHeight](QPainter& painter, const QRectF& rect) {
        // From the leading edge: the logo, the heading, and the kind at the trailing end.
        DocParts::paintLogo(painter, placedOnPage(painter, rect, QRectF(rect.left(), rect.top() + (headHeight - 20) / 2, 30, 20)));
        const double h = heading->height(1e6);
        // The 39 is the logo's width of 30 and a gap of 9. The text gets one unit more than its
        // natural width, so rounding does not make it wrap.
        heading->paint(painter, placedOnPage(painter, rect, QRectF(rect.left() + 39, rect.top() + (headHeight - h) / 2,
                                                                   heading->naturalWidth() + 1, h)));
        const double x = rect.left() + 39 + heading->naturalWidth() + 12;
        // The label gets what is left of the row: 456 wide with a heading of 180, it starts at 231
        // and has 225. A long heading could leave nothing or less, so the width is held at 1 or
        // more.
        const double width = std::max(rect.right() - x, 1.0);
        local->paint(painter, placedOnPage(painter, rect, QRectF(x, rect.top(), width, local->height(width))));
    }));

    std::vector<BaselineRow::Cell> score;
    // Without a score the number is left out, and the meter, which fills the row, takes its place
    // too.
    if (drive.score) {
        TextPiece scorePiece = textPiece(DriveKit::LocalFormat::count(*drive.score), 56, FontWeight::ultraLight, palette.ink);
        scorePiece.tracking = -2;
        score.push_back({textView(scorePiece), BaselineRow::Cell::Width::natural});
    }
    score.push_back({makeSignalMeter(drive.tier, signal(drive.tier, ColorScheme::dark).color(), palette, 1),
                     BaselineRow::Cell::Width::fill});
    stack->add(std::make_shared<Padded>(std::make_shared<BaselineRow>(std::move(score), 12), 0, 0, 6, 0), 20);

    stack->add(std::make_shared<Padded>(textView(textPiece(documentHeadline(drive), 15, FontWeight::medium, palette.ink)), 0, 0, 3, 0));
    stack->add(textView(textPiece(ReportPlan::driveLine(drive), 13, FontWeight::regular, palette.ink2)));
    // No serial to show means no line at all, and not an empty one. context.fullSerial goes along
    // to the masking, which returns the text to print.
    if (const auto serial = SerialText::maskedSerial(SerialText::serialNumber(drive), context.fullSerial)) {
        stack->add(textView(textPiece(formatted("Serial %@", {*serial}), 11.5, FontWeight::regular, palette.ink2, true)), 3);
    }
    auto figures = ShareFigures::keyFigures(drive, context.maxTemperature(drive));
    // Added after the key figures, so the forecast comes last in the grid when there is one.
    if (auto forecast = forecastFigure(drive)) figures.push_back(*forecast);
    const DocStyle gridStyle{ColorScheme::dark, false, 12};
    auto grid = DocParts::ruled(std::make_shared<Padded>(makeKeyStatsGrid(figures, gridStyle), 4, 0, 4, 0),
                                QColor(255, 255, 255, 26), true);
    stack->add(std::make_shared<Padded>(grid, 18, 0, 18, 0));
    stack->add(textView(textPiece(footerLine(context), 11.5, FontWeight::regular, srgb(140, 134, 160))));
    return std::make_shared<Card>(stack);
}

} // namespace Certificate

// Sizes are rounded up, so a view 300.2 high gets 301 pixels and its last row is not cut off. The
// view is measured right away and must not be null.
DocWidget::DocWidget(DocViewPtr view, double width, QWidget* parent) : QWidget(parent), view_(std::move(view)), width_(width)
{
    setFixedWidth(static_cast<int>(std::ceil(width_)));
    setFixedHeight(static_cast<int>(std::ceil(view_->height(width_))));
}

// The width stays as it was and the height is measured again. update() is needed as well, because
// a new view of the same height causes no resize and so no repaint.
void DocWidget::setView(DocViewPtr view)
{
    view_ = std::move(view);
    setFixedHeight(static_cast<int>(std::ceil(view_->height(width_))));
    update();
}

QSize DocWidget::sizeHint() const
{
    return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(view_->height(width_))));
}

void DocWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painted at the exact width the height was measured with, not at the rounded size of the
    // widget, so the line breaks come out the same.
    view_->paint(painter, QRectF(0, 0, width_, view_->height(width_)));
}

} // namespace Pelloran
