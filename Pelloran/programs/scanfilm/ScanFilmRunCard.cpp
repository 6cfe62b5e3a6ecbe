#include "Pelloran/programs/scanfilm/ScanFilmRun.h"

#include "Pelloran/programs/scanfilm/ScanFilmRunInternal.h"
#include "Pelloran/programs/scanfilm/ScanFilmStage.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/scanviews/SurfaceScanCard.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using ScanFilmRunParts::transparentImage;

constexpr int cardWidth = 808;
constexpr double plate = 24;

void settle()
{
    for (int round = 0; round < 2; ++round) QCoreApplication::processEvents();
}

// The card laid out at its width, as the Health data page lays it out: text
// that wraps once the card knows its width asks for its height again.
void layOut(QWidget& card)
{
    const auto heightAt = [&card] {
        const int height = card.hasHeightForWidth() ? card.heightForWidth(cardWidth)
                           : card.layout()          ? card.layout()->totalHeightForWidth(cardWidth)
                                                    : card.sizeHint().height();
        return std::max(height, card.minimumSizeHint().height());
    };
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(cardWidth, std::max(1, heightAt()));
    card.show();
    settle();
    card.resize(cardWidth, std::max(1, heightAt()));
    settle();
}

} // namespace

struct ScanFilmRun::Card {
    Card(const DriveKit::SurfaceScan::Result& result, ColorScheme scheme, ScanProgressPlaces places)
        : stage(result), view(stage.store(), stage.drive(), scheme, nullptr, places)
    {
    }
    ScanFilmStage stage;
    SurfaceScanCard view;
};

ScanFilmRun::~ScanFilmRun() = default;

QImage ScanFilmRun::cardImage(const GlobePainter& painter, double c, std::int64_t frame, const ScanFilmPlan::Take& take,
                              std::vector<double>& globeFrame)
{
    const ColorScheme scheme = plan_.dark ? ColorScheme::dark : ColorScheme::light;
    const int side = std::max(1, static_cast<int>(std::lround(plan_.size)));

    // The application's own surface-scan card, over a store in which the film
    // drive is being scanned as far as the film has played it: what the card
    // shows, in which direction and with which sentences, is the window's.
    if (!card_) card_ = std::make_unique<Card>(tally_.result(), scheme, places_);
    card_->stage.show(tally_.result());
    // The usage graph moves on by one sample per film second from the take's first frame.
    const auto seconds = std::max<std::int64_t>(0, static_cast<std::int64_t>(static_cast<double>(frame - take.from) / plan_.fps));
    const auto given = std::min<std::size_t>(usage_.size(), static_cast<std::size_t>(seconds) + ScanUsage::maxSamples);
    ScanUsage usage;
    for (std::size_t i = given > ScanUsage::maxSamples ? given - ScanUsage::maxSamples : 0; i < given; ++i) {
        usage.append(usage_[i].cpu, usage_[i].memory);
    }
    card_->stage.store().scanSession().setUsage(std::move(usage));
    SurfaceScanCard& card = card_->view;
    card.drawGlobeWith(side, [this, &painter, c](QPainter& canvas, QSizeF size) { painter.draw(canvas, motion_, size, c); });
    layOut(card);

    // Drawn into a picture of its own, as a render run draws a view: a painter
    // moved onto the plate would move the pictures its buttons draw of themselves.
    QImage drawn = transparentImage(QSizeF(card.size()), take.scale);
    if (!drawn.isNull()) {
        drawn.setDevicePixelRatio(take.scale);
        ShownDrawing::render(card, drawn);
    }
    // The frame's painter is gone after the frame.
    card.drawGlobeWith(side, [](QPainter&, QSizeF) {});
    if (drawn.isNull()) return drawn;

    QImage image = transparentImage(QSizeF(card.width() + 2 * plate, card.height() + 2 * plate), take.scale);
    if (image.isNull()) return image;
    image.fill(Palette(scheme).window);
    QPainter p(&image);
    p.scale(take.scale, take.scale);
    p.drawImage(QPointF(plate, plate), drawn);
    p.end();

    const ScanGlobeView* globe = card.globeView();
    if (globe && globe->isVisibleTo(&card)) {
        const QPointF at = QPointF(globe->mapTo(&card, QPoint(0, 0))) + QPointF(plate, plate);
        globeFrame = {roundedToFour(at.x()), roundedToFour(at.y()), roundedToFour(globe->width()),
                      roundedToFour(globe->height())};
    }
    return image;
}

} // namespace Pelloran
