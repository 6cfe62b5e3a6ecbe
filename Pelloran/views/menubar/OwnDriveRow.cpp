/*
 * Lays out one drive as a clickable row: a dial, and beside it a column with the meter, the name
 * and a line of text. The constructor builds the children and ends with setDrive, which later
 * updates use too, so the texts are filled in one place. heightForWidth repeats the sizes and gaps
 * the constructor gives the layouts, so the two must change together.
 */
#include "Pelloran/views/menubar/OwnDriveRow.h"

#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/menubar/MenuHover.h"
#include "Pelloran/views/menubar/PanelText.h"
#include "Pelloran/state/menubarmodel/PanelWording.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace Pelloran {

namespace {

// A missing score stays missing; as 0 it would pass for a real one.
std::optional<double> scoreOf(const DriveSummary& drive)
{
    if (!drive.score) return std::nullopt;
    return static_cast<double>(*drive.score);
}

} // namespace

OwnDriveRow::OwnDriveRow(DriveSummary drive, ColorScheme scheme, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), drive_(std::move(drive)), scheme_(scheme), palette_(scheme), action_(std::move(action))
{
    setObjectName(QStringLiteral("ownDriveRow"));
    // Tab reaches the row, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    FocusRings::add(*this, [this] { return focusRingInside(QRectF(rect()), cornerRadius, palette_); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    hover_ = new MenuHover(this, cornerRadius, scheme_, {});

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(MenuHover::overhang), 8, static_cast<int>(MenuHover::overhang), 8);
    row->setSpacing(14);
    const OKLab tierSignal = signal(drive_.tier, scheme_);
    core_ = new HealthCore(scoreOf(drive_), tierSignal, palette_, 76, false, true, this);
    row->addWidget(core_, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    meter_ = new SignalMeter(drive_.tier, tierSignal.color(), palette_, true, 0.8, {4, 6.5, 9, 11.5, 14}, texts);
    column->addWidget(meter_, 0, Qt::AlignLeft);
    name_ = new PanelText(QString(), Fonts::system(15, FontWeight::medium), palette_.ink, texts);
    column->addWidget(name_);
    line_ = new TextBlock(QString(), Fonts::system(12, FontWeight::regular), palette_.ink2, 0, texts);
    line_->setMaximumLines(2);
    column->addWidget(line_);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    // Fills the name and the line, which were created empty. The argument is the member itself, so
    // setDrive begins by assigning drive_ to itself.
    setDrive(drive_);
}

void OwnDriveRow::setDrive(const DriveSummary& drive)
{
    drive_ = drive;
    const OKLab tierSignal = signal(drive_.tier, scheme_);
    core_->setSignal(tierSignal);
    core_->setScore(scoreOf(drive_));
    // The colour comes from the tier and scheme_, which stays as constructed, so an equal tier
    // needs no new colour.
    if (meter_->tier() != drive_.tier) meter_->setTier(drive_.tier, tierSignal.color());
    name_->setText(QString::fromStdString(drive_.name));
    line_->setText(QString::fromStdString(PanelWording::ownDriveLine(drive_)));
    setAccessibleName(QString::fromStdString(drive_.name));
    // A new text may wrap to another number of lines, so the layout must ask for the height again.
    updateGeometry();
}

QString OwnDriveRow::lineText() const { return line_->text(); }

int OwnDriveRow::heightForWidth(int width) const
{
    // The line takes at most two lines, and always the full height of those.
    const double textWidth = width - 2 * MenuHover::overhang - 76 - 14;
    // At a width of 332 the text gets 332 - 16 - 76 - 14 = 226. The floor of 1 keeps the width
    // positive in a very narrow row.
    const double lineHeight = std::min(line_->heightForWidthF(std::max(1.0, textWidth)),
                                       2 * QFontMetricsF(Fonts::system(12, FontWeight::regular)).lineSpacing());
    const double texts = meter_->sizeHint().height() + 4 + name_->sizeHint().height() + 4 + lineHeight;
    // The dial's 76 is the least content height and 16 is the two margins: texts of 70 give 92,
    // texts of 80.3 give 97 after rounding up.
    return static_cast<int>(std::ceil(std::max(76.0, texts) + 16));
}

QSize OwnDriveRow::sizeHint() const { return QSize(332, heightForWidth(332)); }

void OwnDriveRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    hover_->paint(painter, QRectF(rect()));
}

} // namespace Pelloran
