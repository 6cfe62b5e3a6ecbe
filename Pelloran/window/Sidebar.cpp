/*
 * Builds the side column: headings, drive rows and page rows above a footer with the app's own
 * figures. A model change, a new page or a new colour scheme leads to reload(), which empties the
 * layout, reuses the rows whose keys are still listed and makes the others. Clicks run the other
 * way: a drive row sets the model's selection through clickDrive(), a page row passes through go()
 * to pageRequest_ or setPage(). The heights of list and footer meet in publish(), which hands the
 * column's total to the window chrome once both are above zero.
 */
#include "Pelloran/window/Sidebar.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/kit/ConnectionIcon.h"
#include "Pelloran/kit/EjectIcon.h"
#include "Pelloran/kit/AnimatedValue.h"
#include "Pelloran/kit/ButtonLook.h"
#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Mirror.h"
#include "Pelloran/kit/RAIDLabel.h"
#include "Pelloran/kit/StyledMenu.h"
#include "Pelloran/kit/Tier.h"
#include "Pelloran/kit/Transaction.h"
#include "Pelloran/model/CommonWording.h"
#include "Pelloran/model/RAIDGroup.h"
#include "Pelloran/window/PageIcon.h"
#include "Pelloran/window/PlainText.h"
#include "Pelloran/window/RenderRun.h"
#include "Pelloran/window/SidebarFooter.h"
#include "Pelloran/window/WindowChrome.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace Pelloran {

