#include "Pelloran/programs/scanfilm/ScanFilmRun.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/healthpage/PaintedText.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/rules/scan/ScanUsage.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/programs/scanfilm/ScanFilmRunInternal.h"
#include "Pelloran/views/scanviews/ScanStatsGrid.h"
#include "DriveKit/text/LocalFormat.h"

#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

#include <algorithm>

namespace Pelloran {

namespace {

using PaintedText::qs;
using ScanFilmRunParts::transparentImage;

std::string percentText(std::int64_t percent) { return DriveKit::LocalFormat::percent(percent); }

} // namespace

QImage ScanFilmRun::cardImage(const GlobePainter& painter, double c, std::int64_t frame, const ScanFilmPlan::Take& take,
                              std::vector<double>& globeFrame)
{
    const ColorScheme scheme = plan_.dark ? ColorScheme::dark : ColorScheme::light;
    const Palette palette(scheme);
    const auto& result = tally_.result();
    const double size = plan_.size;

    // The usage graph moves on by one sample per film second from the take's first frame.
    const auto seconds = std::max<std::int64_t>(0, static_cast<std::int64_t>(static_cast<double>(frame - take.from) / plan_.fps));
    ScanUsage usage;
    const auto given = std::min<std::size_t>(usage_.size(), static_cast<std::size_t>(seconds) + ScanUsage::maxSamples);
    for (std::size_t i = 0; i < given; ++i) usage.append(usage_[i].cpu, usage_[i].memory);

    ScanUsageView usageView(usage, scheme);
    ScanLegend legend(scheme);
    const QSize usageSize = usageView.sizeHint();
    const QSize legendSize = legend.sizeHint();
    usageView.resize(usageSize);
    legend.resize(legendSize);

    const double plate = 24;
    const double cardWidth = 808;
    const double padX = 20;
    const double padY = 18;
    const QFont titleFont = Fonts::system(13, FontWeight::semibold);
    const QFont noteFont = Fonts::system(12, FontWeight::regular);
    const QFont smallFont = Fonts::system(11.5, FontWeight::regular);
    const double headerHeight = std::max(QFontMetricsF(titleFont).height(), QFontMetricsF(noteFont).height());
    const double columnX = padX + size + 26;
    const double columnWidth = std::max(cardWidth - padX - columnX, 100.0);
    const double gridHeight = 2 * ScanStatsGrid::cellHeight();
    const double buttonHeight = 28;
    const QString keepsGoing = qs(text("The scan keeps going if you close the window. Its progress is in the menu bar "
                                       "and on the Dock icon."));
    const QString cancel = qs(text("Cancel"));
    const double buttonWidth = QFontMetricsF(noteFont).horizontalAdvance(cancel) + 28;
    const QRectF noteBox(0, 0, std::max(columnWidth - buttonWidth - 12, 40.0), 1000);
    const QRectF noteBounds = QFontMetricsF(smallFont).boundingRect(noteBox, Qt::TextWordWrap, keepsGoing);
    const double columnHeight = gridHeight + 18 + usageSize.height() + 18 + legendSize.height() + 18 +
                                std::max(buttonHeight, noteBounds.height());
    const double mainTop = padY + headerHeight + 14;
    const double cardHeight = mainTop + std::max(size, columnHeight) + padY;
    const QSizeF points(cardWidth + 2 * plate, cardHeight + 2 * plate);

    QImage image = transparentImage(points, take.scale);
    if (image.isNull()) return image;
    image.fill(palette.window);
    // Laid out left to right and placed from the right edge in a right-to-left
    // language, where the painter also aligns text to the right.
    const bool rightToLeft = appLayoutDirection() == LayoutDirection::rightToLeft;
    const auto placed = [&](const QRectF& logical) { return Mirror::rect(logical, cardWidth, rightToLeft); };

    QPainter p(&image);
    p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(take.scale, take.scale);
    p.translate(plate, plate);
    const QRectF card(0, 0, cardWidth, cardHeight);
    paintCardFill(p, card, palette, 16);

    // Header: the title and the note beside it.
    const QRectF header(padX, padY, cardWidth - 2 * padX, headerHeight);
    p.setFont(titleFont);
    p.setPen(palette.ink);
    p.drawText(placed(header), Qt::AlignLeft | Qt::AlignVCenter, qs(text("Surface scan")));
    p.setFont(noteFont);
    p.setPen(palette.ink3);
    p.drawText(placed(header), Qt::AlignRight | Qt::AlignVCenter,
               qs(text("Read-only. The drive is unavailable while Pelloran reads it.")));

    // The globe with its readout.
    const QRectF globeRect = placed(QRectF(padX, mainTop, size, size));
    p.save();
    p.translate(globeRect.topLeft());
    painter.draw(p, motion_, QSizeF(size, size), c);
    const QPointF centre(size / 2, size / 2);
    QRadialGradient patch(centre, 80);
    patch.setColorAt(0, withOpacity(palette.window, 0.85));
    patch.setColorAt(20.0 / 80, withOpacity(palette.window, 0.85));
    patch.setColorAt(1, withOpacity(palette.window, 0));
    p.fillRect(QRectF(centre.x() - 80, centre.y() - 80, 160, 160), patch);
    const QFont figureFont = Fonts::system(44, FontWeight::ultraLight);
    const QString figure = qs(percentText(result.percentDone()));
    const QFont captionFont = PaintedText::captionFont();
    const QFontMetricsF figureMetrics(figureFont);
    const QFontMetricsF captionMetrics(captionFont);
    const double contentHeight = figureMetrics.height() + 4 + captionMetrics.height();
    const double top = centre.y() - contentHeight / 2;
    p.setFont(figureFont);
    p.setPen(palette.ink);
    p.drawText(QRectF(0, top, size, figureMetrics.height()), Qt::AlignHCenter, figure);
    p.setFont(captionFont);
    p.setPen(palette.ink3);
    p.drawText(QRectF(0, top + figureMetrics.height() + 4, size, captionMetrics.height()), Qt::AlignHCenter,
               PaintedText::caption(ScanWording::modeTitle(result.mode)));
    p.restore();
    globeFrame = {roundedToFour(plate + globeRect.x()), roundedToFour(plate + globeRect.y()), roundedToFour(size),
                  roundedToFour(size)};

    // The figures, the usage graph, the legend, and Cancel with its note.
    double y = mainTop;
    const auto topLeft = [&](QSize extent) {
        const QPointF at = placed(QRectF(QPointF(columnX, y), QSizeF(extent))).topLeft();
        return QPoint(static_cast<int>(at.x()), static_cast<int>(at.y()));
    };
    ScanStatsGrid::paint(p, placed(QRectF(columnX, y, columnWidth, gridHeight)), ScanStatsGrid::cells(result, true),
                         scheme);
    y += gridHeight + 18;
    ShownDrawing::render(usageView, p, topLeft(usageSize));
    y += usageSize.height() + 18;
    ShownDrawing::render(legend, p, topLeft(legendSize));
    y += legendSize.height() + 18;
    const QRectF button = placed(QRectF(columnX, y, buttonWidth, buttonHeight));
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.raised);
    p.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.setFont(noteFont);
    p.setPen(palette.ink);
    p.drawText(button, Qt::AlignCenter, cancel);
    p.setFont(smallFont);
    p.setPen(palette.ink3);
    p.drawText(placed(QRectF(columnX + buttonWidth + 12, y, noteBox.width(), noteBounds.height() + 2)),
               Qt::AlignLeft | Qt::TextWordWrap, keepsGoing);
    paintCardBorder(p, card, palette, 16);
    return image;
}

} // namespace Pelloran
