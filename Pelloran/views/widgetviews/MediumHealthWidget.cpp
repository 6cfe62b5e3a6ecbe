/*
 * Lays out the medium widget as a row of three: a left column of fixed width, an upright hairline
 * and a right column that takes the rest. With no drive to show, the constructor puts in the
 * placeholder and returns at once, and everything after that return relies on a drive being there.
 * The function that makes hairlines lives here too and also serves the large widget, which uses it
 * lying.
 */
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ConnectionIcon.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/state/widgetmodel/WidgetLines.h"
#include "Pelloran/views/widgetviews/AwayTag.h"
#include "Pelloran/views/widgetviews/FamilyViews.h"
#include "Pelloran/views/widgetviews/Stack.h"
#include "Pelloran/views/widgetviews/StatViews.h"
#include "Pelloran/views/widgetviews/VolumeViews.h"
#include "Pelloran/views/widgetviews/WidgetActions.h"
#include "Pelloran/views/widgetviews/WidgetCaption.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace Pelloran {

namespace {

// Fills whatever box it is given with one colour. It has no size hint of its own, so its maker
// must fix the thickness.
class HairlineRule : public QWidget {
public:
    explicit HairlineRule(const QColor& color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

} // namespace

// The thickness is fixed at 1 and the other direction expands, so a layout draws the rule out to
// the length it has. The rule is made without a parent and gets one when it is added to a layout.
QWidget* widgetHairline(const QColor& color, bool vertical)
{
    auto* rule = new HairlineRule(color);
    if (vertical) {
        rule->setFixedWidth(1);
        rule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        rule->setFixedHeight(1);
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    return rule;
}

MediumHealthWidget::MediumHealthWidget(const HealthEntry& entry, const WidgetEnvironment& environment, QWidget* parent)
    : QWidget(parent)
{
    // Has to come before the stack below: the placeholder brings a layout for this widget, and a
    // widget can hold only one.
    if (placeholderInstead(this, entry, environment)) return;
    const Palette palette(environment.scheme);
    const auto drive = entry.shownDrive();
    const bool missing = entry.chosenDriveMissing();
    const double dim = dimming(entry);
    Stack row(Stack::Axis::horizontal, 16, Qt::AlignVCenter, this);

    auto* left = new QWidget;
    // Fixed, so that a long name has to fit the column and cannot push the hairline aside.
    left->setFixedWidth(112);
    Stack leftStack(Stack::Axis::vertical, 6, Qt::AlignLeft, left);
    leftStack.add(dimmed(makeWidgetCore(*drive, 76, environment), dim));
    // Keeps the ring at the top of the column and the name and status at its bottom.
    leftStack.spacer(0);
    leftStack.fill(widgetText(drive->name, widgetTextStyle(12.5, FontWeight::semibold, palette.ink)));
    leftStack.fill(widgetText(WidgetLines::mediumStatus(entry, *drive),
                              widgetTextStyle(11, FontWeight::regular, missing ? palette.orange : palette.ink2, 0.8)));
    row.fill(left);
    row.fill(widgetHairline(palette.hairline, true));

    auto* right = new QWidget;
    Stack rightStack(Stack::Axis::vertical, 0, Qt::AlignLeft, right);
    Stack header(Stack::Axis::horizontal, 6, Qt::AlignVCenter);
    if (missing) header.add(makeAwayTag(environment, entry.chosenDriveHidden));
    else header.add(makeWidgetMeter(drive->tier, true, 0.7, environment));
    auto* glyph = new ConnectionIcon(drive->kind, palette.ink3, 12);
    glyph->setFixedSize(12, 12);
    header.add(glyph);
    header.spacer(4);
    header.add(new WidgetActions(entry, 16, environment));
    rightStack.add(header.layout());
    // This stack has a spacing of 0, so this spacer and the one before the footer alone part its
    // three blocks. Each keeps at least 4 points, and the two divide the spare height between
    // them.
    rightStack.spacer(4);
    if (entry.choice.showsVolumes()) {
        rightStack.fill(dimmed(new VolumeBars(VolumeBar::bars(*drive, entry.lowSpacePercent), 3, 1, true, palette), dim));
    } else {
        auto* stats = new QWidget;
        Stack statStack(Stack::Axis::vertical, 0, Qt::AlignLeft, stats);
        for (std::size_t index = 0; index < entry.choice.stats.size() && index < 3; ++index) {
            statStack.fill(new StatRow(entry.choice.stats[index], *drive, environment));
        }
        rightStack.fill(dimmed(stats, dim));
    }
    rightStack.spacer(4);
    // For an absent drive the footer tells when it was last seen, or gives the away line when
    // there is nothing to tell. A present drive leaves the footer to the line about the others.
    const NamedSentence footer =
        missing ? NamedSentence::words(entry.lastSeenLine().value_or(entry.awayLine())) : entry.mediumFooter();
    rightStack.fill(new WidgetText(footer, widgetTextStyle(10.5, FontWeight::regular, palette.ink3, 0.85)));
    row.fill(right, 1);
}

} // namespace Pelloran
