/*
 * Draws a saved surface scan as one dark card to share. The constructor turns the scan into text
 * views once; height() and paint() then measure and place them, header first, then the map beside
 * the text column, the four figures and the footer. A framed card has a fixed height and its own
 * ground; an unframed one is as tall as its content and paints no ground. The map comes from a
 * picture function kept for the whole process and set through setPicture(), or from a strip while
 * none is set.
 */
#include "Pelloran/views/share/ScanShareCard.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/DocScanStrip.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"
#include "Support/Numbers.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <limits>

namespace Pelloran::ScanShareCard {

namespace {

// Made on first use and kept for the process; empty until setPicture() fills it, which paint()
// tests for.
Picture& picture()
{
    static Picture shared;
    return shared;
}


class Card : public DocView {
public:
    Card(SavedScan saved, AppVersion version, Support::Date generated, bool framed)
        : saved_(std::move(saved)), framed_(framed)
    {
        const DocStyle style = cardStyle();
        const Palette palette(style.scheme);
        // Read from the member, as the parameter was moved from in the initialiser.
        const auto& result = saved_.result;
        header_ = DocParts::header(text("Surface scan"), ShareDates::longDateShortTime(saved_.date), style);
        TextPiece markPiece = textPiece(markTitle(result), 14, FontWeight::semibold, palette.ink, true);
        markPiece.upper = true;
        markPiece.tracking = 2;
        mark_ = textView(markPiece);
        TextPiece namePiece = textPiece(driveName(saved_), 40, FontWeight::light, palette.ink);
        namePiece.tracking = -0.8;
        column_ = std::make_shared<VStack>();
        // The row holds a 20 point symbol and the mark beside it. Measuring at a width of 1e6
        // keeps the mark on one line, and half the difference centres it on the symbol: a mark 16
        // high starts 2 down. The lambda keeps this, so the card must stay where it was built; a
        // copy would share a column that points back at the first card.
        column_->add(std::make_shared<FixedView>(std::max(20.0, mark_->height(1e6)), [this, palette](QPainter& painter, const QRectF& rect) {
            Symbols::paint(painter, markSymbol(saved_.result), placedOnPage(painter, rect, QRectF(rect.left(), rect.top(), 20, 20)),
                           palette.ink2);
            mark_->paint(painter, placedOnPage(painter, rect,
                                               QRectF(rect.left() + 30, rect.top() + (20 - mark_->height(1e6)) / 2,
                                                      mark_->naturalWidth() + 1, mark_->height(1e6))));
        }));
        column_->add(textView(namePiece), 18);
        column_->add(textView(textPiece(ScanWording::headline(result), 18, FontWeight::regular, palette.ink2)), 6);
        const bool troubled = result.unreadableCount() > 0 || result.slowReads > 0;
        TextPiece details = textPiece(ScanWording::details(result), 16, FontWeight::regular, troubled ? palette.orange : palette.ink2);
        details.lineSpacing = 3;
        column_->add(textView(details), 14);

        const auto cell = [&](const char* key, std::string value, bool unit, bool warn) {
            auto stack = std::make_shared<VStack>();
            TextPiece labelPiece = textPiece(text(key), 12.5, FontWeight::medium, palette.ink3, true);
            labelPiece.upper = true;
            labelPiece.tracking = 1.4;
            stack->add(textView(labelPiece));
            std::vector<BaselineRow::Cell> figure{
                {textView(textPiece(value, 36, FontWeight::ultraLight, warn ? palette.orange : palette.ink)), BaselineRow::Cell::Width::natural}};
            if (unit) figure.push_back({textView(textPiece(DriveKit::HealthText::speedUnit(), 15, FontWeight::regular, palette.ink2)), BaselineRow::Cell::Width::natural});
            stack->add(std::make_shared<BaselineRow>(std::move(figure), 6), 6);
            return stack;
        };
        // Capped at the largest signed 64-bit number, so a count beyond it can't turn negative if
        // it's read as signed.
        const std::uint64_t read = std::min<std::uint64_t>(result.bytesRead, std::numeric_limits<std::int64_t>::max());
        cells_ = {cell("scan.read", DriveKit::HealthText::bytes(read), false, false),
                  cell("scan.speed", DriveKit::LocalFormat::count(wholeMBps(result)), true, false),
                  cell("scan.slow", DriveKit::LocalFormat::count(result.slowReads), false, result.slowReads > 0),
                  cell("scan.unreadable", DriveKit::LocalFormat::count(result.unreadableCount()), false,
                       result.unreadableCount() > 0)};
        footer_ = DocParts::footer(style, version, generated);
    }

