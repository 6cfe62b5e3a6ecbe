/*
 * Builds the Settings page and keeps its controls, the saved settings and the store in step.
 * rebuild() drops the cards of the shown tab and makes them again; on the way addChoice(),
 * addSwitch() and addButton() register the controls by name, and the first two also leave a
 * refresher. A change in Prefs runs the refreshers through refreshControls() and the widgets stay,
 * while a change in the store rebuilds the tab when storeShown() gives a different text. The
 * refreshing_ flag keeps a control that is being set from writing back. Prefs, store and dialogs
 * are held by reference, so they must outlive the page.
 */
#include "Pelloran/views/settingspage/SettingsPage.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/rules/sharemodel/ShareFiles.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/state/settingsdata/DataDeletion.h"
#include "Pelloran/state/settingsdata/ReadingsCSV.h"
#include "Pelloran/state/settingsdata/SettingsStore.h"
#include "Pelloran/views/settingspage/LanguageRow.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/views/settingspage/SettingsCard.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/Updater.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Support/JsonFile.h"

#include <algorithm>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Choice works with int while the settings are 64-bit. No value stays no value, so a setting
// without a matching option is not turned into option 0. The cast does not check the range, so
// option values have to fit an int.
std::optional<int> asInt(const std::optional<std::int64_t>& value)
{
    if (!value) return std::nullopt;
    return int(*value);
}

// A control and what follows it, side by side.
QWidget* sideBySide(const std::vector<QWidget*>& widgets, int spacing)
{
    // The holder has no parent yet; the row or layout it is put into takes it over, and the
    // widgets go with it.
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (auto* widget : widgets) line->addWidget(widget, 0, Qt::AlignVCenter);
    return holder;
}

// The staggered entrance of a part of the page. A render run draws the final
// state, and there the entrance is left out altogether: the cards hold
// buttons whose own painting effect cannot nest inside another one when a
// widget tree is rendered into an image.
void enter(QWidget& widget, int index)
{
    // The index gives the place in the stagger: the head is 0, the tab bar 1, and the cards of the
    // tabs follow from 2.
    if (!RenderRun::active()) new Enter(widget, index);
}

} // namespace

// The members are initialised in the order they are declared, so services_ is filled before tab_
// reads the stored tab from it. The parameter itself has been moved from by then and must not be
// used in the body.
SettingsPage::SettingsPage(Services services, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), scheme_(scheme), palette_(scheme),
      tab_(settingsTabOrGeneral(services_.prefs.defaults().string(settingsTabKey)))
{
    // A tab stored by an earlier build in its capitalised form is kept, in the current form.
    if (const auto migrated = migratedSettingsTabValue(services_.prefs.defaults().string(settingsTabKey))) {
        // tab_ was already read from the old text above, so this write changes what the next start
        // finds and not which tab opens now.
        services_.prefs.defaults().set(settingsTabKey, *migrated);
    }

    // As wide as the page area whatever the tab holds, so the tab bar stays in place.
    setFixedWidth(pageWidth);
    // The order from here is head, tab bar, stretch. The tab's content is not added here:
    // rebuild() puts it in just before the stretch.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);

    auto* head = new ScreenHead(qs(text("Settings")), qs(text("How Pelloran looks, when it checks, and what it tells you.")),
                                nullptr, scheme_);
    head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    enter(*head, 0);
    layout_->addWidget(head);
    layout_->addSpacing(4);

    tabBar_ = new PageTabBar<SettingsTab>(settingsTabItems(), tab_, palette_, qs(text("Settings")));
    // Clicks go through selectTab(), the same way as calls from code, so the stored tab and the
    // content cannot take different paths.
    tabBar_->onSelect([this](const SettingsTab& picked) { selectTab(picked); });
    tabBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    enter(*tabBar_, 1);
    layout_->addWidget(tabBar_);
    layout_->addSpacing(6);
    // Room the page is given beyond its content stays below it.
    layout_->addStretch(1);

    // Whichever setting changed, all controls of the shown tab are read again. The returned number
    // is kept because the destructor needs it to take the observer away.
    prefsObserver_ = services_.prefs.observe([this](Prefs::Setting) { refreshControls(); });
    services_.store.setOnChange([this] {
        // The store changed (drives, readings, approvals): the tab follows,
        // after the current event, and only when what it shows of the store
        // changed, so a refresh does not close a menu the person has open.
        QTimer::singleShot(0, this, [this] {
            // Several store changes within one event queue several of these calls. The first one
            // that finds a difference rebuilds and records the new text, and the rest then compare
            // equal and do nothing. With the General tab shown both texts are empty, so the store
            // never rebuilds it.
            if (storeShown(tab_) != shownOfStore_) rebuild();
        });
    });
    // Read before the first rebuild(), so the Notifications tab is built with the real permission.
    // content_ is still null at this point, which keeps the call from queuing a second build.
    refreshNotificationStatus();
    rebuild();
}

