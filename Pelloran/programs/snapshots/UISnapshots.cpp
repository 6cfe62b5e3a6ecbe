#include "Pelloran/programs/snapshots/UISnapshots.h"

#include "Pelloran/programs/app/AppPages.h"
#include "Pelloran/views/arrival/ArrivalCard.h"
#include "Pelloran/views/arrival/AssignPresenter.h"
#include "Pelloran/views/arrival/AssignWindowView.h"
#include "Pelloran/views/actionviews/DriveActionsView.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/handover/AssignGuide.h"
#include "Pelloran/rules/handover/CheckProblem.h"
#include "Pelloran/rules/healthdata/HealthDataTab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/views/settings/SettingsTab.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/programs/snapshots/PictureEffects.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/SnapshotStage.h"
#include "Pelloran/programs/snapshots/StoreShots.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Pelloran/rules/writesmodel/SampleWrites.h"
#include "Pelloran/state/widgetmodel/HealthEntry.h"
#include "Pelloran/views/window/MainWindow.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <string>

namespace Pelloran {

namespace {

constexpr std::array<ColorScheme, 2> bothThemes{ColorScheme::dark, ColorScheme::light};

const char* themeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

const char* sampleName(BenchmarkModel::Sample sample)
{
    switch (sample) {
    case BenchmarkModel::Sample::invite: return "invite";
    case BenchmarkModel::Sample::inviteNoVolume: return "inviteUnmounted";
    case BenchmarkModel::Sample::running: return "running";
    case BenchmarkModel::Sample::jackpot: return "jackpot";
    case BenchmarkModel::Sample::solid: return "solid";
    case BenchmarkModel::Sample::gentle: return "gentle";
    case BenchmarkModel::Sample::refused: return "refused";
    case BenchmarkModel::Sample::failed: return "failed";
    }
    return "";
}

const char* familyName(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return "small";
    case WidgetFamily::systemMedium: return "medium";
    default: return "large";
    }
}

// A page's name in file names: "Writes by app" is "writes-by-app".
std::string fileName(Page page)
{
    std::string name(rawValue(page));
    for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

QImage onWindow(const QImage& picture, double padding, ColorScheme scheme)
{
    return PictureEffects::padded(picture, QMarginsF(padding, padding, padding, padding), Palette(scheme).window);
}

// The guide on a desktop: the desktop's colour, a menu-bar strip over the
// lit curtain, the guide window at the top right.
QImage guideScene(const QImage& guideWindow, ColorScheme scheme)
{
    constexpr double width = 1440;
    constexpr double height = 900;
    QImage image(static_cast<int>(width * SnapshotFolder::scale), static_cast<int>(height * SnapshotFolder::scale),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(SnapshotFolder::scale);
    image.fill(scheme == ColorScheme::dark ? QColor(27, 34, 48) : QColor(201, 211, 224));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width, 30), QColor::fromRgbF(0, 0, 0, 0.25f));
    AssignPresenter::paintCurtain(painter, QRectF(0, 30, width, height - 30), true);
    const QSizeF size = PictureEffects::pointSize(guideWindow);
    PictureEffects::drawShadowed(painter, guideWindow, QRectF(QPointF(width - 14 - size.width(), 38), size),
                                 PictureEffects::Shadow{0.40, 20, QPointF(0, 10)});
    painter.end();
    return image;
}

// The drives with `drive` in its own row, or after them when none is its row.
std::vector<DriveSummary> listedWith(std::vector<DriveSummary> drives, const DriveSummary& drive)
{
    const auto row = std::find_if(drives.begin(), drives.end(),
                                  [&](const DriveSummary& listed) { return listed.listKey() == drive.listKey(); });
    if (row != drives.end()) *row = drive;
    else drives.push_back(drive);
    return drives;
}

} // namespace

const char* UISnapshots::kindName(DriveSummary::Kind kind)
{
    switch (kind) {
    case DriveSummary::Kind::internalSSD: return "internalSSD";
    case DriveSummary::Kind::thunderbolt: return "thunderbolt";
    case DriveSummary::Kind::usb: return "usb";
    case DriveSummary::Kind::sdCard: return "sdCard";
    case DriveSummary::Kind::other: return "other";
    }
    return "other";
}

std::vector<std::string> UISnapshots::driveNames(const std::vector<DriveSummary>& drives)
{
    std::vector<std::string> names;
    std::map<DriveSummary::Kind, int> seen;
    for (const auto& drive : drives) {
        const int number = ++seen[drive.kind];
        names.push_back(std::string(kindName(drive.kind)) + (number > 1 ? "-" + std::to_string(number) : std::string()));
    }
    return names;
}

