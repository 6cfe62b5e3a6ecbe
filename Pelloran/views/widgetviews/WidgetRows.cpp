/*
 * Lays out the rows of a drive list and decides how many of them are seen. The constructor splits
 * the drives into loose ones and RAID sets, makes rows up to the limit, links them if the
 * environment asks for it, and ends with a gap and the "more" line. After that a resize measures
 * the rows with heightFor and, when another number fits, calls showRows, which shows or hides rows
 * already made and never creates any. The rows shown and the count in the "more" line together
 * make up the total.
 */
#include "Pelloran/views/widgetviews/WidgetRows.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/SameDrive.h"
#include "Pelloran/views/kit/ConnectionIcon.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/state/widgetmodel/WidgetLines.h"
#include "Pelloran/views/widgetviews/KeepsColor.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

#include <QtWidgets/QBoxLayout>

namespace Pelloran {

namespace {

// Points between the last row and the "more" line.
constexpr int moreGap = 3;

// The row's parts: glyph, name over line, meter; 3 points above and below.
void layOutRow(QWidget* row, Tier tier, DriveSummary::Kind kind, const std::string& title, const std::string& line,
               const WidgetEnvironment& environment)
{
    const Palette palette(environment.scheme);
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 3, 0, 3);
    // This stack gets no parent, because the row's own layout is the outer box that carries the
    // margins; the stack's layout is nested inside it.
    Stack stack(Stack::Axis::horizontal, 8, Qt::AlignVCenter);
    outer->addLayout(stack.layout());
    auto* icon = new ConnectionIcon(kind, signal(tier, environment.scheme).color(), 14);
    icon->setFixedSize(14, 14);
    stack.add(new KeepsColor(std::nullopt, icon, environment));
    Stack texts(Stack::Axis::vertical, 0, Qt::AlignLeft);
    texts.fill(widgetText(title, widgetTextStyle(12, FontWeight::medium, palette.ink)));
    texts.fill(widgetText(line, widgetTextStyle(10.5, FontWeight::regular, palette.ink2, 0.85)));
    stack.add(texts.layout(), 1);
    stack.spacer(4);
    stack.add(makeWidgetMeter(tier, false, 0.65, environment));
}

} // namespace

WidgetDriveRow::WidgetDriveRow(const DriveSummary& drive, const std::optional<std::string>& asOf, bool statusOnly,
                               const WidgetEnvironment& environment, QWidget* parent)
    : WidgetLink(parent), line_(WidgetLines::driveRow(drive, asOf, statusOnly))
{
    layOutRow(this, drive.tier, drive.kind, drive.name, line_, environment);
}

WidgetRAIDRow::WidgetRAIDRow(const RAIDGroup& group, bool statusOnly, const WidgetEnvironment& environment, QWidget* parent)
    : WidgetLink(parent), line_(WidgetLines::raidRow(group, statusOnly))
{
    // The tier comes from the representative member but the glyph from the first one, so the group
    // must hold at least one drive: front() has no meaning on an empty list.
    layOutRow(this, representative(group).tier, group.drives.front().kind, group.name, line_, environment);
}