// Both callbacks hold a pointer to this page, while the settings and the store can live on after
// it. Without these two calls their next change would reach a destroyed page. The queued timers
// need no such care: they have the page as context and are dropped with it.
SettingsPage::~SettingsPage()
{
    services_.prefs.removeObserver(prefsObserver_);
    services_.store.setOnChange({});
}

void SettingsPage::selectTab(SettingsTab tab)
{
    // Picking the shown tab again does nothing, so its controls are kept and no fade starts.
    if (tab == tab_) return;
    tab_ = tab;
    // Stored at once under the key the constructor reads, as the text form of the tab.
    services_.prefs.defaults().set(settingsTabKey, std::string(rawValue(tab)));
    tabBar_->setSelection(tab);
    // The old tab's content fades out rising while the new one stands in place at once.
    if (content_) Leaving::start(*content_, *this);
    rebuild();
}

// The event is only watched here and still goes on to QWidget, whose handling the page depends on
// for showing and painting.
bool SettingsPage::event(QEvent* event)
{
    // Returning to the application shows a permission changed in the desktop's settings.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) refreshNotificationStatus();
    return QWidget::event(event);
}

void SettingsPage::refreshNotificationStatus()
{
    // Without a way to ask, the status stays at its initial authorized, and the Notifications tab
    // then shows no permission notice.
    if (!services_.authorizationStatus) return;
    const auto status = services_.authorizationStatus();
    // Window activation is frequent; an unchanged status ends here, so the tab is not rebuilt each
    // time the person comes back.
    if (status == notificationStatus_) return;
    notificationStatus_ = status;
    // The rebuild waits for the event loop because noticeAction() gets here from the notice's own
    // button, which the rebuild takes off the page. Other tabs need nothing now: the Notifications
    // tab reads the stored status when it is next built.
    if (tab_ == SettingsTab::notifications && content_) QTimer::singleShot(0, this, [this] { rebuild(); });
}

void SettingsPage::noticeAction(bool notAsked)
{
    if (notAsked) {
        if (services_.requestNotifications) services_.requestNotifications();
        // If the answer is not there yet, this reads the old status and changes nothing. The next
        // activation or showing of the window reads it again through event().
        refreshNotificationStatus();
        return;
    }
    // An opener given in the services goes first. Otherwise the page makes its own at the first
    // use and keeps it for later clicks; the raw pointer only borrows it from
    // desktopNotificationSettings_.
    NotificationSettingsOpener* opener = services_.notificationSettings;
    if (!opener) {
        if (!desktopNotificationSettings_) desktopNotificationSettings_ = std::make_unique<DesktopNotificationSettings>();
        opener = desktopNotificationSettings_.get();
    }
    const auto outcome = opener->open();
    using Kind = NotificationSettingsOpener::Outcome::Kind;
    if (outcome.kind == Kind::opened) return;
    // Nothing opened: say so, and where the user can allow notifications instead.
    const std::string informative =
        outcome.kind == Kind::noneKnown
            ? text("This desktop has no notification settings Pelloran knows how to open. Allow notifications for "
                   "Pelloran in your desktop's own settings.")
            : outcome.reason;
    services_.dialogs.alert(qs(text("Couldn't open the notification settings.")), qs(informative));
}

