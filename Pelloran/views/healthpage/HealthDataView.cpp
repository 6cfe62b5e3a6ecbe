/*
 * Works out from a drive and the host's services which tabs to offer, builds the tab bar from them
 * and puts one tab's content in a slot. The wanted tab and the tab whose content stands in the
 * slot are kept apart, and comparing the two decides whether a choice needs new content. A newer
 * drive value refreshes the tabs, the bar and the subtitle first, and only then is the content
 * checked for whether it may stay. The list of tabs has to be current before the bar or the
 * content is built, since both read it.
 */
#include "Pelloran/views/healthpage/HealthDataView.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/healthpage/HealthPanels.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Platform/defaults/UserDefaults.h"

#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <utility>

namespace Pelloran {

namespace {

using PaintedText::qs;

// The staggered entrance of a part of the page; render runs draw every part in place.
void enter(QWidget& widget, int index)
{
    if (!RenderRun::active()) new Enter(widget, index);
}

bool usbAvailableNow(const DriveSummary& drive, const HealthDataServices& services)
{
    return services.usbHandOverOffered && services.usbHandOverOffered(drive);
}

// Needs a reason to show the card (live data or a held test) and a builder to make it; a held test
// without a builder shows nothing.
bool showsSelfTest(const DriveSummary& drive, const HealthDataServices& services)
{
    const bool held = services.selfTestHeld && services.selfTestHeld(drive);
    return (drive.liveUSBHealth || held) && services.selfTestCard;
}

// A held scan counts as if the hand-over were available, but the drive itself still has to pass
// canScanOverUSB.
bool showsSurfaceScan(const DriveSummary& drive, const HealthDataServices& services, bool usbAvailable)
{
    const bool held = services.scanHeld && services.scanHeld(drive);
    return HealthDataTabs::canScanOverUSB(drive, usbAvailable || held) && services.surfaceScanCard;
}

// The tabs the drive has; Diagnostics only when one of its cards can be shown.
std::vector<HealthDataTab> offeredTabs(const DriveSummary& drive, const HealthDataServices& services)
{
    const bool usbAvailable = usbAvailableNow(drive, services);
    auto tabs = HealthDataTabs::available(drive, usbAvailable);
    const bool tests = showsSelfTest(drive, services) || showsSurfaceScan(drive, services, usbAvailable);
    const bool listed = std::find(tabs.begin(), tabs.end(), HealthDataTab::tests) != tabs.end();
    // The rules list Diagnostics by the drive alone; without a card to show, the tab would open on
    // an empty page.
    if (!tests) std::erase(tabs, HealthDataTab::tests);
    // A self-test held past the drive's live read keeps its tab (always the last).
    if (tests && !listed) tabs.push_back(HealthDataTab::tests);
    return tabs;
}

// Empty without settings, with nothing stored, or when the stored text names no tab; the
// constructor leaves that case to pick().
std::optional<HealthDataTab> savedTab(const HealthDataServices& services)
{
    if (!services.defaults) return std::nullopt;
    const auto stored = services.defaults->string(healthDataTabKey);
    return stored ? healthDataTabFromRawValue(*stored) : std::nullopt;
}

} // namespace

// The entrance indexes start at 2 because the page gives 0 to its head and 1 to its tab bar.
// `usbAvailable` comes from the caller, so one answer of the host serves the whole build.
QWidget* makeHealthDataTabContent(const DriveSummary& drive, HealthDataTab tab, ColorScheme scheme,
                                  const HealthDataServices& services, bool usbAvailable, bool entering, QWidget* parent)
{
    auto* content = new QWidget(parent);
    content->setObjectName(QString::fromUtf8(rawValue(tab).data(), static_cast<int>(rawValue(tab).size())));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const auto add = [&](QWidget* child, int index) {
        // A card builder may return null; its place is then simply left out, with no gap in the
        // stack.
        if (!child) return;
        stack->addWidget(child);
        if (entering) enter(*child, index);
    };
    switch (tab) {
    case HealthDataTab::summary:
        add(makeDriveInformationPanel(drive, scheme, content), 2);
        if (!drive.insight.indicators.empty()) add(makeProblemsPanel(drive.insight, scheme, content), 3);
        break;
    case HealthDataTab::indicators: add(makeIndicatorsPanel(drive.insight.indicators, scheme, content), 2); break;
    case HealthDataTab::log:
        add(new HealthLogPanel(drive.healthLog, scheme, content), 2);
        if (drive.kind == DriveSummary::Kind::internalSSD) {
            auto* note = new TextBlock(
                qs(text("Apple SSDs report a spare threshold of 99%. Pelloran ignores any threshold of 90% or more: it "
                        "trusts the drive's own spare warning, and counts spare capacity as a problem only once it falls "
                        "below 90%.")),
                Fonts::system(12, FontWeight::regular), Palette(scheme).ink3, 0, content);
            note->setObjectName("spareThresholdNote");
            add(note, 3);
        }
        break;
    case HealthDataTab::tests:
        // The cards of the tests this drive can take, each built by its own feature.
        if (showsSelfTest(drive, services)) {
            QWidget* card = services.selfTestCard(drive, content);
            // keepsContent() looks the cards up by these names among the content's direct
            // children, so a renamed or more deeply nested card would be taken for a missing one
            // and the tab built again.
            if (card) card->setObjectName("selfTestCard");
            add(card, 2);
        }
        if (showsSurfaceScan(drive, services, usbAvailable)) {
            QWidget* card = services.surfaceScanCard(drive, content);
            if (card) card->setObjectName("surfaceScanCard");
            add(card, 3);
        }
        break;
    }
    return content;
}

HealthDataView::HealthDataView(DriveSummary drive, std::optional<HealthDataTab> tab, ColorScheme scheme,
                               HealthDataServices services, QWidget* parent)
    : QWidget(parent), drive_(std::move(drive)), tab_(HealthDataTab::summary), scheme_(scheme), services_(std::move(services))
{
    setObjectName("healthData");
    // Comes before the choice of a tab, which picks from this list. The bar further down needs
    // both the list and the tab, and the first content needs the slot, so these steps can't be
    // swapped.
    available_ = offeredTabs(drive_, services_);
    // A given tab is taken as it is; without one, the tab last chosen when the drive has it.
    tab_ = tab ? *tab : HealthDataTabs::pick(savedTab(services_), available_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Made without a parent and handed to the head, which is built right after it.
    QWidget* share = services_.shareControl ? services_.shareControl(drive_, nullptr) : nullptr;
    auto* head = new ScreenHead(qs(text("Health data")), qs(HealthDataTabs::subtitle(drive_)), share, scheme_, this);
    head->setObjectName("head");
    head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    enter(*head, 0);
    page->addWidget(head);
    // 16 under the head, of which it may keep some for its Share button's glow.
    page->addSpacing(std::max(0, 16 - head->roomBelow()));

    // The bar and the 18 pt under it come and go together.
    tabHolder_ = new QWidget(this);
    tabHolder_->setObjectName("tabHolder");
    auto* holder = new QVBoxLayout(tabHolder_);
    holder->setContentsMargins(0, 0, 0, 18);
    holder->setSpacing(0);
    page->addWidget(tabHolder_);
    rebuildTabBar();
    // With fewer than two tabs there is no bar, and the hidden holder gets no entrance.
    if (tabBar_) enter(*tabHolder_, 1);

    slot_ = new LeavingSlot(this);
    slot_->setObjectName("content");
    page->addWidget(slot_);
    page->addStretch(1);
    // The first content enters with the page.
    showContent(Change::enter);
}

HealthDataView::~HealthDataView() = default;

std::vector<HealthDataTab> HealthDataView::availableTabs() const { return available_; }

// A tab given to the constructor may be one the drive lacks, so the wanted tab goes through pick()
// at each call rather than being trusted to be on offer.
HealthDataTab HealthDataView::shownTab() const { return HealthDataTabs::pick(tab_, available_); }

QWidget* HealthDataView::content() const { return slot_ ? slot_->content() : nullptr; }

QSize HealthDataView::sizeHint() const { return {contentWidth, heightForWidth(contentWidth)}; }

void HealthDataView::rebuildTabBar()
{
    // The old bar is hidden at once and deleted later from the event loop, so it is never seen
    // beside its successor. The pointer is cleared because the return below may leave the page
    // without a bar.
    if (tabBar_) {
        tabBar_->hide();
        tabBar_->deleteLater();
        tabBar_ = nullptr;
    }
    // Remembered so that setDrive() can tell when the bar's wording is out of date although the
    // tabs are the same.
    logTitle_ = HealthDataTabs::logTitle(drive_);
    tabHolder_->setVisible(available_.size() >= 2);
    if (available_.size() < 2) return;
    std::vector<PageTabItem<HealthDataTab>> items;
    for (const HealthDataTab tab : available_) {
        items.push_back({tab, qs(HealthDataTabs::title(tab, drive_)), std::string(HealthDataTabs::symbol(tab))});
    }
    tabBar_ = new PageTabBar<HealthDataTab>(std::move(items), shownTab(), Palette(scheme_), qs(text("Health data")), tabHolder_);
    tabBar_->setObjectName("tabBar");
    tabBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    tabBar_->onSelect([this](const HealthDataTab& picked) { tabChosen(picked); });
    tabHolder_->layout()->addWidget(tabBar_);
}

void HealthDataView::showContent(Change change)
{
    // Recorded before the content is made; from here on, a shownTab() that differs from it means
    // the slot holds the wrong tab.
    shown_ = shownTab();
    const bool usbAvailable = usbAvailableNow(drive_, services_);
    QWidget* content = makeHealthDataTabContent(drive_, shown_, scheme_, services_, usbAvailable, change == Change::enter);
    if (change == Change::inPlace && slot_->content()) {
        // Redrawn in place for a newer value of the drive: nothing leaves or enters.
        QWidget* old = slot_->content();
        old->hide();
        slot_->setContent(nullptr);
    }
    slot_->setContent(content);
}

void HealthDataView::tabChosen(HealthDataTab tab)
{
    // Stored before the early return, so a click on the tab already shown still makes it the last
    // chosen one, for example after the page was opened on a given tab.
    if (services_.defaults) services_.defaults->set(healthDataTabKey, std::string(rawValue(tab)));
    // Both have to match. If the page wants Indicators, the drive lacks them and Summary is shown,
    // a choice of Summary must still change the wanted tab, though the content then stays.
    if (tab == tab_ && tab == shown_) return;
    tab_ = tab;
    if (tabBar_) tabBar_->setSelection(shownTab());
    if (shownTab() != shown_) showContent(Change::enter);
}

void HealthDataView::selectTab(HealthDataTab tab) { tabChosen(tab); }

void HealthDataView::showDiagnostics()
{
    // Sets the tab directly instead of calling tabChosen(), which would write it to the settings.
    tab_ = HealthDataTabs::pick(HealthDataTab::tests, available_);
    if (tabBar_) tabBar_->setSelection(shownTab());
    if (shownTab() != shown_) showContent(Change::enter);
}

void HealthDataView::setDrive(DriveSummary drive)
{
    // An equal value ends here, so the host's callbacks are asked again only when the drive has
    // changed.
    if (drive == drive_) return;
    // The former value is kept for keepsContent(), which compares the two. The new one must be in
    // place first, as the tabs, the titles and the content are all worked out from drive_.
    const DriveSummary before = std::exchange(drive_, std::move(drive));
    const auto available = offeredTabs(drive_, services_);
    const std::string logTitle = HealthDataTabs::logTitle(drive_);
    // The log's title depends on the drive too, so the bar can need rebuilding while its tabs stay
    // the same.
    if (available != available_ || logTitle != logTitle_) {
        available_ = available;
        // The wanted tab falls back when the drive no longer has it; the kept tab stays as it is.
        if (std::find(available_.begin(), available_.end(), tab_) == available_.end()) {
            tab_ = HealthDataTabs::pick(tab_, available_);
        }
        rebuildTabBar();
    }
    if (auto* head = findChild<ScreenHead*>("head")) {
        if (auto* sub = head->subBlock()) sub->setText(qs(HealthDataTabs::subtitle(drive_)));
    }
    // Also false when the shown tab has gone: shownTab() then differs from shown_, and the
    // fallback tab is drawn in its place.
    if (keepsContent(before)) return;
    showContent(Change::inPlace);
}

// True means the caller must not rebuild. For Diagnostics this does more than test: it passes the
// new value on to the cards.
bool HealthDataView::keepsContent(const DriveSummary& before)
{
    QWidget* shownContent = content();
    if (!shownContent || shownTab() != shown_) return false;
    if (shown_ != HealthDataTab::tests) return HealthDataTabs::showsTheSame(shown_, before, drive_);
    if (!services_.followCard) return false;
    auto* selfTest = shownContent->findChild<QWidget*>("selfTestCard", Qt::FindDirectChildrenOnly);
    auto* surfaceScan = shownContent->findChild<QWidget*>("surfaceScanCard", Qt::FindDirectChildrenOnly);
    const bool usbAvailable = usbAvailableNow(drive_, services_);
    // The cards standing must be exactly those the new value calls for. A card that has to appear
    // or go, or one whose builder returned null, leads to a rebuild.
    if ((selfTest != nullptr) != showsSelfTest(drive_, services_) ||
        (surfaceScan != nullptr) != showsSurfaceScan(drive_, services_, usbAvailable)) {
        return false;
    }
    // Reached only once both cards are known to stay, so neither is given a value just before
    // being thrown away.
    for (QWidget* card : {selfTest, surfaceScan}) {
        if (card) services_.followCard(card, drive_);
    }
    return true;
}

} // namespace Pelloran