std::optional<DriveSummary> UISnapshots::handOverDrive(const std::vector<DriveSummary>& drives,
                                                       const std::vector<DriveSummary>& samples)
{
    std::optional<DriveSummary> found;
    for (const auto* list : {&drives, &samples}) {
        for (const auto& drive : *list) {
            // A drive whose health is read without a hand-over (live through the
            // system's driver, behind an NVMe bridge, in a RAID set) offers no
            // check: its pictures would show none of the states they are named after.
            if (!drive.offersUSBCheck(true)) continue;
            found = drive;
            break;
        }
        if (found) break;
    }
    if (!found) return std::nullopt;
    const std::string size = std::to_string(found->capacityBytes);
    if (!found->usbProductName) found->usbProductName = "External";
    if (!found->usbSignature) found->usbSignature = "152D:0586:" + size;
    if (!found->mountPoint) found->mountPoint = "/Volumes/" + found->name;
    return found;
}

DriveSummary UISnapshots::stagedDrive(const DriveSummary& handOver)
{
    DriveSummary staged = handOver;
    staged.usbKey = "135397376-" + std::to_string(handOver.capacityBytes);
    return staged;
}

void UISnapshots::run(SnapshotStage& stage, SnapshotFolder& folder, bool live, const std::filesystem::path& readingsFile,
                      std::optional<ColorScheme> onlyTheme)
{
    std::vector<ColorScheme> themes(bothThemes.begin(), bothThemes.end());
    if (onlyTheme) themes = {*onlyTheme};
    DriveStore& store = stage.store();
    const auto& samples = stage.setup().sampleDrives;
    std::vector<DriveSummary> drives = samples;
    if (live) drives = stage.readDrives(true);

    // Every picture of one run shows one home: the readings this computer's
    // copy has stored (live), or, in a sample run's home of its own, a
    // believable history of the first drive, so its pages draw one.
    std::vector<Reading> homeReadings;
    if (live) {
        homeReadings = StoreShots::storedReadings(readingsFile);
    } else if (!drives.empty()) {
        const auto calendar = DriveKit::ZonedCalendar::current();
        homeReadings = SampleHistory::readings(drives.front(), 60, stage.clock().now(), calendar);
    }
    if (live) {
        // The drives as the running app shows them after a refresh: each
        // with what the home's history shows of it.
        store.showAsRead(drives, homeReadings);
        drives = store.allDrives();
    } else {
        store.setReadings(homeReadings);
    }
    // Each drive its own pictures, named apart when drives share a kind.
    const std::vector<std::string> driveName = driveNames(drives);

    HealthEntry entry;
    entry.date = stage.clock().now();
    entry.drives = drives;
    entry.source = HealthEntry::Source::app;

    // The "Writes by app" page draws the writes history the same home holds:
    // this computer's stored one, read without the writes service (live), or
    // a sample morning of this kind of computer's programs.
    if (live) {
        DriveKit::WriteHistory stored;
        if (const auto& files = stage.setup().writesFiles) {
            stored = DriveKit::WriteHistory(AppWritesFiles::peek(files->slots), AppWritesFiles::peek(files->days));
        }
        stage.showWrites(std::move(stored), std::nullopt, std::make_shared<WriteOwnerNames>(stage.setup().applicationName));
    } else {
        auto sample = SampleWrites::today(stage.clock().now(), DriveKit::ZonedCalendar::current(), stage.setup().hostProgram);
        stage.showWrites(std::move(sample.history), std::move(sample.latest),
                         std::make_shared<WriteOwnerNames>(SampleWrites::applicationName));
    }

    // Windows, the tray panel and the widgets.
    for (const ColorScheme theme : themes) {
        const std::string name = themeName(theme);
        for (std::size_t index = 0; index < drives.size(); ++index) {
            store.setSelectedDrive(drives[index]);
            folder.write(stage.window(std::nullopt, theme), "window-" + name + "-" + driveName[index]);
        }
        // The window on every other page, for the first drive.
        if (!drives.empty()) {
            store.setSelectedDrive(drives.front());
            for (const Page page : allPages) {
                if (page == Page::overview || page == Page::healthData || page == Page::settings) continue;
                folder.write(stage.window(page, theme), "window-" + name + "-" + driveName.front() + "-" + fileName(page));
            }
        }
        folder.write(PictureEffects::rounded(stage.menuPanel(theme), 14), "menu-" + name);
        for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
            folder.write(stage.widget(entry, family, theme), std::string("widget-") + familyName(family) + "-" + name);
        }
    }

    // Settings and Health data.
    for (const ColorScheme theme : themes) {
        const std::string name = themeName(theme);
        for (const SettingsTab tab : allSettingsTabs) {
            stage.defaults().set(settingsTabKey, std::string(rawValue(tab)));
            folder.write(onWindow(stage.page(Page::settings, std::nullopt, theme, SettingsPage::pageWidth), 28, theme),
                         "settings-" + std::string(rawValue(tab)) + "-" + name);
        }
        for (std::size_t index = 0; index < drives.size(); ++index) {
            for (const std::string& tab : stage.healthDataTabs(drives[index], theme)) {
                stage.defaults().set(std::string(healthDataTabKey), tab);
                folder.write(onWindow(stage.page(Page::healthData, drives[index], theme, 808), 28, theme),
                             "health-" + driveName[index] + "-" + tab + "-" + name);
            }
        }
    }

    // The benchmark's states, each on the drive it shows.
    for (const ColorScheme theme : themes) {
        for (const auto sample : BenchmarkModel::allSamples) {
            BenchmarkModel::Services services;
            services.clock = stage.sharedClock();
            services.post = [](BenchmarkModel::Task task) { task(); };
            services.launch = [](BenchmarkModel::Task) {};
            const auto model = BenchmarkModel::sample(sample, services);
            const DriveSummary drive = BenchmarkModel::sampleDrive(sample, samples);
            const QImage card = stage.view(
                theme, [&](const AppPageServices& pageServices) { return appActivityCard(pageServices, drive, model); },
                856 - 2 * 24);
            folder.write(onWindow(card, 24, theme), std::string("bench-") + sampleName(sample) + "-" + themeName(theme));
        }
    }

    // The USB hand-over: the guide, the drive's actions, the plug-in card
    // stopped, the notification primer. This computer's program shows
    // neither the guide nor the primer, so its run draws neither.
    const bool macProgram = !stage.setup().hostProgram;
    const auto handOver = handOverDrive(drives, samples);
    if (!handOver) return;
    const DriveSummary staged = stagedDrive(*handOver);
    const bool newSystem = stage.setup().systemHasUSBHandOver;
    const auto guideWindow = [&](ColorScheme theme, AssignGuide::Phase phase) {
        AssignGuide guide;
        guide.setPhase(phase);
        AssignWindowView view(*handOver, guide, store, AssignWindowView::Actions{}, theme);
        return SnapshotFolder::render(view);
    };
    const auto actions = [&](const DriveSummary& drive, ColorScheme theme) {
        DriveActionsView view(store, drive.listKey(), theme);
        return onWindow(SnapshotFolder::render(view, 760 - 2 * 24), 24, theme);
    };
    const auto card = [&](ColorScheme theme) {
        ArrivalCard view(staged, true, store, ArrivalCard::Actions{}, theme);
        return SnapshotFolder::render(view);
    };
    const auto problem = [&](const USBHealth::Error& error) -> std::map<std::string, USBReadState> {
        const auto made = CheckProblem::forFailure(error, staged.name, newSystem);
        if (!made || !staged.usbKey) return {};
        return {{*staged.usbKey, USBReadState(*made)}};
    };
    for (const ColorScheme theme : themes) {
        const std::string name = themeName(theme);
        if (macProgram) {
            folder.write(guideWindow(theme, AssignGuide::Phase::waiting), "assign-window-" + name);
            folder.write(guideWindow(theme, AssignGuide::Phase::timedOut), "assign-window-timedout-" + name);
            folder.write(guideScene(guideWindow(theme, AssignGuide::Phase::waiting), theme), "assign-scene-" + name);
        }
        // The drive-actions view follows its drive among the store's rows:
        // the hand-over drive is listed, in its own row when the run's list
        // has it, else after the run's drives (a live run's sample drive).
        store.setAllDrives(listedWith(drives, *handOver));
        folder.write(actions(*handOver, theme), "actions-" + name);

        // The check stopped: the system would not unmount the drive.
        store.showAsRead({staged}, homeReadings);
        USBHealth::UnmountOutcome refused;
        refused.kind = USBHealth::UnmountOutcome::Kind::refused;
        refused.code = 0xF8DA0009;
        store.setUSBReadStates(problem(USBHealth::Failure::unmount(refused)));
        folder.write(card(theme), "card-stopped-" + name);
        folder.write(actions(staged, theme), "actions-stopped-" + name);

        // The system did not let the application read the drive.
        store.setUSBReadStates(problem(DriveKit::Checker::Error(
            DriveKit::CapturedUSBDrive::Failure::of(DriveKit::CapturedUSBDrive::Failure::Kind::notAllowed))));
        folder.write(card(theme), "card-not-allowed-" + name);
        if (macProgram) {
            const std::unique_ptr<QWidget> primer(NotificationPrimer::makeCard([] {}, [] {}, theme));
            folder.write(SnapshotFolder::render(*primer, NotificationPrimer::panelSize(*primer).width()),
                         "notification-primer-" + name);
        }

        store.setUSBReadStates({});
        store.setEjectStates({{staged.listKey(), EjectState{EjectState::Kind::ejected}}});
        folder.write(actions(staged, theme), "actions-ejected-" + name);
        store.setEjectStates({});
    }
}

} // namespace Pelloran