// Makes the shown tab anew from the current settings, store and state. Pointers to controls that
// were handed out by choice(), settingsSwitch() or button() do not hold beyond this call.
void SettingsPage::rebuild()
{
    // Cleared before the old content goes, since the three lists hold plain pointers to its
    // controls and the refreshers capture them. A refresh after the deletion would otherwise touch
    // freed widgets.
    choices_.clear();
    switches_.clear();
    buttons_.clear();
    refreshers_.clear();
    if (content_) {
        layout_->removeWidget(content_);
        // Taking a widget out of the layout does not hide it, so without this the old cards would
        // stay visible under the new ones until they are deleted.
        content_->hide();
        // Deletion is left to the event loop because a rebuild can start inside a click on one of
        // these widgets: the Delete all button leads here through deleteAllTapped(), and its
        // signal is still being delivered.
        content_->deleteLater();
    }
    switch (tab_) {
    case SettingsTab::general: content_ = generalTab(); break;
    case SettingsTab::checking: content_ = checkingTab(); break;
    case SettingsTab::notifications: content_ = notificationsTab(); break;
    case SettingsTab::drives: content_ = drivesTab(); break;
    case SettingsTab::data: content_ = dataTab(); break;
    }
    // The last item of the layout is the stretch from the constructor. Inserting at count() - 1
    // keeps it last, so the spare height stays below the cards.
    layout_->insertWidget(layout_->count() - 1, content_);
    // Taken for the content just built, as the value later store changes are compared with. Left
    // out, the first store change after a tab switch would be compared with the previous tab's
    // text.
    shownOfStore_ = storeShown(tab_);
    // Some refreshers set more than a control's value. The low space picker, for one, gets its
    // enabled state nowhere else, so a freshly built tab needs this run too.
    refreshControls();
}

// Has to cover what the tab builders read from the store. When a tab starts to show something more
// of it, that belongs in here as well, or the tab will keep showing the old state after a change.
std::string SettingsPage::storeShown(SettingsTab tab) const
{
    const SettingsStore& store = services_.store;
    switch (tab) {
    case SettingsTab::general:
    case SettingsTab::notifications: return {};
    // Approving one more drive turns "2" into "3", which is enough to rebuild the row with its
    // count, or to add or drop that row.
    case SettingsTab::checking: return std::to_string(store.approvedUSBCount());
    case SettingsTab::drives: {
        std::string shown;
        for (const DriveSummary& drive : SettingsChoices::listedDrives(store.allDrives())) {
            // The line breaks keep the fields apart: id "a" with name "bc" and id "ab" with name
            // "c" would run together into the same text without them. The detail is the same
            // wording drivesTab() puts into the row.
            shown += drive.id + '\n' + drive.name + '\n' + SettingsChoices::driveDetail(drive) + '\n';
        }
        return shown;
    }
    // The Data tab shows the number of readings and not their values, so one reading replaced by
    // another needs no rebuild.
    case SettingsTab::data: return std::to_string(store.readings().size());
    }
    return {};
}

// Brings each registered control to the value its setting has now, without rebuilding, so open
// menus and focus are not lost to a new set of widgets.
void SettingsPage::refreshControls()
{
    // A control set here to its setting writes nothing back, also when a
    // refresh runs inside another.
    const bool outer = !refreshing_;
    refreshing_ = true;
    // A refresher must not call rebuild(), directly or through a signal: that would clear this
    // list while the loop walks over it.
    for (const auto& refresh : refreshers_) refresh();
    // Only the outermost run lifts the guard. An inner run that ended it would let the controls
    // still to be set by the outer one write their values back.
    if (outer) refreshing_ = false;
}

