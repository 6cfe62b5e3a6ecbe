#pragma once

#include "Pelloran/state/shell/DockPolicy.h"
#include "Pelloran/state/shell/UpdateRules.h"
#include "Platform/dock/Dock.h"
#include "Platform/updates/UpdateFramework.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Pelloran {

// The application's side of a software-update framework: decides at launch
// whether updates are on (UpdateRules), starts the framework when they are,
// mirrors its two settings for the menu command and the Settings switch, and
// shows the dock icon (with the badge "1" for an offer the user did not ask
// for) while the framework shows an update. On the Linux host updates are
// off: the build names no feed and there is no framework to start, so
// nothing is ever downloaded or run. Main thread only.
class Updater final : public Platform::UpdateFramework::Driver {
public:
    using FrameworkFactory = std::function<std::unique_ptr<Platform::UpdateFramework>()>;

    // `framework` makes the update framework; empty where there is none.
    // `toMain` runs a function on the main thread later (framework
    // notifications may come from any thread).
    Updater(DockPolicy& dockPolicy, Platform::Dock& dock, FrameworkFactory framework,
            std::function<void(std::function<void()>)> toMain);
    ~Updater() override;

    // Once: checks the rules and starts the framework when updates are on.
    void start(const nlohmann::json& info, const UpdateRules::RunFacts& facts);
    // Copies the framework's settings into `canCheck` and `automaticChecks`.
    void sync();
    // A check the user asked for; ignored while the framework cannot check.
    void checkNow();
    // The Settings switch: writes the framework's setting, then syncs.
    void setAutomaticChecks(bool automatic);

    bool hasController() const { return framework_ != nullptr; }
    bool canCheck() const { return canCheck_; }
    bool automaticChecks() const { return automaticChecks_; }
    // Why updates are off, when the rules said so.
    const std::optional<UpdateRules::Off>& offReason() const { return offReason_; }

    // Called when `canCheck` or `automaticChecks` changes.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // The text under the Settings switch; `feedHost` names where the check goes.
    static std::string detail(bool automatic, const std::string& feedHost);
    // The menu command and the Settings switch.
    static std::string commandTitle();
    static std::string switchTitle();

    // Framework driver.
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    void willHandleShowingUpdate(bool userInitiated) override;
    void didGiveUserAttentionToUpdate() override;
    void willFinishUpdateSession() override;

private:
    DockPolicy& dockPolicy_;
    Platform::Dock& dock_;
    FrameworkFactory makeFramework_;
    std::function<void(std::function<void()>)> toMain_;
    std::unique_ptr<Platform::UpdateFramework> framework_;
    std::optional<UpdateRules::Off> offReason_;
    bool started_ = false;
    bool canCheck_ = false;
    bool automaticChecks_ = false;
    std::function<void()> onChange_;
    std::shared_ptr<bool> alive_;
};

} // namespace Pelloran
