/*
 * Draws the sidebar's group headings and its page and drive rows by hand, and passes a drive row's
 * clicks and menu choices on to the sidebar. A setter stores the new state and moves the row's
 * emphasis to 0 or 1. The paint code reads that value each time to mix colours and title weights,
 * so a half-finished animation needs no state of its own. Boxes are worked out in left-to-right
 * coordinates and go through Mirror just before drawing. Tooltips use the same boxes, with the
 * pointer mirrored instead.
 */
#include "Pelloran/views/window/SidebarRow.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/ConnectionIcon.h"
#include "Pelloran/views/kit/EjectIcon.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/StyledMenu.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/window/PageIcon.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// The corners the focus ring follows inside a row.
constexpr double rowRingRadius = 10;

// A row's title: regular when plain, medium when emphasised. The weights
// cannot be blended, so while the emphasis moves the two cross-fade.
void paintRowTitle(QPainter& painter, const QRectF& box, const QString& title, double emphasis, const QColor& plain,
                   const QColor& strong)
{
    const QColor color = mixed(plain, strong, emphasis);
    painter.save();
    // Each share multiplies the opacity the painter arrives with, because a drive row may already
    // have dimmed it. At 0.55 and an emphasis of 0.25, the regular title is drawn at 0.4125 and
    // the medium one at 0.1375.
    const double base = painter.opacity();
    for (const bool medium : {false, true}) {
        const double share = medium ? emphasis : 1 - emphasis;
        if (share <= 0) continue;
        const QFont font = Fonts::system(13, medium ? FontWeight::medium : FontWeight::regular);
        painter.setFont(font);
        painter.setPen(color);
        painter.setOpacity(base * share);
        // Elided separately for each weight, since the two fonts have different widths and may cut
        // the title at different places.
        const QString shown = Mirror::elided(QFontMetricsF(font), title, box.width());
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }
    painter.restore();
}

// How a row moves to a new emphasis: along the spring when there is one and
// no render run draws the final state, else at once.
void emphasise(AnimatedValue& emphasis, bool on, std::optional<Motion::Spring> animation)
{
    const double target = on ? 1 : 0;
    if (animation && !RenderRun::active()) emphasis.animateTo(target, *animation);
    else emphasis.set(target);
}

} // namespace

SidebarHeading::SidebarHeading(const QString& text, bool first, const Palette& palette, QWidget* parent)
    : QWidget(parent), text_(text), top_(first ? 2 : 16), color_(palette.ink3)
{
    font_ = Fonts::monospaced(10, FontWeight::medium);
    Fonts::setTracking(font_, 1.4);
    // As tall as its words are drawn: a script the face lacks comes in a taller face.
    setFixedHeight(static_cast<int>(std::ceil(top_ + Fonts::line(font_, text_).height() + 8)));
}

void SidebarHeading::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    const QFontMetricsF metrics(font_);
    // The same measure as the constructor used for the fixed height, so a taller substitute face
    // still fits its box.
    const double lineHeight = Fonts::line(font_, text_).height();
    painter.drawText(Mirror::rect(*this, QRectF(SidebarRow::sidePadding, top_, width() - 2 * SidebarRow::sidePadding, lineHeight)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     Mirror::elided(metrics, text_, width() - 2 * SidebarRow::sidePadding));
}

// The lambda captures the palette by reference, not as a copy. Callers must pass one that lives as
// long as the row, which is why both constructors hand over their member and not their parameter.
void SidebarRow::ringInside(const Palette& palette)
{
    FocusRings::add(*this, [this, &palette] { return focusRingInside(QRectF(rect()), rowRingRadius, palette); });
}

SidebarPageRow::SidebarPageRow(Page page, const Palette& palette, QWidget* parent)
    : SidebarRow(parent), page_(page), palette_(palette)
{
    ringInside(palette_);
    setFixedHeight(Sidebar::rowHeight);
    setCursor(Qt::PointingHandCursor);
    // The length is passed along with the data, so the raw value needs no terminating zero.
    setObjectName(QString::fromUtf8(rawValue(page).data(), static_cast<int>(rawValue(page).size())));
    setAccessibleName(QString::fromStdString(title(page)));
    // Checked stands for the current page, so screen readers say which
    // page is shown; only the window's page sets it, never a click.
    setCheckable(true);
}

// The checked state is set before the early return, so it is brought into line even when the page
// has not changed. The emphasis moves only on a real change, so repeated calls do not restart a
// running spring.
void SidebarPageRow::setCurrent(bool current, std::optional<Motion::Spring> animation)
{
    setChecked(current);
    if (current == current_) return;
    current_ = current;
    emphasise(emphasis_, current, animation);
    update();
}

void SidebarPageRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = emphasis();
    const double iconTop = (height() - 15) / 2.0;
    paintPageIcon(painter, page_, Mirror::rect(*this, QRectF(sidePadding, iconTop, 15, 15)),
                  mixed(palette_.ink3, palette_.violet, t));
    // The title starts at 10 + 15 + 10 = 35, after the padding, the icon and a gap, and ends one
    // padding before the far edge. In a row 200 wide it gets 155.
    const QRectF textBox(sidePadding + 15 + 10, 0, width() - (sidePadding + 15 + 10) - sidePadding, height());
    paintRowTitle(painter, Mirror::rect(*this, textBox), QString::fromStdString(title(page_)), t, palette_.ink2,
                  palette_.ink);
}

