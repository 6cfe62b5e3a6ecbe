/*
 * Shows one drive's status as text or as a scan widget in its place. The follower calls rebuild()
 * when one of four store fields changes; rebuild() gets the drive's line from EjectAwareLine,
 * stops if it is the same as before, and otherwise sets text and colour or has scanLine_ make the
 * widget.
 */
#include "Pelloran/views/actionviews/EjectAwareLineView.h"

#include "Pelloran/views/actionviews/StoreFollower.h"

#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/state/store/DriveStore.h"

#include "Support/Numbers.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Pelloran {

EjectAwareLineView::EjectAwareLineView(DriveStore& store, DriveSummary drive, Palette palette, std::string normal,
                                       ScanLine scanLine, QWidget* parent)
    : QWidget(parent), store_(store), drive_(std::move(drive)), palette_(std::move(palette)), normal_(std::move(normal)),
      scanLine_(std::move(scanLine))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    text_ = new TextBlock(QString(), Fonts::system(11.5, FontWeight::regular), palette_.ink2, 0, this);
    // Two lines at most; a longer text ends with "…" in the room it has.
    text_->setMaximumLines(maximumLines);
    stack->addWidget(text_);
    follower_ = std::make_unique<StoreFollower>(
        store_, this,
        [](DriveStore::Field field) {
            using Field = DriveStore::Field;
            return field == Field::ejectStates || field == Field::usbScans || field == Field::usbReads ||
                   field == Field::usbUnreturned;
        },
        [this] { rebuild(); });
    rebuild();
}

// Needs the complete StoreFollower, which the header only declares.
EjectAwareLineView::~EjectAwareLineView() = default;

void EjectAwareLineView::rebuild()
{
    auto next = EjectAwareLine::line(store_, drive_);
    if (built_ && next == line_) return;
    line_ = std::move(next);
    // Lets the first call through even when its line equals the default-made line_; without it the
    // text would stay unset.
    built_ = true;
    // A changed line gets a new scan widget instead of an update to the old one. The pointer is
    // cleared because deleteLater leaves the old widget alive for a while.
    if (scan_) {
        scan_->deleteLater();
        scan_ = nullptr;
    }
    const auto content = EjectAwareLine::content(line_, normal_);
    // Without a scanLine_ the scan falls through to the switch below, which puts its progress into
    // words.
    if (content.tone == EjectAwareLine::Tone::scan && line_.scan && scanLine_) {
        scan_ = scanLine_(*line_.scan, palette_, this);
        layout()->addWidget(scan_);
        text_->hide();
        return;
    }
    // An earlier pass may have hidden the text for a scan widget.
    text_->show();
    QString shown = QString::fromStdString(content.text);
    QColor color = palette_.ink2;
    switch (content.tone) {
    case EjectAwareLine::Tone::ink: color = palette_.ink; break;
    case EjectAwareLine::Tone::ink2: color = palette_.ink2; break;
    case EjectAwareLine::Tone::orange: color = palette_.orange; break;
    case EjectAwareLine::Tone::scan: {
        const auto& scan = *line_.scan;
        // A negative count is raised to 0 before the cast, which would turn -1 into a huge number.
        // The percentage is capped as well: 105 becomes 100 when more reads were done than
        // planned.
        const auto done = static_cast<std::uint64_t>(std::max<std::int64_t>(scan.readsDone, 0));
        const auto planned = static_cast<std::uint64_t>(std::max<std::int64_t>(scan.readsPlanned, 0));
        const auto percent = static_cast<std::int64_t>(std::min<std::uint64_t>(Support::Numbers::integerPercent(done, planned), 100));
        shown = QString::fromStdString(DriveActions::scanProgressStatus(percent));
        break;
    }
    }
    text_->setText(shown);
    text_->setColor(color);
}

// Empty while a scan widget stands in for the text, even though the text block still holds its
// last words.
QString EjectAwareLineView::shownText() const { return text_->isHidden() ? QString() : text_->text(); }

QColor EjectAwareLineView::shownColor() const { return text_->color(); }

QStringList EjectAwareLineView::shownLines() const
{
    if (text_->isHidden()) return {};
    // Breaks the lines at the block's present width, so the result can change after a resize.
    return text_->shownLines(text_->width());
}

} // namespace Pelloran