// Makes a picker for one setting. The setting is the only source of the value: read() gives it at
// the start and at each refresh, and write() takes what the person picks. The options are copied
// into the refresher, so the caller's list may go out of scope.
Choice* SettingsPage::addChoice(const std::string& name, const SettingsChoices::Options& options,
                                std::function<std::int64_t()> read, std::function<void(std::int64_t)> write)
{
    std::vector<Choice::Option> shown;
    for (const auto& [value, label] : options) shown.push_back({int(value), qs(label)});
    auto* choice = new Choice(std::move(shown), asInt(SettingsChoices::selected(options, read())), scheme_,
                              [this, write](int value) {
                                  // A selection made by refreshControls() is dropped here; just a
                                  // pick by the person reaches the setting.
                                  if (!refreshing_) write(value);
                              });
    refreshers_.push_back(
        [choice, options, read] { choice->setSelection(asInt(SettingsChoices::selected(options, read()))); });
    // The name is what choice() looks up. Names have to be unique within a tab, since the lookup
    // returns the first match.
    choices_.emplace_back(name, choice);
    return choice;
}

// The same pattern as addChoice() for an on/off setting. The switch is not trusted to hold the
// truth: if a write is refused, read() still gives the old value and the next refresh turns the
// switch back.
SettingsSwitch* SettingsPage::addSwitch(const std::string& name, const QString& title, std::function<bool()> read,
                                        std::function<void(bool)> write)
{
    auto* toggle = new SettingsSwitch(title, read(), palette_, [this, write](bool on) {
        if (!refreshing_) write(on);
    });
    refreshers_.push_back([toggle, read] { toggle->setChecked(read()); });
    switches_.emplace_back(name, toggle);
    return toggle;
}

// The style is a ButtonStyle passed as an int and cast back here, so callers must pass one of its
// values. Buttons have no setting behind them, hence no refresher: a title that changes needs a
// rebuild, and the caller connects the click.
StyledButton* SettingsPage::addButton(const std::string& name, const QString& title, int style)
{
    auto* button = new StyledButton(ButtonContent(title), ButtonStyle(style), false, scheme_);
    buttons_.emplace_back(name, button);
    return button;
}

QWidget* SettingsPage::column(const std::vector<QWidget*>& cards)
{
    auto* holder = new QWidget;
    // Maximum makes the height hint the upper limit, so extra room on the page goes to the stretch
    // below and does not pull the cards apart.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    for (auto* card : cards) stack->addWidget(card);
    return holder;
}