    double height(double w) const override
    {
        if (framed_) return ScanShareCard::height;
        return 42 + contentHeight(w - 112) + 34;
    }
    double naturalWidth() const override { return ScanShareCard::width; }

    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const Palette palette(ColorScheme::dark);
        if (framed_) {
            painter.fillRect(rect, palette.window);
            QRadialGradient ground(QPointF(rect.left() + rect.width() * 0.3, rect.top()), rect.width() * 0.8);
            ground.setColorAt(0, withOpacity(palette.violet, 0.22));
            QColor clear = palette.violet;
            clear.setAlphaF(0);
            ground.setColorAt(1, clear);
            painter.fillRect(rect, ground);
        }
        const double w = rect.width() - 112;
        double y = rect.top() + 42;
        const double x = rect.left() + 56;
        const double headerHeight = header_->height(w);
        header_->paint(painter, QRectF(x, y, w, headerHeight));
        y += headerHeight + 18;
        const double columnWidth = w - 360 - 48;
        // The row is at least as tall as the square of 360, and the shorter of the two is centred
        // in it: a column 400 high moves the square down by 20.
        const double rowHeight = std::max(360.0, column_->height(columnWidth));
        // From the leading edge: the map, then the column; the four figures in order.
        const QRectF content(x, y, w, rowHeight);
        const QRectF square = placedOnPage(painter, content, QRectF(x, y + (rowHeight - 360) / 2, 360, 360));
        // A set picture wins over the strip. With neither a picture nor a map that has cells the
        // square stays empty, but keeps its room so the column doesn't shift.
        if (picture()) {
            picture()(painter, square, saved_);
        } else if (saved_.result.map && saved_.result.map->count() > 0) {
            const auto strip = makeScanStrip(*saved_.result.map, saved_.result.totalBytes(), cardStyle());
            const double h = strip->height(square.width());
            strip->paint(painter, QRectF(square.left(), square.center().y() - h / 2, square.width(), h));
        }
        const double columnHeight = column_->height(columnWidth);
        column_->paint(painter, placedOnPage(painter, content,
                                             QRectF(x + 360 + 48, y + (rowHeight - columnHeight) / 2, columnWidth, columnHeight)));
        y += rowHeight + 18;
        // Four boxes with three gaps of 14 share the width: 888 gives 211.5 each, of which 175.5
        // is left for text after 18 on both sides. The tallest figure sets the height of all four.
        const double cellWidth = (w - 3 * 14) / 4;
        double cellHeight = 0;
        for (const auto& cell : cells_) cellHeight = std::max(cellHeight, cell->height(cellWidth - 36) + 28);
        for (std::size_t index = 0; index < cells_.size(); ++index) {
            const QRectF box = placedOnPage(painter, content, QRectF(x + static_cast<double>(index) * (cellWidth + 14), y, cellWidth, cellHeight));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            const auto path = continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 14);
            painter.fillPath(path, palette.panel2);
            painter.setPen(QPen(QColor(255, 255, 255, 20), 1));
            painter.drawPath(path);
            painter.restore();
            cells_[index]->paint(painter, QRectF(box.left() + 18, box.top() + 14, cellWidth - 36, cells_[index]->height(cellWidth - 36)));
        }
        const double footerHeight = footer_->height(w);
        // With a frame the footer is held 34 above the bottom edge whatever the content's height;
        // without one it follows the figures by 12, as contentHeight() counts.
        const double footerTop = framed_ ? rect.bottom() - 34 - footerHeight : y + cellHeight + 12;
        footer_->paint(painter, QRectF(x, footerTop, w, footerHeight));
    }

private:
    // Adds up the same parts and gaps that paint() steps through, so a change in one has to be
    // made in the other. The 408 is the square of 360 and the gap of 48 beside it; height() adds
    // 42 above and 34 below.
    double contentHeight(double w) const
    {
        double cellHeight = 0;
        const double cellWidth = (w - 3 * 14) / 4;
        for (const auto& cell : cells_) cellHeight = std::max(cellHeight, cell->height(cellWidth - 36) + 28);
        return header_->height(w) + 18 + std::max(360.0, column_->height(w - 408)) + 18 + cellHeight + 12 + footer_->height(w);
    }

    SavedScan saved_;
    bool framed_;
    DocViewPtr header_;
    std::shared_ptr<TextView> mark_;
    std::shared_ptr<VStack> column_;
    std::vector<DocViewPtr> cells_;
    DocViewPtr footer_;
};

} // namespace

DocStyle cardStyle() { return DocStyle{ColorScheme::dark, false, 18}; }

// The gravest finding decides. A scan with slow reads gets the tortoise even if it stopped early,
// and a scan that planned no reads falls to the stop sign, since nothing was completed.
std::string markSymbol(const DriveKit::SurfaceScan::Result& result)
{
    if (result.unreadableCount() >= 1) return "exclamationmark.triangle";
    if (result.slowReads >= 1) return "tortoise";
    if (result.readsPlanned >= 1 && result.readsDone >= result.readsPlanned) return "checkmark.circle";
    return "stop.circle";
}

// Tests in the same order as markSymbol(), so title and symbol agree; they have to be changed
// together.
std::string markTitle(const DriveKit::SurfaceScan::Result& result)
{
    if (result.unreadableCount() >= 1) return text("Blocks couldn't be read");
    if (result.slowReads >= 1) return text("Some reads were slow");
    if (result.readsPlanned >= 1 && result.readsDone >= result.readsPlanned) return text("A clean scan");
    return text("Stopped early");
}

std::string driveName(const SavedScan& saved) { return ReportPlan::shareName(saved.model, saved.driveName); }

// The negated test catches NaN as well as zero and negative times. 1,500,000,000 bytes in 4
// seconds give 375; 5,000,000 in 2 give 2.5, which rounds to 3. A quotient too large for the type
// gives 0.
std::int64_t wholeMBps(const DriveKit::SurfaceScan::Result& result)
{
    if (!(result.seconds > 0)) return 0;
    const double quotient = static_cast<double>(result.bytesRead) / result.seconds / 1'000'000.0;
    return Support::Numbers::checkedIntegral<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(quotient)).value_or(0);
}

void setPicture(Picture drawn) { picture() = std::move(drawn); }

// The card takes copies of its own, so the caller's scan may go away after this.
DocViewPtr make(const SavedScan& saved, const AppVersion& version, Support::Date generated, bool framed)
{
    return std::make_shared<Card>(saved, version, generated, framed);
}

} // namespace Pelloran::ScanShareCard