namespace {

constexpr int sidePadding = 10;
constexpr int bottomPadding = 12;
constexpr int footerGap = 24;
constexpr int columnWidth = Sidebar::sidebarWidth - 2 * sidePadding;

QString upper(const std::string& text) { return QString::fromStdString(text).toUpper(); }

// An ejected drive, one being mounted again and one that failed to mount are marked whatever the
// drive says of itself. While an eject is running or after it was refused, the drive's own mounted
// state decides, as it does when there is no state.
bool marksEject(const std::optional<WindowModel::EjectState>& state, const DriveSummary& drive)
{
    if (state) {
        switch (*state) {
        case WindowModel::EjectState::ejected:
        case WindowModel::EjectState::mounting:
        case WindowModel::EjectState::mountFailed: return true;
        case WindowModel::EjectState::refused:
        case WindowModel::EjectState::ejecting: break;
        }
    }
    return drive.isNotMounted();
}

// A heading over a group: monospaced capitals in ink3.
class SidebarHeading : public QWidget {
public:
    SidebarHeading(const QString& text, bool first, const Palette& palette, QWidget* parent)
        : QWidget(parent), text_(text), top_(first ? 2 : 16), color_(palette.ink3)
    {
        font_ = Fonts::monospaced(10, FontWeight::medium);
        if (appUsesTracking()) Fonts::setTracking(font_, 1.4);
        const QFontMetricsF metrics(font_);
        // Rounded up so the fixed whole-number height does not cut the text: with a text height of
        // 12.4 the first heading takes ceil(2 + 12.4 + 8) = 23, a later one 37.
        setFixedHeight(static_cast<int>(std::ceil(top_ + metrics.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(color_);
        const QFontMetricsF metrics(font_);
        painter.drawText(Mirror::rect(*this, QRectF(sidePadding, top_, width() - 2 * sidePadding, metrics.height())),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(text_, Qt::ElideRight, width() - 2 * sidePadding));
    }

private:
    QString text_;
    int top_;
    QColor color_;
    QFont font_;
};

// A row's title: regular when plain, medium when emphasised. The weights
// cannot be blended, so while the emphasis moves the two cross-fade.
void paintRowTitle(QPainter& painter, const QRectF& box, const QString& title, double emphasis, const QColor& plain,
                   const QColor& strong)
{
    const QColor color = mixed(plain, strong, emphasis);
    painter.save();
    // The caller's opacity is the base for both passes, so the dimming of a drive row with an
    // eject mark survives. At an emphasis of 0.3 the regular weight is drawn at 0.7 of it and the
    // medium at 0.3, both in the same mixed colour.
    const double base = painter.opacity();
    for (const bool medium : {false, true}) {
        const double share = medium ? emphasis : 1 - emphasis;
        // At rest one of the two shares is 0, so a settled title is drawn once. A value past
        // either end gives a negative share, which is skipped too.
        if (share <= 0) continue;
        const QFont font = Fonts::system(13, medium ? FontWeight::medium : FontWeight::regular);
        painter.setFont(font);
        painter.setPen(color);
        painter.setOpacity(base * share);
        // Elided for each weight by itself, since the two have different widths and may cut the
        // title at different letters.
        const QString shown = QFontMetricsF(font).elidedText(title, Qt::ElideRight, box.width());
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

// Base of both row kinds. Its emphasis runs from 0 (plain) to 1 (selected or current), and each
// step of the value asks for a repaint; rowEmphasis() reads it through this type without knowing
// which kind of row it has.
class SidebarRow : public QAbstractButton {
public:
    explicit SidebarRow(QWidget* parent) : QAbstractButton(parent), emphasis_(0, [this] { update(); }) {}

    double emphasis() const { return emphasis_.value(); }

protected:
    AnimatedValue emphasis_;
};

class SidebarPageRow : public SidebarRow {
public:
    SidebarPageRow(Page page, const Palette& palette, QWidget* parent)
        : SidebarRow(parent), page_(page), palette_(palette)
    {
        setFixedHeight(Sidebar::rowHeight);
        setCursor(Qt::PointingHandCursor);
        // The object name is the same raw value that keys the row in pageRows_.
        setObjectName(QString::fromUtf8(rawValue(page).data(), static_cast<int>(rawValue(page).size())));
        setAccessibleName(QString::fromStdString(title(page)));
        // Checked stands for the current page, so screen readers say which
        // page is shown; only the window's page sets it, never a click.
        setCheckable(true);
    }

    bool isCurrent() const { return current_; }

    void setCurrent(bool current, std::optional<Motion::Spring> animation)
    {
        // Set before the early return, so the checked state agrees with the page even when
        // current_ has not changed.
        setChecked(current);
        if (current == current_) return;
        current_ = current;
        emphasise(emphasis_, current, animation);
        update();
    }

protected:
    // QAbstractButton calls this on a click to toggle a checkable button. Left empty, it keeps a
    // click from changing the checked state, which then waits for setCurrent().
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double t = emphasis();
        const double iconTop = (height() - 15) / 2.0;
        paintPageIcon(painter, page_, Mirror::rect(*this, QRectF(sidePadding, iconTop, 15, 15)),
                      mixed(palette_.ink3, palette_.violet, t));
        // The title starts at 10 + 15 + 10 = 35, past the icon and its gap, and ends 10 before the
        // right edge.
        const QRectF textBox(sidePadding + 15 + 10, 0, width() - (sidePadding + 15 + 10) - sidePadding, height());
        paintRowTitle(painter, Mirror::rect(*this, textBox), QString::fromStdString(title(page_)), t, palette_.ink2,
                      palette_.ink);
    }

private:
    Page page_;
    bool current_ = false;
    Palette palette_;
};

// Row of one drive: connection icon, name, eject mark when there is one, and tag. The box
// functions give left-to-right geometry used by both painting and tooltips; Mirror turns it for
// the layout direction at the point of use.
class SidebarDriveRow : public SidebarRow {
public:
    SidebarDriveRow(const DriveSummary& drive, ColorScheme scheme, const Palette& palette, Sidebar& sidebar,
                    QWidget* parent)
        : SidebarRow(parent), drive_(drive), scheme_(scheme), palette_(palette), sidebar_(sidebar)
    {
        setFixedHeight(Sidebar::rowHeight);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QString::fromStdString(drive.listKey()));
        // The handler reads drive_ at the time of the click, so a row reused for changed facts
        // passes on the latest ones.
        connect(this, &QAbstractButton::clicked, this, [this] { sidebar_.clickDrive(drive_); });
        setDrive(drive, false);
    }

    const DriveSummary& drive() const { return drive_; }
    bool isSelected() const { return selected_; }
    bool showsEjectMark() const { return ejectMark_; }

    // The row keeps its place while its drive's facts change (a USB drive
    // that comes back under a new identifier keeps its row key).
    void setDrive(const DriveSummary& drive, bool ejectMark)
    {
        drive_ = drive;
        ejectMark_ = ejectMark;
        setAccessibleName(QString::fromStdString(formatted(
            "%@, %@, %@", {drive.name, drive.connectionLine(), name(drive.tier)})));
        update();
    }

    void setSelected(bool selected, std::optional<Motion::Spring> animation)
    {
        if (selected == selected_) return;
        selected_ = selected;
        emphasise(emphasis_, selected, animation);
        update();
    }

protected:
    QFont tagFont() const
    {
        QFont font = Fonts::monospaced(9.5, FontWeight::medium);
        if (appUsesTracking()) Fonts::setTracking(font, 0.95);
        return font;
    }

    QRectF iconBox() const { return QRectF(sidePadding, (height() - 15) / 2.0, 15, 15); }

    QRectF tagBox() const
    {
        const double tagWidth = QFontMetricsF(tagFont()).horizontalAdvance(QString::fromStdString(drive_.sidebarTag()));
        return QRectF(width() - sidePadding - tagWidth, 0, tagWidth, height());
    }

    // Depends on the tag's width, so the mark moves when the tag changes. Without a mark the
    // rectangle is empty, and callers check ejectMark_ before using it.
    QRectF ejectBox() const
    {
        if (!ejectMark_) return {};
        return QRectF(tagBox().left() - 10 - 9, (height() - 9) / 2.0, 9, 9);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set on the painter before anything is drawn, so it carries over to the parts that
        // follow; paintRowTitle() multiplies its own shares into it.
        if (ejectMark_) painter.setOpacity(0.55);
        const double t = emphasis();
        QColor signalColor = signal(drive_.tier, scheme_).color();
        // The icon's colour has an alpha of 0.7 in a plain row and reaches 1.0 in a selected one.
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
        // In a row 200 wide with a tag of 30, the tag starts at 160 and the mark at 141; less the
        // 24 of spacing the name may reach 117, and from 35 that leaves 82. The lower bound of 0
        // keeps a very wide tag from giving a negative width.
        const double nameWidth = std::max(0.0, trailing - nameLeft);
        paintRowTitle(painter, Mirror::rect(*this, QRectF(nameLeft, 0, nameWidth, height())),
                      QString::fromStdString(drive_.name), t, palette_.ink2, palette_.ink);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            // Hit tests are worked out in the row's left-to-right geometry.
            const QPointF at(Mirror::x(*this, help->pos().x()), help->pos().y());
            QString tip;
            if (iconBox().contains(at) || tagBox().contains(at)) {
                tip = plainToolTip(QString::fromStdString(drive_.connectionLine()));
            } else if (ejectMark_ && ejectBox().adjusted(-2, -2, 2, 2).contains(at)) {
                tip = plainToolTip(QString::fromStdString(Pelloran::text("Not mounted · safe to unplug")));
            }
            // Away from the icon, tag and mark the tip is empty, and hiding it removes a text
            // still showing from another part of the row.
            if (tip.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QAbstractButton::event(event);
    }

    // Builds the menu afresh each time from the sidebar's items, so it matches the drive's state
    // at the moment it opens.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        styleMenu(menu, scheme_);
        for (const Sidebar::MenuItem& item : sidebar_.menuItems(drive_)) {
            // exec() runs an event loop of its own, in which a reload can give this row other
            // facts. Each entry therefore holds copies of its action and drive and calls the
            // sidebar directly, acting on the drive the menu was opened for.
            const auto action = item.action;
            const DriveSummary drive = drive_;
            Sidebar* sidebar = &sidebar_;
            menu.addAction(plainMenuText(item.title), [sidebar, action, drive] { sidebar->perform(action, drive); });
        }
        menu.exec(event->globalPos());
    }

private:
    DriveSummary drive_;
    bool selected_ = false;
    bool ejectMark_ = false;
    ColorScheme scheme_;
    Palette palette_;
    Sidebar& sidebar_;
};

} // namespace

QColor sidebarMaterial(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(18, 15, 28, 0.58) : srgb(241, 239, 247, 0.74);
}

// The list and footer have to exist before the first reload(), which fills and measures them; that
// is why it comes last.
Sidebar::Sidebar(WindowModel& model, ColorScheme scheme, double topPadding, WindowChrome& chrome, QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme), palette_(scheme), topPadding_(topPadding), chrome_(chrome)
{
    setFixedWidth(sidebarWidth);
    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(1);
    // A store shot has no footer, so footer_ is tested wherever it is used later.
    if (!RenderRun::storeShot()) {
        footer_ = new SidebarFooter(
            palette_, [this](Page page) { go(page); }, [this](double height) { footerMeasured(height); }, this);
    }
    connect(&model_, &WindowModel::changed, this, [this] { reload(); });
    reload();
}

// With nothing selected the pages are those of a computer's own disk with full data. Any other
// drive has the overview alone, and the health-data limit is tested after that, so it matters just
// for the system disk.
std::vector<Page> Sidebar::insightPages(const std::optional<DriveSummary>& selected)
{
    if (!selected) return {Page::overview, Page::swap, Page::writes, Page::forecast, Page::history};
    if (!selected->isSystemDisk()) return {Page::overview};
    // A disk without health data (a Linux computer's virtio disk) has no life to forecast nor readings of it to show.
    if (selected->tier == Tier::limited) return {Page::overview, Page::swap, Page::writes};
    return {Page::overview, Page::swap, Page::writes, Page::forecast, Page::history};
}

// Mounting again and ejecting exclude each other, the first taking precedence. The check entry is
// added in every case, so the menu is not empty even for a drive that offers nothing else.
std::vector<Sidebar::MenuItem> Sidebar::menuItems(const DriveSummary& drive) const
{
    std::vector<MenuItem> items;
    if (model_.canMountAgain(drive)) {
        items.push_back({MenuItem::Action::mountAgain, qText(formatted("Mount %@ again", {drive.name}))});
    } else if (drive.canEject() && model_.ejectAvailable()) {
        // For a RAID member the title is worded with the set's name and member count instead of
        // the drive's name.
        const std::string title = drive.raid ? CommonWording::raidMemberEjectHelp(drive.raid->setName,
                                                                                   drive.raid->memberCount)
                                             : formatted("Eject %@", {drive.name});
        items.push_back({MenuItem::Action::eject, qText(title)});
    }
    if (drive.offersUSBCheck(model_.usbAccessAvailable(drive))) {
        items.push_back({MenuItem::Action::usbCheck, qText(text("Check health over USB"))});
    }
    items.push_back({MenuItem::Action::checkNow, qText(text("Check now"))});
    return items;
}

void Sidebar::perform(const MenuItem::Action action, const DriveSummary& drive)
{
    switch (action) {
    case MenuItem::Action::mountAgain: model_.mountAgain(drive); break;
    case MenuItem::Action::eject: model_.eject(drive); break;
    case MenuItem::Action::usbCheck: model_.startUSBRead(drive); break;
    // Refreshes the model as a whole; the drive is not used here.
    case MenuItem::Action::checkNow: model_.refresh(); break;
    }
}

void Sidebar::clickDrive(const DriveSummary& drive)
{
    // Must live until the end of the function: a reload caused by the new selection asks
    // Transaction for its animation, and finds the snappy spring while this object exists.
    const Transaction click(Motion::snappy);
    model_.setSelectedID(drive.id);
    // A drive page stays open and shows the new drive; from any other page the click leads to the
    // overview, as no drive row is selected there.
    if (!isDrivePage(page_)) go(Page::overview);
}

// With a page request handler set, the handler decides and page_ stays as it is until setPage() is
// called. Without one the sidebar switches by itself.
void Sidebar::go(Page page)
{
    const Transaction click(Motion::snappy);
    if (pageRequest_) pageRequest_(page);
    else setPage(page);
}

void Sidebar::setPage(Page page)
{
    // Choosing the page already shown causes no rebuild.
    if (page_ == page) return;
    page_ = page;
    reload();
}

// Rows copy the palette when they are made, so they are replaced rather than recoloured. The new
// ones show their selected state at once, without a spring.
void Sidebar::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    palette_ = Palette(scheme);
    // The rows are drawn again in the new colours.
    for (auto* table : {&driveRows_, &pageRows_}) {
        for (const auto& [key, row] : *table) {
            // Taken out of the layout first: with the tables cleared, reload() would no longer
            // know these rows as lasting and would delete them on the spot instead of letting
            // deleteLater() do it.
            listLayout_->removeWidget(row);
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        table->clear();
    }
    if (footer_) footer_->setTheme(palette_);
    reload();
}

std::uint64_t Sidebar::ownBytes(std::uint64_t selfWrittenBytes, std::uint64_t benchmarkBytes)
{
    // Both figures are unsigned, so the smaller is subtracted to keep the result from wrapping:
    // 500 written with 200 from benchmarks gives 300, while 100 with 300 gives 0.
    return selfWrittenBytes - std::min(benchmarkBytes, selfWrittenBytes);
}

std::optional<double> Sidebar::cpuPercent(const SystemStats& system)
{
    // Below 20 seconds of running time no figure is given; exactly 20 is enough. The negated test
    // would also turn away a NaN.
    if (!(system.selfAliveSeconds >= 20)) return std::nullopt;
    return system.selfCPUPercent;
}

void Sidebar::addHeading(const char* key, bool first)
{
    listLayout_->addWidget(new SidebarHeading(upper(text(key)), first, palette_, list_));
}

// Finds the drive's row by key or makes one, then appends it to the emptied layout, so the order
// of calls is the order on screen. Rows entered in kept become the next driveRows_; reload() drops
// the old ones missing from it.
void Sidebar::addDriveRow(const DriveSummary& drive, bool selected, std::optional<Motion::Spring> animation,
                          std::map<std::string, QAbstractButton*>& kept)
{
    const bool mark = marksEject(model_.ejectState(drive.id), drive);
    const std::string key = drive.listKey();
    SidebarDriveRow* row = nullptr;
    if (kept.count(key) > 0) {
        // Two drives under one row key: the second gets a row of its own for
        // this evaluation only (rows outside the table go at the next one).
        row = new SidebarDriveRow(drive, scheme_, palette_, *this, list_);
        row->setDrive(drive, mark);
        row->setSelected(selected, std::nullopt);
        listLayout_->addWidget(row);
        return;
    }
    if (const auto found = driveRows_.find(key); found != driveRows_.end()) {
        // The cast holds because driveRows_ takes its entries from this method alone, which stores
        // nothing but drive rows.
        row = static_cast<SidebarDriveRow*>(found->second);
        row->setDrive(drive, mark);
        row->setSelected(selected, animation);
    } else {
        // A row that was not there before shows its state at once.
        row = new SidebarDriveRow(drive, scheme_, palette_, *this, list_);
        row->setDrive(drive, mark);
        row->setSelected(selected, std::nullopt);
    }
    kept.emplace(key, row);
    listLayout_->addWidget(row);
}

void Sidebar::addPageRow(Page page, std::optional<Motion::Spring> animation,
                         std::map<std::string, QAbstractButton*>& kept)
{
    const std::string key(rawValue(page));
    SidebarPageRow* row = nullptr;
    if (const auto found = pageRows_.find(key); found != pageRows_.end()) {
        row = static_cast<SidebarPageRow*>(found->second);
        row->setCurrent(page == page_, animation);
    } else {
        row = new SidebarPageRow(page, palette_, list_);
        row->setCurrent(page == page_, std::nullopt);
        // Connected just when the row is made. Doing it for a reused row as well would call go()
        // once more per click after each reload.
        connect(row, &QAbstractButton::clicked, this, [this, page] { go(page); });
    }
    kept.emplace(key, row);
    listLayout_->addWidget(row);
}

// Looks up a drive's list key or a page's raw value, drives first. A name in neither table gives
// no value, and so does the extra row of a duplicate key, which is not stored.
std::optional<double> Sidebar::rowEmphasis(const std::string& rowName) const
{
    for (const auto* rows : {&driveRows_, &pageRows_}) {
        if (const auto found = rows->find(rowName); found != rows->end()) {
            return static_cast<const SidebarRow*>(found->second)->emphasis();
        }
    }
    return std::nullopt;
}

// Works in a fixed order: empty the layout, choose the animations, add rows while collecting the
// kept ones, drop the old rows, then measure. The old tables must stay untouched until the new
// lists are complete, because the add methods look for reusable rows in them.
void Sidebar::reload()
{
    // Drive and page rows stay from one evaluation to the next (so a change
    // of selection can move along its spring); headings and RAID labels are
    // drawn afresh.
    std::set<const QWidget*> lasting;
    for (const auto* table : {&driveRows_, &pageRows_}) {
        for (const auto& entry : *table) lasting.insert(entry.second);
    }
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // takeAt() hands over the layout item but leaves the widget alive, so headings, RAID
        // labels and extra rows are deleted here. Lasting rows lose their item alone and get a new
        // one when added again.
        if (lasting.count(item->widget()) == 0) delete item->widget();
        delete item;
    }
    const std::vector<DriveSummary> drives = model_.drives();
    const std::optional<DriveSummary> selected = model_.selectedDrive();
    const auto isSelected = [&](const DriveSummary& drive) {
        // Compared by list key, not by id, so a drive that returned under a new identifier still
        // counts as selected. On a page that is not about a drive, no drive row is.
        return isDrivePage(page_) && selected && selected->listKey() == drive.listKey();
    };
    // No selection counts like the computer's own drive, in line with insightPages().
    const bool external = selected && !selected->isSystemDisk();
    // Whatever changes together with a switch of the selection between the
    // computer's own drive and any other changes at once (and so does what
    // a transaction without animation changes). Otherwise drive rows follow
    // the transaction of the change (a click's snappy spring), and page rows
    // move to a new current page with the snappy spring of their own accord.
    const bool externalSwitched = shownExternal_ && *shownExternal_ != external;
    shownExternal_ = external;
    const std::optional<Motion::Spring> driveAnimation =
        externalSwitched ? std::nullopt : Transaction::animation();
    const std::optional<Motion::Spring> pageAnimation = externalSwitched || Transaction::disablesAnimation()
                                                            ? std::nullopt
                                                            : std::optional<Motion::Spring>(Motion::snappy);

    std::map<std::string, QAbstractButton*> keptDrives;
    std::map<std::string, QAbstractButton*> keptPages;
    addHeading("Drives", true);
    for (const DriveSummary& drive : drives) {
        // RAID members are left out here and listed below under their group's label.
        if (!drive.raid) addDriveRow(drive, isSelected(drive), driveAnimation, keptDrives);
    }
    for (const RAIDGroup& group : RAIDGroup::groups(drives)) {
        // The label's facts come from the group's first member; an empty group has none.
        const std::optional<DriveKit::RAIDInfo> facts =
            group.drives.empty() ? std::nullopt : group.drives.front().raid;
        auto* holder = new QWidget(list_);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(sidePadding, 8, sidePadding, 2);
        holderLayout->addWidget(
            new RAIDLabel(raidLabelText(group.name, group.level, group.status, facts), palette_, 9.5, holder));
        listLayout_->addWidget(holder);
        for (const DriveSummary& member : group.drives) {
            addDriveRow(member, isSelected(member), driveAnimation, keptDrives);
        }
    }

    addHeading("Insights", false);
    for (const Page page : insightPages(selected)) addPageRow(page, pageAnimation, keptPages);
    addHeading("Tools", false);
    addPageRow(Page::healthData, pageAnimation, keptPages);
    addPageRow(Page::report, pageAnimation, keptPages);

    // Rows no longer listed go; the rest keep the list's order among the
    // column's children too (what reads them in order finds them so).
    for (auto* table : {&driveRows_, &pageRows_}) {
        const auto& kept = table == &driveRows_ ? keptDrives : keptPages;
        for (const auto& [key, row] : *table) {
            if (kept.find(key) != kept.end()) continue;
            // The row may be the one whose click led here: it goes once the click is over.
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    // Moved in after the clean-up, which compares the old tables with the new.
    driveRows_ = std::move(keptDrives);
    pageRows_ = std::move(keptPages);
    for (int index = 0; index < listLayout_->count(); ++index) {
        if (QWidget* widget = listLayout_->itemAt(index)->widget()) {
            // Raising each widget in layout order leaves the last on top, which puts the parent's
            // child list in the same order. Showing is needed because a child added to a visible
            // parent stays hidden until shown.
            widget->raise();
            widget->show();
        }
    }

    // Comes before the list is measured, so the total published below already has the footer's new
    // height.
    updateFooter();
    list_->setFixedWidth(columnWidth);
    // Makes the layout take in the changed rows before its size hint is read as the list's height.
    listLayout_->activate();
    const int height = listLayout_->sizeHint().height();
    list_->setFixedHeight(height);
    list_->move(sidePadding, static_cast<int>(topPadding_));
    listMeasured(height);
    update();
}

void Sidebar::updateFooter()
{
    if (!footer_) return;
    const SystemStats system = model_.system();
    const std::uint64_t bench = model_.benchmarkBytes();
    // Benchmark bytes are taken out of the app's own figure and passed separately, so they are not
    // counted twice.
    footer_->setFigures(ownBytes(system.selfWrittenBytes, bench), cpuPercent(system), bench);
    footer_->setPage(page_);
    footer_->setFixedWidth(columnWidth);
    // The width is fixed first, as the height asked for is the one at that width.
    const int height = footer_->heightForWidth(columnWidth);
    footer_->setFixedHeight(height);
    footerMeasured(height);
}

void Sidebar::resizeEvent(QResizeEvent*)
{
    // The footer hangs from the bottom edge and has to be moved with each new height, while the
    // list keeps its place at the top.
    if (footer_) footer_->move(sidePadding, height() - bottomPadding - footer_->height());
}

void Sidebar::listMeasured(double height)
{
    // An unchanged height ends here, so a reload that merely alters colours or names proposes no
    // new window height.
    if (height == listHeight_) return;
    listHeight_ = height;
    publish();
}

// Reached from updateFooter() and from the footer's own callback.
void Sidebar::footerMeasured(double height)
{
    if (height == footerHeight_) return;
    footerHeight_ = height;
    // The footer grows upwards: in a column 600 high, a footer of 80 starts at 600 - 12 - 80 =
    // 508.
    if (footer_) footer_->move(sidePadding, this->height() - bottomPadding - static_cast<int>(height));
    publish();
}

void Sidebar::publish()
{
    // Until both parts are measured the sum would be too small, so nothing is proposed.
    if (!(listHeight_ > 0 && footerHeight_ > 0)) return;
    // A top padding of 50, a list of 300 and a footer of 80 give 50 + 300 + 24 + 80 + 12 = 466.
    // The height is set before proposeHeight() is called.
    chrome_.setSidebarHeight(topPadding_ + listHeight_ + footerGap + footerHeight_ + bottomPadding);
    chrome_.proposeHeight();
}

// The column draws nothing itself; its rows, labels and footer paint their own areas.
void Sidebar::paintEvent(QPaintEvent*) {}

} // namespace Pelloran