QWidget* SettingsPage::generalTab()
{
    Prefs& prefs = services_.prefs;
    auto* card = new SettingsCard(std::nullopt, palette_);

    // The theme's names are names: the same in every language.
    const SettingsChoices::Options appearances{{0, text("appearance.system")}, {1, "Void"}, {2, "Lab"}};
    // The option numbers serve as positions in Prefs::allAppearances when written, while the
    // reading side spells them out. The two have to agree: picking "Lab" writes the entry at
    // position 2, and it must read back as 2, or the picker would jump to another option.
    auto* appearance = addChoice(
        "appearance", appearances,
        [&prefs] {
            return std::int64_t(prefs.appearance() == Prefs::Appearance::system ? 0
                                : prefs.appearance() == Prefs::Appearance::void_ ? 1
                                                                                  : 2);
        },
        [&prefs](std::int64_t value) {
            // The clamp keeps the index inside the three entries whatever comes in: 5 becomes 2
            // and -1 becomes 0.
            prefs.setAppearance(Prefs::allAppearances[std::size_t(std::clamp<std::int64_t>(value, 0, 2))]);
        });
    card->addRow(new SettingsRow(qs(text("Appearance")), qs(text("Void is the dark theme, Lab the light one.")), palette_,
                                 false, appearance));

    // This row looks after its own choice. It is not registered by name here and has no refresher,
    // so refreshControls() does not reach it.
    card->addRow(new LanguageRow(prefs.defaults(), services_.groupDefaults, services_.restart, scheme_, false));

    // The login item's state is the system's: the switch shows what it is
    // after each change, so a refused change snaps back.
    auto* login = addSwitch("openAtLogin", qs(text("Open at login")), [&prefs] { return prefs.opensAtLogin(); },
                            [&prefs](bool on) { prefs.setOpenAtLogin(on); });
    const std::string loginHelp =
        services_.inTray ? CommonWording::openAtLoginHelp() : text("Pelloran opens its window when you log in.");
    card->addRow(new SettingsRow(qs(text("Open at login")), qs(loginHelp), palette_, false, login));

    const SettingsChoices::Options menuBar{{1, text("Falcon and score")}, {0, text("Falcon only")}};
    auto* score = addChoice(
        "menuBarShowsScore", menuBar, [&prefs] { return std::int64_t(prefs.menuBarShowsScore() ? 1 : 0); },
        [&prefs](std::int64_t value) { prefs.setMenuBarShowsScore(value != 0); });
    card->addRow(new SettingsRow(qs(text("Menu bar")), qs(text("What the menu bar item shows.")), palette_, true, score));
    enter(*card, 3);

    // Automatic update checks, only while the updater runs; decided when the tab is built.
    Updater* updater = services_.updater;
    // Without a running updater the tab ends with the first card. The test is not repeated on
    // refresh, so an updater that starts later shows up at the next rebuild.
    if (!updater || !updater->hasController()) return column({card});
    auto* updates = new SettingsCard(std::nullopt, palette_);
    auto* automatic = addSwitch(
        "automaticChecks", qs(Updater::switchTitle()), [updater] { return updater->automaticChecks(); },
        [updater](bool on) { updater->setAutomaticChecks(on); });
    auto* updatesRow = new SettingsRow(qs(Updater::switchTitle()),
                                       qs(Updater::detail(updater->automaticChecks(), services_.updateWebsite)),
                                       palette_, true, automatic);
    updates->addRow(updatesRow);
    // The detail says what the switch now does; the framework may refuse a change, so it is read back.
    refreshers_.push_back([updatesRow, updater, website = services_.updateWebsite] {
        updatesRow->setDetail(qs(Updater::detail(updater->automaticChecks(), website)));
    });
    // After a change by the person this reads the updater back. If it refused to switch on, the
    // refresh sets the switch to off, which emits toggled again and runs a second refresh inside
    // the first. That one finds the switch already matching, so nothing is emitted and the chain
    // ends.
    connect(automatic, &QAbstractButton::toggled, this, [this] { refreshControls(); });
    enter(*updates, 4);
    return column({card, updates});
}

QWidget* SettingsPage::checkingTab()
{
    Prefs& prefs = services_.prefs;
    SettingsStore& store = services_.store;

    auto* schedule = new SettingsCard(qs(text("Schedule")), palette_);
    auto* every = addChoice("checkMinutes", SettingsChoices::checkMinutes(), [&prefs] { return prefs.checkMinutes(); },
                            [&prefs](std::int64_t value) { prefs.setCheckMinutes(value); });
    schedule->addRow(new SettingsRow(qs(text("Check every")), qs(CommonWording::checkEveryHelp(services_.usbHandOver)),
                                     palette_, true, every));
    enter(*schedule, 2);

    auto* plugged = new SettingsCard(qs(text("When a drive is plugged in")), palette_);
    // Which rows appear depends on the hand-over and on the number of approved drives, so the last
    // one is not known in advance. It is worked out from the index, because the row needs to be
    // told that it closes the card.
    const auto rows = SettingsChoices::plugInRows(services_.usbHandOver, store.approvedUSBCount());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const bool last = index + 1 == rows.size();
        switch (rows[index]) {
        case SettingsChoices::PlugInRow::card: {
            auto* toggle = addSwitch("showPlugCard", qs(text("Show the check card")),
                                     [&prefs] { return prefs.showPlugCard(); },
                                     [&prefs](bool on) { prefs.setShowPlugCard(on); });
            plugged->addRow(new SettingsRow(qs(text("Show the check card")),
                                            qs(text("The card under the menu bar with the drive's verdict.")), palette_,
                                            last, toggle));
            break;
        }
        case SettingsChoices::PlugInRow::checkUSB: {
            auto* toggle = addSwitch("autoCheckUSB", qs(text("Check USB drives")),
                                     [&prefs] { return prefs.autoCheckUSB(); },
                                     [&prefs](bool on) { prefs.setAutoCheckUSB(on); });
            plugged->addRow(new SettingsRow(qs(text("Check USB drives")), qs(CommonWording::checkUSBHelp()), palette_,
                                            last, toggle));
            break;
        }
        case SettingsChoices::PlugInRow::givenUSB: {
            // Fixed for the life of this row. After an approval or Forget all, the new number
            // comes from a rebuild, not from a refresher.
            const auto count = std::int64_t(store.approvedUSBCount());
            auto* forget = addButton("forgetAll", qs(text("Forget all")), int(ButtonStyle::secondary));
            auto* row = new SettingsRow(
                qs(text("USB drives given to Pelloran")),
                qs(formattedPlural(
                    "%lld drives. Forget all, and they wait for Check health again before being checked when plugged in.",
                    std::uint64_t(count), {count})),
                palette_, last, forget);
            plugged->addRow(row);
            // The row goes along the snappy spring: a picture of it fades out
            // over its place while the tab is rebuilt without it.
            connect(forget, &QAbstractButton::clicked, this, [this, &store, row] {
                // The picture has to be taken while the row is still on the page, so this goes
                // before the store is changed. Nothing is rebuilt here directly: the store's
                // change callback queues that, and storeShown() then sees the new count.
                Leaving::start(*row, *this, {}, {Motion::snappy});
                store.forgetApprovedUSBDrives();
            });
            break;
        }
        }
    }
    enter(*plugged, 3);
    return column({schedule, plugged});
}

