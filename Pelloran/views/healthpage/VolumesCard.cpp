/*
 * Shows a drive's volumes as a card with a header, one painted row per volume and, where it
 * applies, a closing note on Time Machine. The card turns each volume into a VolumeRow through
 * HealthDataModel, which is given the low-space threshold, and the row view then paints from that
 * stored copy. Rows have no child widgets: they place their columns by the constants below, with
 * the name and space columns fixed and the rail taking what is left. Row height and text placement
 * share one measure, so the two stay in step.
 */
#include "Pelloran/views/healthpage/VolumesCard.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <cmath>

namespace Pelloran {

namespace {

constexpr double nameColumn = 210;
constexpr double spaceColumn = 170;
constexpr double volumeGap = 14;
constexpr double volumePadding = 8;

QFont nameFont() { return Fonts::system(12.5, FontWeight::medium); }
QFont kindFont() { return Fonts::system(11.5, FontWeight::regular); }
QFont spaceFont() { return Fonts::system(12, FontWeight::regular); }

// Height of the name line, a gap of 2 and the kind line. Both sizeHint and paintEvent rely on it,
// and the gap is repeated where the kind is drawn, so change them together.
double nameBlockHeight()
{
    return QFontMetricsF(nameFont()).height() + 2 + QFontMetricsF(kindFont()).height();
}

} // namespace

VolumeRowView::VolumeRowView(HealthDataModel::VolumeRow row, const Palette& palette, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), palette_(palette)
{
    // The fixed vertical policy keeps each row at its hinted height, while its width follows the
    // card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The name is cut to one line in its column; the whole name is in the tooltip.
    setToolTip(QString::fromStdString(row_.name));
    // Reads row_ and not the parameter, which has been moved from by now. Without a space text the
    // spoken name ends after the kind, with no trailing comma.
    setAccessibleName(QString::fromStdString(row_.name + ", " + row_.kind + (row_.spaceText ? ", " + *row_.spaceText : "")));
}

QSize VolumeRowView::sizeHint() const
{
    // The width is 210 + 14 + 170 + 60 = 454. The height is the hairline, the padding twice and
    // the taller of the text block and the 12-point rail: a block of 30.4 gives 47.4, rounded up
    // to 48 so nothing is cut.
    return {static_cast<int>(nameColumn + volumeGap + spaceColumn + 60),
            static_cast<int>(std::ceil(1 + volumePadding + std::max(nameBlockHeight(), 12.0) + volumePadding))};
}

void VolumeRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, width(), 1), palette_.hairline);
    // The columns run from the leading edge; their words read the right way.
    Mirror::mirrorShapes(painter, *this);
    // Centres the content in the space below the 1-point hairline: at a height of 47 the middle is
    // 24, not 23.5.
    const double middle = (height() + 1) / 2.0;

    const QFontMetricsF name(nameFont());
    const QFontMetricsF kind(kindFont());
    const double top = middle - nameBlockHeight() / 2;
    painter.setFont(nameFont());
    painter.setPen(palette_.ink);
    // Text is placed by its baseline, so the ascent is added to the line's top.
    Mirror::drawText(painter, QPointF(0, top + name.ascent()),
                     Mirror::elided(name, QString::fromStdString(row_.name), nameColumn));
    painter.setFont(kindFont());
    painter.setPen(palette_.ink3);
    Mirror::drawText(painter, QPointF(0, top + name.height() + 2 + kind.ascent()),
                     Mirror::elided(kind, QString::fromStdString(row_.kind), nameColumn));

    // The rail and the space text appear together or not at all; lacking either value, the row
    // shows just its name and kind.
    if (!row_.fraction || !row_.spaceText) return;
    const double railLeft = nameColumn + volumeGap;
    const double railRight = width() - spaceColumn - volumeGap;
    // Leaves the rail out when the columns use up the width. It runs from 224 to width − 184, so
    // it needs a row wider than 408; at 500 it is 92 long.
    if (railRight > railLeft) paintRail(painter, QRectF(railLeft, middle - 6, railRight - railLeft, 12), *row_.fraction, palette_, false);
    const QFont space = spaceFont();
    const QColor color = row_.low ? palette_.orange : palette_.ink2;
    painter.setFont(space);
    painter.setPen(color);
    const QString text = QString::fromStdString(*row_.spaceText);
    const QFontMetricsF metrics(space);
    // Measured with the same tabular figures it is drawn with, so the text ends exactly at the
    // row's edge.
    const double textWidth = Fonts::tabularWidth(space, text);
    Fonts::drawTabular(painter, QPointF(width() - textWidth, middle - metrics.height() / 2 + metrics.ascent()), text);
}

VolumesCard::VolumesCard(const DriveSummary& drive, std::int64_t lowSpacePercent, ColorScheme scheme, QWidget* parent)
    : CardSurface(Palette(scheme), 16, parent)
{
    setObjectName("volumes");
    const Palette palette(scheme);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new TextBlock(QString::fromStdString(text("Volumes")), Fonts::system(13, FontWeight::semibold), palette.ink, 0, this);
    // Title and count keep to their hinted widths, and the stretch between them pushes the count
    // to the far edge.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* count = new TextBlock(QString::fromStdString(HealthDataModel::volumeCountText(drive.volumes.size())),
                                Fonts::system(12, FontWeight::regular), palette.ink3, 0, this);
    count->setObjectName("count");
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(count, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    stack->addSpacing(10);

    for (const auto& volume : drive.volumes) {
        auto* row = new VolumeRowView(HealthDataModel::volumeRow(volume, lowSpacePercent), palette, this);
        row->setObjectName(QString::fromStdString(volume.id()));
        // The card is the rows' parent and deletes them; rows_ just points to them, in the order
        // of drive.volumes.
        rows_.push_back(row);
        stack->addWidget(row);
    }
    // The spacing belongs to the note, so a card without one gets no empty strip at its foot.
    if (HealthDataModel::showsTimeMachineNote(drive.volumes)) {
        stack->addSpacing(8);
        auto* note = new TextBlock(QString::fromStdString(text("Time Machine deletes its oldest backups as the disk fills, so a "
                                                               "full backup volume is normal. Pelloran doesn't warn about it.")),
                                   kindFont(), palette.ink3, 2, this);
        note->setObjectName("timeMachineNote");
        stack->addWidget(note);
    }
}

} // namespace Pelloran
