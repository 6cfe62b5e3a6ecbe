/*
 * Keeps the window's left column in step with the model: the drive and page rows, the footer below
 * them, and the height the column needs. A model change reaches modelChanged, which rebuilds the
 * list through reload when something shown there differs and otherwise refreshes the footer's
 * figures. Clicks open a Transaction before they touch the model or the page, so that a reload
 * they cause finds the spring that moves the selection. Rows live on in driveRows_ and pageRows_
 * from one rebuild to the next. The measured heights of list and footer meet in publish, which
 * hands the total to WindowChrome.
 */
#include "Pelloran/views/window/Sidebar.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/RAIDLabel.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/kit/Transaction.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/SidebarFooter.h"
#include "Pelloran/views/window/SidebarRow.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

namespace Pelloran {

namespace {

constexpr int sidePadding = SidebarRow::sidePadding;
constexpr int bottomPadding = 12;
constexpr int footerGap = 24;
constexpr int columnWidth = Sidebar::sidebarWidth - 2 * sidePadding;

QString upper(const std::string& text) { return LanguageLook::capitals(QString::fromStdString(text)); }

// Whether the drive's row carries the eject mark. A finished eject, and the mounting that follows
// it, settle this whatever the drive reports. With no state, a refusal or an eject still under
// way, the drive's own isNotMounted decides.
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

} // namespace

QColor sidebarMaterial(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(18, 15, 28, 0.58) : srgb(241, 239, 247, 0.74);
}

Sidebar::Sidebar(WindowModel& model, ColorScheme scheme, double topPadding, WindowChrome& chrome, QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme), palette_(scheme), topPadding_(topPadding), chrome_(chrome)
{
    setFixedWidth(sidebarWidth);
    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(1);
    // A store shot has no footer: footerHeight_ then stays 0, and publish passes no height on to
    // the chrome.
    if (!RenderRun::storeShot()) {
        footer_ = new SidebarFooter(
            palette_, [this](Page page) { go(page); }, [this](double height) { footerMeasured(height); }, this);
    }
    connect(&model_, &WindowModel::changed, this, [this] { modelChanged(); });
    // The list is filled last, since reload needs the layout and the footer to be in place.
    reload();
}

// Takes a snapshot of what the list shows. ejectMarks runs parallel to drives, one entry per drive
// in the same order, so a changed eject state makes two snapshots differ even when the drives
// themselves compare equal.
Sidebar::ListShown Sidebar::listShown() const
{
    ListShown shown;
    shown.drives = model_.drives();
    for (const DriveSummary& drive : shown.drives) shown.ejectMarks.push_back(marksEject(model_.ejectState(drive), drive));
    shown.selected = model_.selectedDrive();
    shown.page = page_;
    return shown;
}

// Compares a fresh snapshot with the one reload last stored. Anything new that a row is to show
// must also be part of ListShown, or a change to it alone would end here with the footer refreshed
// and the row stale.
void Sidebar::modelChanged()
{
    if (listShown_ && *listShown_ == listShown()) {
        updateFooter();
        return;
    }
    reload();
}

std::vector<Page> Sidebar::insightPages(const std::optional<DriveSummary>& selected)
{
    if (!selected) return {Page::overview, Page::swap, Page::writes, Page::forecast, Page::history};
    // Asked before the tier, so a drive other than the system disk gets the overview alone
    // whatever its tier.
    if (!selected->isSystemDisk()) return {Page::overview};
    // A disk without health data (a Linux computer's virtio disk) has no life to forecast nor readings of it to show.
    if (selected->tier == Tier::limited) return {Page::overview, Page::swap, Page::writes};
    return {Page::overview, Page::swap, Page::writes, Page::forecast, Page::history};
}

namespace {

// The drive is out (ejected, or mounted again after it): a set that is out
// keeps its RAID facts while listed, yet offers no second eject.
bool outAfterEject(const std::optional<WindowModel::EjectState>& state)
{
    // Unlike marksEject, this does not ask whether the drive is mounted: a drive that is not
    // mounted but has no such state is not held back from the eject item here.
    return state && (*state == WindowModel::EjectState::ejected || *state == WindowModel::EjectState::mounting ||
                     *state == WindowModel::EjectState::mountFailed);
}

} // namespace

std::vector<Sidebar::MenuItem> Sidebar::menuItems(const DriveSummary& drive) const
{
    std::vector<MenuItem> items;
    // A drive that is away can be neither mounted, ejected nor read.
    if (model_.isAway(drive)) return items;
    // Mounting again takes the place of ejecting, so the menu holds at most one of the two.
    if (model_.canMountAgain(drive)) {
        items.push_back({MenuItem::Action::mountAgain, qText(formatted("Mount %@ again", {drive.name}))});
    } else if (drive.canEject() && model_.ejectAvailable() && !outAfterEject(model_.ejectState(drive))) {
        // For a member of a RAID set the title comes from the set's name and member count, not
        // from the drive's own name.
        const std::string title = drive.raid ? CommonWording::raidMemberEjectHelp(drive.raid->setName,
                                                                                   drive.raid->memberCount)
                                             : formatted("Eject %@", {drive.name});
        items.push_back({MenuItem::Action::eject, qText(title)});
    }
    if (drive.offersUSBCheck(model_.usbHandOverOffered(drive))) {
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
    // The refresh is asked of the model as a whole; the drive plays no part in it.
    case MenuItem::Action::checkNow: model_.refresh(); break;
    }
}

void Sidebar::clickDrive(const DriveSummary& drive)
{
    // The transaction has to be open before the model changes: a reload set off by the choice
    // reads Transaction::animation() while it runs, and without one the drive rows would jump to
    // their new state.
    const Transaction click(Motion::snappy);
    model_.chooseDrive(drive);
    if (!isDrivePage(page_)) go(Page::overview);
}

// With a request handler set, page_ stays as it is here and changes when setPage is called from
// outside. Without one the sidebar switches itself. The transaction spans both ways.
void Sidebar::go(Page page)
{
    const Transaction click(Motion::snappy);
    if (pageRequest_) pageRequest_(page);
    else setPage(page);
}

void Sidebar::setPage(Page page)
{
    if (page_ == page) return;
    page_ = page;
    reload();
}

void Sidebar::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    palette_ = Palette(scheme);
    // The rows are drawn again in the new colours.
    for (auto* table : {&driveRows_, &pageRows_}) {
        for (const auto& [key, row] : *table) {
            // The row leaves the layout before its table is cleared. Otherwise reload would come
            // upon it there, no longer find it among the lasting rows, and delete it on the spot
            // instead of leaving that to deleteLater.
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

// Takes the benchmark's share out of the bytes written, since the footer states it separately. The
// share is capped at the total because the counts are unsigned: 500 with 200 of benchmark gives
// 300, while 200 with 500 gives 0 and does not wrap round.
std::uint64_t Sidebar::ownBytes(std::uint64_t selfWrittenBytes, std::uint64_t benchmarkBytes)
{
    return selfWrittenBytes - std::min(benchmarkBytes, selfWrittenBytes);
}

// No figure until the process has been alive for 20 seconds: at 19 the result is empty and the
// footer's sentence leaves the CPU part out, at 20 the sampled value passes through unchanged.
std::optional<double> Sidebar::cpuPercent(const SystemStats& system)
{
    if (!(system.selfAliveSeconds >= 20)) return std::nullopt;
    return system.selfCPUPercent;
}

// The heading enters neither row table, which is why the next reload deletes it and a new one is
// made.
void Sidebar::addHeading(const char* key, bool first)
{
    listLayout_->addWidget(new SidebarHeading(upper(text(key)), first, palette_, list_));
}

// Reuses the row of the same key or makes a new one, and enters it in kept, which becomes
// driveRows_ at the end of reload. A row that is not entered there lasts until the next rebuild.
void Sidebar::addDriveRow(const DriveSummary& drive, bool selected, std::optional<Motion::Spring> animation,
                          std::map<std::string, QAbstractButton*>& kept)
{
    const bool mark = marksEject(model_.ejectState(drive), drive);
    const std::string key = drive.listKey().text();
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
        // The cast holds because driveRows_ is filled from this method's rows alone.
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
        // Connected once, when the row is made. A reused row keeps its connection, and connecting
        // it again would run go several times for one click.
        connect(row, &QAbstractButton::clicked, this, [this, page] { go(page); });
    }
    kept.emplace(key, row);
    listLayout_->addWidget(row);
}

// Looks among the drives first, then the pages. A second row under an already used drive key is in
// neither table, so the answer is that of the first.
std::optional<double> Sidebar::rowEmphasis(const std::string& rowName) const
{
    for (const auto* rows : {&driveRows_, &pageRows_}) {
        if (const auto found = rows->find(rowName); found != rows->end()) {
            return static_cast<const SidebarRow*>(found->second)->emphasis();
        }
    }
    return std::nullopt;
}

// Runs in a fixed order: take the snapshot, empty the layout, fill it again while collecting the
// kept rows, retire the rows left over, then measure. The references to drives and selection point
// into listShown_, so it must not be assigned again before the end.
void Sidebar::reload()
{
    // Drive and page rows stay from one evaluation to the next (so a change
    // of selection can move along its spring); headings and RAID labels are
    // drawn afresh.
    listShown_ = listShown();
    std::set<const QWidget*> lasting;
    for (const auto* table : {&driveRows_, &pageRows_}) {
        for (const auto& entry : *table) lasting.insert(entry.second);
    }
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // Headings, RAID labels and second rows under a used key are deleted here; lasting rows
        // merely leave the layout. The item itself belongs to the caller after takeAt, and
        // deleting it leaves its widget alone.
        if (lasting.count(item->widget()) == 0) delete item->widget();
        delete item;
    }
    const std::vector<DriveSummary>& drives = listShown_->drives;
    const std::optional<DriveSummary>& selected = listShown_->selected;
    const auto isSelected = [&](const DriveSummary& drive) {
        // On a page that belongs to no drive, no drive row is lit, though the model still has its
        // selection.
        return isDrivePage(page_) && selected && selected->listKey() == drive.listKey();
    };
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
        // Drives with RAID facts are left to the group loop below.
        if (!drive.raid) addDriveRow(drive, isSelected(drive), driveAnimation, keptDrives);
    }
    for (const RAIDGroup& group : RAIDGroup::groups(drives)) {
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
        // Compares the old tables with the new ones, so this has to come before the tables are
        // replaced.
        const auto& kept = table == &driveRows_ ? keptDrives : keptPages;
        for (const auto& [key, row] : *table) {
            if (kept.find(key) != kept.end()) continue;
            // The row may be the one whose click led here: it goes once the click is over.
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    driveRows_ = std::move(keptDrives);
    pageRows_ = std::move(keptPages);
    for (int index = 0; index < listLayout_->count(); ++index) {
        if (QWidget* widget = listLayout_->itemAt(index)->widget()) {
            // Raising the widgets one after another puts them in layout order among their
            // siblings, as each moves to the end. Showing them is needed because a child added to
            // a visible parent stays hidden until told otherwise.
            widget->raise();
            widget->show();
        }
    }

    // The footer is measured before the list. On the first run its height arrives while
    // listHeight_ is still 0, so publish waits, and listMeasured below then sends the complete
    // total once.
    updateFooter();
    list_->setFixedWidth(columnWidth);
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
    footer_->setFigures(ownBytes(system.selfWrittenBytes, bench), cpuPercent(system), bench);
    footer_->setPage(page_);
    footer_->setFixedWidth(columnWidth);
    const int height = footer_->heightForWidth(columnWidth);
    footer_->setFixedHeight(height);
    // Said outright as well as through the footer's own callback, because Qt holds back resize
    // events while a widget is hidden. If both arrive, the second finds the height unchanged and
    // stops.
    footerMeasured(height);
}

void Sidebar::resizeEvent(QResizeEvent*)
{
    // The footer hangs from the bottom edge, so it moves with the column's height while the list
    // stays at the top.
    if (footer_) footer_->move(sidePadding, height() - bottomPadding - footer_->height());
}

void Sidebar::listMeasured(double height)
{
    if (height == listHeight_) return;
    listHeight_ = height;
    publish();
}

void Sidebar::footerMeasured(double height)
{
    if (height == footerHeight_) return;
    footerHeight_ = height;
    // The top edge depends on the footer's own height too, so a taller sentence has to move it up
    // even when the column keeps its size.
    if (footer_) footer_->move(sidePadding, this->height() - bottomPadding - static_cast<int>(height));
    publish();
}

// Waits until both parts are measured, so no half total goes out. With a top padding of 40, a list
// of 300 and a footer of 60 the column asks for 40 + 300 + 24 + 60 + 12 = 436. The chrome gets the
// new figure before it is told to propose a height.
void Sidebar::publish()
{
    if (!(listHeight_ > 0 && footerHeight_ > 0)) return;
    chrome_.setSidebarHeight(topPadding_ + listHeight_ + footerGap + footerHeight_ + bottomPadding);
    chrome_.proposeHeight();
}

// The column paints nothing of its own; its child widgets draw what is seen.
void Sidebar::paintEvent(QPaintEvent*) {}

} // namespace Pelloran