QWidget* SettingsPage::notificationsTab()
{
    Prefs& prefs = services_.prefs;
    auto* card = new SettingsCard(std::nullopt, palette_);

    // Two states bring up the notice: not asked yet, with a button that asks, and denied, with one
    // that opens the system settings. In the others the card starts with its switches.
    const bool notAsked = notificationStatus_ == Platform::NotificationAuthorization::notDetermined;
    if (notAsked || notificationStatus_ == Platform::NotificationAuthorization::denied) {
        auto* notice = new NoticeCallout(
            qs(NotificationPrimer::noticeTitle(notAsked)), qs(NotificationPrimer::noticeBody(notAsked)),
            notAsked ? QStringLiteral("bell.badge") : QStringLiteral("bell.slash"),
            notAsked ? NoticeTone::info : NoticeTone::warning, qs(NotificationPrimer::noticeButton(notAsked)),
            [this, notAsked] { noticeAction(notAsked); }, scheme_);
        notice->setObjectName("permissionNotice");
        card->rows()->addSpacing(4);
        card->addRow(notice);
        card->rows()->addSpacing(10);
    }

    // One notification switch with the getter and setter of its setting. The title is a catalog
    // key that is translated where it is used, while the detail is already translated text.
    struct Row {
        const char* name;
        const char* title;
        std::string detail;
        bool (Prefs::*read)() const;
        void (Prefs::*write)(bool);
    };
    const std::vector<Row> rows{
        {"notifyWorse", "A drive's status gets worse", CommonWording::worseHelp(), &Prefs::notifyWorse,
         &Prefs::setNotifyWorse},
        {"notifyChecked", "A plugged-in drive is checked", text("Also as a notification, besides the check card."),
         &Prefs::notifyChecked, &Prefs::setNotifyChecked},
        {"notifyEjected", "A drive is ejected", text("Says when it's safe to unplug."), &Prefs::notifyEjected,
         &Prefs::setNotifyEjected},
    };
    for (const auto& row : rows) {
        // The member pointers are copied into the lambdas because the list of rows is gone once
        // this method returns, while the switch keeps calling them. prefs can be held by reference
        // since it belongs to the services.
        auto* toggle = addSwitch(row.name, qs(text(row.title)), [&prefs, read = row.read] { return (prefs.*read)(); },
                                 [&prefs, write = row.write](bool on) { (prefs.*write)(on); });
        card->addRow(new SettingsRow(qs(text(row.title)), qs(row.detail), palette_, false, toggle));
    }

    // The threshold keeps its value while its switch is off; only the picker rests.
    auto* percents = addChoice("lowSpacePercent", SettingsChoices::lowSpacePercents(),
                               [&prefs] { return prefs.lowSpacePercent(); },
                               [&prefs](std::int64_t value) { prefs.setLowSpacePercent(value); });
    auto* lowSpace = addSwitch("notifyLowSpace", qs(text("Low free space")), [&prefs] { return prefs.notifyLowSpace(); },
                               [&prefs](bool on) { prefs.setNotifyLowSpace(on); });
    percents->setDisabledOpacity(0.45);
    // Runs at the end of rebuild() and again on each settings change, so turning the switch off
    // disables the picker beside it at once and leaves the stored percentage alone.
    refreshers_.push_back([percents, &prefs] { percents->setEnabled(prefs.notifyLowSpace()); });
    card->addRow(new SettingsRow(qs(text("Low free space")), qs(text("When a drive's free space falls below this.")),
                                 palette_, false, sideBySide({percents, lowSpace}, 12)));

    auto* hot = addSwitch("notifyHot", qs(text("A drive runs hot")), [&prefs] { return prefs.notifyHot(); },
                          [&prefs](bool on) { prefs.setNotifyHot(on); });
    // The 70 goes into the row's text and nowhere else here; the switch stores on or off and no
    // temperature.
    card->addRow(new SettingsRow(qs(text("A drive runs hot")),
                                 qs(formatted("%@ or more.", {DriveKit::LocalFormat::celsius(70)})), palette_, true, hot));
    enter(*card, 2);
    return column({card});
}

