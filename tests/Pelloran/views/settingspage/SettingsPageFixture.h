/*
 * Supplies what a SettingsPage needs in a test: preferences kept in a temporary folder, a store
 * held in memory, dialogs that answer from a field, and helpers for clicking and reading results.
 * A test changes the public fields of a Fixture, passes services() to the page and later reads the
 * same fields to see what the page did. The page hears of store changes through the callback it
 * registers, and of the notification permission by calling back into the fixture.
 */
#pragma once

#include "Pelloran/state/settingsdata/SettingsStore.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/shell/Updater.h"
#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/views/settingspage/SettingsPage.h"
#include "Pelloran/views/window/Leaving.h"

#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The Settings page's world: its settings in a private folder, a store and
// dialogs that record what the page asks of them, and the permission the
// notifications have.
namespace SettingsPageFixture {

using namespace Pelloran;
using Platform::NotificationAuthorization;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

inline DriveSummary drive(std::string id, std::string bsdName, std::string name, DriveSummary::Kind kind,
                   std::optional<std::string> usbKey = std::nullopt)
{
    DriveSummary summary;
    summary.id = std::move(id);
    summary.bsdName = std::move(bsdName);
    summary.name = std::move(name);
    summary.kind = kind;
    summary.usbKey = std::move(usbKey);
    return summary;
}

// Only forgetApprovedUSBDrives and announce call the page back. Clearing the readings or the
// writes history is silent, and so is assigning drives directly: a test that does so after the
// page is built has to call announce.
class FakeStore final : public SettingsStore {
public:
    explicit FakeStore(std::filesystem::path folder) : folder_(std::move(folder))
    {
        Reading reading;
        // The id S1 is the one tests give their USB drive, which is how an exported reading finds
        // the drive's name.
        reading.driveID = "S1";
        reading.date = *Support::parseIsoDate("2026-03-01T10:00:00Z");
        reading.tier = "healthy";
        reading.score = 96;
        readings_ = {reading, reading};
        // The file is there to be deleted. Its empty list doesn't match the two readings in
        // memory, so nothing may be concluded from its text.
        writeFile(readingsFile(), "[]");
    }

    std::vector<DriveSummary> allDrives() const override { return drives; }
    const std::vector<Reading>& readings() const override { return readings_; }
    std::size_t approvedUSBCount() const override { return approved; }
    void forgetApprovedUSBDrives() override
    {
        approved = 0;
        // The callback is empty until a page registers one, and calling an empty std::function
        // throws.
        if (changed_) changed_();
    }
    std::filesystem::path readingsFile() const override { return folder_ / "readings.json"; }
    std::vector<std::filesystem::path> writesFiles() const override { return {folder_ / "writes-slots.json"}; }
    void clearReadings() override { readings_.clear(); }
    void clearWritesHistory() override { writesCleared = true; }
    // There is room for one callback, so a second page on the same store would silence the first.
    void setOnChange(std::function<void()> changed) override { changed_ = std::move(changed); }
    // Tells the page the store changed, as the drive store does after a refresh.
    void announce()
    {
        if (changed_) changed_();
    }

    std::vector<DriveSummary> drives;
    std::vector<Reading> readings_;
    std::size_t approved = 0;
    bool writesCleared = false;

private:
    std::filesystem::path folder_;
    std::function<void()> changed_;
};

class RecordingDialogs final : public SettingsDialogs {
public:
    std::optional<std::filesystem::path> chooseExportFile(const QString& suggestedName) override
    {
        suggested.push_back(suggestedName.toStdString());
        // An unset answer stands for a cancelled dialog. The suggested name is recorded either
        // way.
        return answer;
    }
    void alert(const QString& message, const QString& informative) override
    {
        alerts.emplace_back(message.toStdString(), informative.toStdString());
    }

    std::optional<std::filesystem::path> answer;
    std::vector<std::string> suggested;
    std::vector<std::pair<std::string, std::string>> alerts;
};

// The order of the members matters: defaults and store are built from folder, and prefs from
// defaults and loginItem, so each must come after what it uses. A Fixture has to outlive the pages
// made from it.
struct Fixture {
    TemporaryFolder folder;
    Platform::UserDefaults defaults{folder / "settings.json"};
    Platform::RecordingLoginItem loginItem;
    Prefs prefs{defaults, loginItem};
    FakeStore store{folder.path()};
    RecordingDialogs dialogs;
    NotificationAuthorization authorization = NotificationAuthorization::authorized;
    // What the system's prompt answers when the page asks for permission.
    NotificationAuthorization promptAnswer = NotificationAuthorization::authorized;
    int permissionRequests = 0;
    RecordingNotificationSettings notificationSettings;
    // Points at the recorder unless a test changes it, so that opening the notification settings
    // only adds to a count.
    NotificationSettingsOpener* opener = &notificationSettings;
    Platform::UserDefaults* group = nullptr;
    Updater* updater = nullptr;
    bool usbHandOver = true;

    // Plain values such as usbHandOver are read when this is called, so set them first. The
    // permission is read through a function instead, and a later change to authorization is seen
    // the next time the page asks. Both functions hold the fixture's address.
    SettingsPage::Services services()
    {
        return {prefs,
                store,
                dialogs,
                usbHandOver,
                [this] { return authorization; },
                [this] {
                    ++permissionRequests;
                    // The prompt's answer becomes the permission at once, as if the person had
                    // replied without delay.
                    authorization = promptAnswer;
                },
                opener,
                group,
                {},
                updater,
                "updates.example.org"};
    }
};

// Runs the events that are pending now. It doesn't wait for a timer that isn't due yet.
inline void settle() { QCoreApplication::processEvents(); }

// Presses and releases the left button in the middle of a segment. sendEvent delivers directly, so
// the picker has handled both when this returns, and the events can live on the stack.
inline void clickSegment(Choice& choice, int index)
{
    const QPointF point = choice.segmentRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, point, choice.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&choice, &press);
    // The left button is the one that changed, but none is held any more, hence NoButton for the
    // buttons still down.
    QMouseEvent release(QEvent::MouseButtonRelease, point, choice.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&choice, &release);
}

inline std::string readText(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as they were written, so a test compares exact bytes. A file
    // that can't be opened reads as empty text.
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The pictures of content on its way out. Leaving has no meta-object of its
// own, so it is told apart by its type.
inline std::vector<Leaving*> leavingPictures(const QWidget& page)
{
    // The pointers are borrowed from the page's widget tree. Use them before more events run, as a
    // picture may be gone once its fade has ended.
    std::vector<Leaving*> found;
    for (QWidget* child : page.findChildren<QWidget*>()) {
        if (auto* picture = dynamic_cast<Leaving*>(child)) found.push_back(picture);
    }
    return found;
}

} // namespace SettingsPageFixture