DriveList::DriveList(const std::vector<DriveSummary>& drives, std::int64_t limit,
                     const std::map<std::string, std::string>& asOf, bool statusOnly,
                     const WidgetEnvironment& environment, QWidget* parent,
                     std::function<std::string(const DriveSummary&)> linkKey)
    : QWidget(parent)
{
    const Palette palette(environment.scheme);
    const auto [loose, sets] = splitRAIDSets(drives);
    // A set counts once, however many members it has: four loose drives and two sets make 6.
    const auto total = static_cast<std::int64_t>(loose.size() + sets.size());
    // With a limit of 4 and a total of 6, four rows are made. A negative limit makes none, and the
    // "more" line then counts all 6.
    const auto shown = std::clamp<std::int64_t>(limit, 0, total);
    Stack stack(Stack::Axis::vertical, 0, Qt::AlignLeft, this);
    // Its rows do not set its least height (minimumSizeHint does): it may be given less than they take.
    stack.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Puts the row into rows_ and into the layout in the same order, which showRows relies on when
    // it hides rows from the end.
    const auto linked = [&](WidgetLink* row, const DriveSummary& drive) {
        if (environment.rowLinks) {
            // Drives that share a known key are told apart by the link.
            const auto key = linkKey ? linkKey(drive)
                                     : SameDrive::nameAmong(drive, drives,
                                                              [](const DriveSummary& d) -> const DriveSummary& { return d; });
            // The environment is captured by value, because the row keeps this function and calls
            // it on a later click, after the constructor's reference may have ended.
            row->setLink(deepLink(DeepLinkHost::drive, key), [environment](const std::string& link) {
                environment.open(link);
            });
        }
        rows_.push_back(row);
        stack.fill(row);
    };
    // Loose drives take their places first and sets get what remains: three loose drives and two
    // sets in 4 rows show all three drives and one set.
    const auto looseShown = std::min<std::int64_t>(shown, static_cast<std::int64_t>(loose.size()));
    for (std::int64_t index = 0; index < looseShown; ++index) {
        const auto& drive = loose[static_cast<std::size_t>(index)];
        // Looked up by the list key's text, not by the drive's name; a drive that is not in the
        // map gets no time phrase.
        const auto found = asOf.find(drive.listKey().text());
        const std::optional<std::string> phrase = found == asOf.end() ? std::nullopt : std::optional(found->second);
        linked(new WidgetDriveRow(drive, phrase, statusOnly, environment), drive);
    }
    for (std::int64_t index = 0; index < shown - looseShown; ++index) {
        const auto& set = sets[static_cast<std::size_t>(index)];
        // A set has no link of its own: its row opens the first member.
        linked(new WidgetRAIDRow(set, statusOnly, environment), set.drives.front());
    }
    // The "more" line is always there, shown while rows are left out, 3 points under the last row shown.
    stack.layout()->addSpacing(0);
    // The spacer just added is the layout's last item. The layout owns it; the pointer is kept so
    // that showRows can change its size.
    gap_ = stack.layout()->itemAt(stack.layout()->count() - 1)->spacerItem();
    moreLine_ = widgetText("", widgetTextStyle(10.5, FontWeight::regular, palette.ink3));
    stack.fill(moreLine_);
    stack.spacer(0);
    // Must be set before showRows, which works out the number left out from it.
    total_ = total;
    showRows(rows_.size());
}

int DriveList::heightFor(std::size_t count) const
{
    int height = 0;
    for (std::size_t index = 0; index < count && index < rows_.size(); ++index) height += rows_[index]->sizeHint().height();
    // With six rows of 30 points, a total of 6 and a "more" line of 14, six rows take 180, five
    // take 150 + 3 + 14 = 167, and none take 14, since the gap needs a row above it.
    if (static_cast<std::int64_t>(count) < total_) height += (count > 0 ? moreGap : 0) + moreLine_->sizeHint().height();
    return height;
}

QSize DriveList::sizeHint() const { return QSize(QWidget::sizeHint().width(), heightFor(rows_.size())); }

// A list squeezed to this height hides all its rows; one with no drives at all needs no height.
QSize DriveList::minimumSizeHint() const { return QSize(0, total_ > 0 ? heightFor(0) : 0); }

void DriveList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Starts from all the rows each time, so a list that grows gets its hidden ones back. At a
    // height of 140, with rows of 30 and a "more" line of 14, the tries are 180, 167 and 137, and
    // four rows stay.
    std::size_t fitting = rows_.size();
    while (fitting > 0 && heightFor(fitting) > height()) --fitting;
    if (fitting != shown_) showRows(fitting);
}

void DriveList::showRows(std::size_t count)
{
    shown_ = std::min(count, rows_.size());
    for (std::size_t index = 0; index < rows_.size(); ++index) rows_[index]->setVisible(index < shown_);
    more_ = total_ - static_cast<std::int64_t>(shown_);
    moreLine_->setText(more_ > 0 ? QString::fromStdString(formatted("+ %lld more", {more_})) : QString());
    moreLine_->setVisible(more_ > 0);
    // A changed spacer moves nothing by itself: the layout has to be invalidated before the new
    // size counts.
    if (gap_) gap_->changeSize(0, more_ > 0 && shown_ > 0 ? moreGap : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Placed now, not at the next pass of the event loop: a picture may be taken first.
    layout()->invalidate();
    layout()->activate();
}

} // namespace Pelloran