QWidget* SettingsPage::drivesTab()
{
    Prefs& prefs = services_.prefs;
    auto* card = new SettingsCard(qs(text("Shown in Pelloran")), palette_);
    // The same list storeShown() goes through, so a drive that appears, disappears or is renamed
    // leads to a rebuild with the matching rows.
    const auto listed = SettingsChoices::listedDrives(services_.store.allDrives());
    // With nothing listed the loop below adds no rows, and this hint is all the card holds.
    if (listed.empty()) {
        auto* empty = new TextBlock(qs(text("Plug in an external drive to choose whether Pelloran lists it.")),
                                    Fonts::system(12.5, FontWeight::regular), palette_.ink2);
        empty->setObjectName("noDrives");
        card->rows()->addSpacing(10);
        card->addRow(empty);
        card->rows()->addSpacing(10);
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const DriveSummary& drive = listed[index];
        // Registered under the drive's list key and not its name, so two drives that carry the
        // same name can still be told apart by settingsSwitch().
        auto* toggle = addSwitch(
            "show:" + drive.listKey().text(), qs(formatted("Show %@", {drive.name})),
            [&prefs, &store = services_.store, drive] {
                return SettingsChoices::isShown(drive, prefs.hiddenDrives(), store.allDrives());
            },
            [&prefs, &store = services_.store, drive](bool on) {
                // The drive is copied into both lambdas because the list is local, but the store
                // is asked anew on each call, so a switch works with the drives known at the time
                // of the click.
                SettingsChoices::setShown(prefs, drive, on, store.allDrives(), store.knownRecords());
            });
        card->addRow(new SettingsRow(qs(drive.name), qs(SettingsChoices::driveDetail(drive)), palette_,
                                     index + 1 == listed.size(), toggle));
    }
    enter(*card, 2);
    return column({card});
}

QWidget* SettingsPage::dataTab()
{
    Prefs& prefs = services_.prefs;
    auto* card = new SettingsCard(qs(text("Readings")), palette_);
    auto* keep = addChoice("keepDays", SettingsChoices::keepDays(), [&prefs] { return prefs.keepDays(); },
                           [&prefs](std::int64_t value) { prefs.setKeepDays(value); });
    card->addRow(new SettingsRow(qs(text("Keep readings for")),
                                 qs(text("History, the 30-day temperature and the forecast use them. They stay on this Mac.")),
                                 palette_, false, keep));

    auto* exportButton = addButton("export", qs(text("Export CSV…")), int(ButtonStyle::secondary));
    connect(exportButton, &QAbstractButton::clicked, this, [this] { exportReadings(); });
    // The label is chosen while building: "Delete all" at rest, "Click again to delete" once
    // armed. That is why each change of deleteAll_ is followed by a rebuild.
    auto* deleteButton =
        addButton("deleteAll", qs(text(deleteAll_.armed() ? "Click again to delete" : "Delete all")), int(ButtonStyle::ghost));
    connect(deleteButton, &QAbstractButton::clicked, this, [this] { deleteAllTapped(); });
    const auto count = std::int64_t(services_.store.readings().size());
    card->addRow(new SettingsRow(qs(CommonWording::readingCount(count)), qs(text("One per drive, at most hourly.")),
                                 palette_, true, sideBySide({exportButton, deleteButton}, 8)));
    enter(*card, 2);
    return column({card});
}