// The click handler reads the stored drive when the click comes, so it passes on whatever setDrive
// stored last. The object name is taken once, from the first drive's list key, and later calls to
// setDrive leave it alone. The sidebar is held by reference and must outlive the row's use of it.
SidebarDriveRow::SidebarDriveRow(const DriveSummary& drive, ColorScheme scheme, const Palette& palette, Sidebar& sidebar,
                                 QWidget* parent)
    : SidebarRow(parent), drive_(drive), scheme_(scheme), palette_(palette), sidebar_(sidebar)
{
    ringInside(palette_);
    setFixedHeight(Sidebar::rowHeight);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QString::fromStdString(drive.listKey().text()));
    connect(this, &QAbstractButton::clicked, this, [this] { sidebar_.clickDrive(drive_); });
    setDrive(drive, false);
}

// Nothing measured is kept between calls: the boxes are computed from the stored drive and mark
// whenever they are asked for, so a new tag or mark moves the layout at the next paint. The
// accessible name is text of its own and has to be rebuilt here.
void SidebarDriveRow::setDrive(const DriveSummary& drive, bool ejectMark)
{
    drive_ = drive;
    ejectMark_ = ejectMark;
    setAccessibleName(QString::fromStdString(formatted(
        "%@, %@, %@", {drive.name, drive.connectionLine(), name(drive.tier)})));
    update();
}

void SidebarDriveRow::setSelected(bool selected, std::optional<Motion::Spring> animation)
{
    if (selected == selected_) return;
    selected_ = selected;
    emphasise(emphasis_, selected, animation);
    update();
}

// Shared by the measuring in tagBox and the drawing in paintEvent. If the two differed in size or
// tracking, the tag would no longer fit its box.
QFont SidebarDriveRow::tagFont() const
{
    QFont font = Fonts::monospaced(9.5, FontWeight::medium);
    Fonts::setTracking(font, 0.95);
    return font;
}

QRectF SidebarDriveRow::iconBox() const { return QRectF(sidePadding, (height() - 15) / 2.0, 15, 15); }

// Set against the trailing padding and as tall as the row. A tag 30 wide in a row 200 wide spans
// 160 to 190.
QRectF SidebarDriveRow::tagBox() const
{
    const double tagWidth = QFontMetricsF(tagFont()).horizontalAdvance(QString::fromStdString(drive_.sidebarTag()));
    return QRectF(width() - sidePadding - tagWidth, 0, tagWidth, height());
}

QRectF SidebarDriveRow::ejectBox() const
{
    // Without the mark the box is empty and sits at the origin, so callers test the mark first.
    // The tooltip's widened box would otherwise react in the row's corner.
    if (!ejectMark_) return {};
    return QRectF(tagBox().left() - 10 - 9, (height() - 9) / 2.0, 9, 9);
}

void SidebarDriveRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims everything painted after it: icon, tag, eject mark and name.
    if (ejectMark_) painter.setOpacity(0.55);
    const double t = emphasis();
    QColor signalColor = signal(drive_.tier, scheme_).color();
    // The icon's alpha runs from 0.7 on a plain row to 1 on a selected one; halfway through the
    // change it is 0.85.
    signalColor.setAlphaF(static_cast<float>(0.7 + 0.3 * t));
    paintConnectionIcon(painter, Mirror::rect(*this, iconBox()), drive_.kind, signalColor);

    const QRectF tag = tagBox();
    painter.setFont(tagFont());
    painter.setPen(palette_.ink3);
    painter.drawText(Mirror::rect(*this, tag), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                     QString::fromStdString(drive_.sidebarTag()));
    double trailing = tag.left();
    if (ejectMark_) {
        paintEjectIcon(painter, Mirror::rect(*this, ejectBox()), palette_.ink3);
        trailing = ejectBox().left();
    }
    // Spacing, the flexible space of at least 4 pt, spacing.
    trailing -= 10 + 4 + 10;
    // The name is the drive's own, drawn as plain text on one line.
    const double nameLeft = iconBox().right() + 10;
    // With a tag starting at 160, the eject mark starts at 141 and the name must end by 117. The
    // name begins at 35, so it gets 82, or 101 without the mark. A long tag in a narrow row could
    // make this negative, hence the floor of 0.
    const double nameWidth = std::max(0.0, trailing - nameLeft);
    paintRowTitle(painter, Mirror::rect(*this, QRectF(nameLeft, 0, nameWidth, height())),
                  QString::fromStdString(drive_.name), t, palette_.ink2, palette_.ink);
}

bool SidebarDriveRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Hit tests are worked out in the row's left-to-right geometry.
        const QPointF at(Mirror::x(*this, help->pos().x()), help->pos().y());
        QString tip;
        if (iconBox().contains(at) || tagBox().contains(at)) {
            tip = plainToolTip(QString::fromStdString(drive_.connectionLine()));
        } else if (ejectMark_ && ejectBox().adjusted(-2, -2, 2, 2).contains(at)) {
            // The 9 by 9 mark is a small target, so its box is widened by 2 on each side to 13 by
            // 13.
            tip = plainToolTip(QString::fromStdString(Pelloran::text("Not mounted · safe to unplug")));
        }
        // Over the name or a gap there is no tip, and one still showing from the icon or tag is
        // taken down.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QAbstractButton::event(event);
}

void SidebarDriveRow::contextMenuEvent(QContextMenuEvent* event)
{
    const auto items = sidebar_.menuItems(drive_);
    if (items.empty()) return; // a drive that is away offers nothing
    QMenu menu(this);
    styleMenu(menu, scheme_);
    for (const Sidebar::MenuItem& item : items) {
        const auto action = item.action;
        // The menu runs its own event loop, during which setDrive may replace the row's drive. The
        // copy keeps the action on the drive the menu was opened for.
        const DriveSummary drive = drive_;
        Sidebar* sidebar = &sidebar_;
        menu.addAction(plainMenuText(item.title), [sidebar, action, drive] { sidebar->perform(action, drive); });
    }
    menu.exec(event->globalPos());
}

} // namespace Pelloran