void SettingsPage::exportReadings()
{
    // The extension is added after the name has been made fit for a file, so it is not altered by
    // that step.
    const auto file = services_.dialogs.chooseExportFile(qs(ShareFiles::safeFileName(text("Pelloran readings"))) + QStringLiteral(".csv"));
    // No file means the person cancelled, which is not an error and shows no message.
    if (!file) return;
    const auto& store = services_.store;
    const auto csv = ReadingsCSV::text(store.readings(), store.allDrives());
    // A file the person saves to share: readable as their other new files are.
    const auto written = Support::JsonFile::writeAtomically(*file, csv, Support::JsonFile::FileAccess::userMask);
    // The alert carries the reason of the failed write. A successful export closes without a
    // message.
    if (!written) services_.dialogs.alert(qs(text("Couldn't export the readings.")), qs(written.error().description));
}

// The first click arms the button, and a second one while it is armed deletes. The armed state
// belongs to the page and not to the button, so it survives rebuilds and tab changes until
// disarm() or the second click ends it.
void SettingsPage::deleteAllTapped()
{
    // Asked before the next line, which replaces the state the answer depends on.
    const bool acts = deleteAll_.clickActs();
    deleteAll_ = deleteAll_.clicked();
    if (!acts) {
        // A click that does not act is one that armed, so arming holds a value here. The timer
        // takes this token along, which lets disarm() tell which arming it was started for.
        const std::int64_t token = *deleteAll_.arming;
        QTimer::singleShot(int(TwoClickConfirm::armedSeconds * 1000), this, [this, token] { disarm(token); });
        rebuild();
        return;
    }
    // Nothing is said to be gone that is still on disk: what stays is kept, named and logged.
    const auto failures = DataDeletion::deleteAll(services_.store);
    // Comes before the alert, so the count and the button's label already show what is left when
    // the message opens. It also runs when some of the deletion failed.
    rebuild();
    if (!failures.empty()) {
        services_.dialogs.alert(qs(text("Couldn't delete all the data.")), qs(DataDeletion::describe(failures)));
    }
}

// Called when the time to confirm is over. If the second click came first, the state does not
// change and the tab is left as it is, so a late timer does not rebuild it for nothing.
void SettingsPage::disarm(std::int64_t token)
{
    const auto next = deleteAll_.disarmed(token);
    if (next == deleteAll_) return;
    deleteAll_ = next;
    rebuild();
}

// Finds controls of the tab shown now; the name of one on another tab gives null. The pointer is
// good until the next rebuild().
Choice* SettingsPage::choice(const std::string& name) const
{
    for (const auto& [key, widget] : choices_) {
        if (key == name) return widget;
    }
    return nullptr;
}

// Null for a name not on the shown tab, which includes switches that are built under a condition,
// such as "automaticChecks" without a running updater.
SettingsSwitch* SettingsPage::settingsSwitch(const std::string& name) const
{
    for (const auto& [key, widget] : switches_) {
        if (key == name) return widget;
    }
    return nullptr;
}

// Null unless the button is on the shown tab: "forgetAll" exists just while its row does, "export"
// and "deleteAll" on the Data tab.
StyledButton* SettingsPage::button(const std::string& name) const
{
    for (const auto& [key, widget] : buttons_) {
        if (key == name) return widget;
    }
    return nullptr;
}

} // namespace Pelloran
