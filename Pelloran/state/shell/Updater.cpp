/*
 * Connects an update framework to the dock and to the application's settings display. Starting
 * checks the rules, creates the framework and keeps it only if it starts; until then the calls
 * that need it do nothing. Afterwards the framework's setting notifications lead to a sync, which
 * refreshes the cached values and reports a difference. In the other direction, the framework's
 * driver calls set the dock's badge and its update-shown state.
 */
#include "Pelloran/state/shell/Updater.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Logger.h"

namespace Pelloran {

namespace {

const Support::Logger& updatesLog()
{
    static const Support::Logger logger{"updates"};
    return logger;
}

} // namespace

Updater::Updater(DockPolicy& dockPolicy, Platform::Dock& dock, FrameworkFactory framework,
                 std::function<void(std::function<void()>)> toMain)
    : dockPolicy_(dockPolicy), dock_(dock), makeFramework_(std::move(framework)), toMain_(std::move(toMain)),
      alive_(std::make_shared<bool>(true))
{
}

// Tells a resync that is still queued that the object it points to is going away.
Updater::~Updater() { *alive_ = false; }

void Updater::start(const nlohmann::json& info, const UpdateRules::RunFacts& facts)
{
    if (framework_ || started_) return;
    // Set before anything can fail, so a launch with updates off or a failed start is not tried
    // again.
    started_ = true;
    offReason_ = UpdateRules::check(info, facts);
    if (offReason_) {
        updatesLog().notice("updates off: {}", UpdateRules::name(*offReason_));
        return;
    }
    auto framework = makeFramework_ ? makeFramework_() : nullptr;
    if (!framework) {
        updatesLog().error("updates off: no update framework on this system");
        return;
    }
    if (const auto started = framework->start(*this); !started.ok()) {
        updatesLog().error("the update framework did not start: {}", started.error());
        return;
    }
    // Stored only after a successful start, so hasController() never reports a framework that
    // failed.
    framework_ = std::move(framework);
    // Reads the initial values before observing, as notifications only cover later changes.
    sync();
    std::weak_ptr<bool> alive = alive_;
    framework_->observeSettings([this, alive] {
        auto resync = [this, alive] {
            // Tested when the resync runs, not when it is queued, because the updater may be
            // destroyed in between.
            if (auto living = alive.lock(); living && *living) sync();
        };
        if (toMain_) {
            toMain_(std::move(resync));
        } else {
            resync();
        }
    });
}

void Updater::sync()
{
    if (!framework_) return;
    const bool canCheck = framework_->canCheckForUpdates();
    const bool automatic = framework_->automaticallyChecksForUpdates();
    const bool differs = canCheck != canCheck_ || automatic != automaticChecks_;
    canCheck_ = canCheck;
    automaticChecks_ = automatic;
    // The new values are stored before the callback, so it reads the current state. A sync that
    // finds nothing changed stays silent.
    if (differs && onChange_) onChange_();
}

void Updater::checkNow()
{
    if (framework_ && canCheck_) framework_->checkForUpdates();
}

void Updater::setAutomaticChecks(bool automatic)
{
    if (!framework_) return;
    framework_->setAutomaticallyChecksForUpdates(automatic);
    // Reads the setting back, so the cached value is what the framework reports, not what was
    // asked for.
    sync();
}

std::string Updater::detail(bool automatic, const std::string& feedHost)
{
    if (automatic) return formatted("Once a day, Pelloran asks %@ whether there's a newer version.", {feedHost});
    return text("Pelloran looks only when you choose Check for Updates… in the Pelloran menu.");
}

std::string Updater::commandTitle() { return text("Check for Updates…"); }

std::string Updater::switchTitle() { return text("Check for updates automatically"); }

void Updater::willHandleShowingUpdate(bool userInitiated)
{
    const bool wasShown = dockPolicy_.updateShown();
    dockPolicy_.setUpdateShown(true);
    // The policy is re-evaluated only when the flag turns from false to true, and after it is set;
    // a repeated call changes just the badge.
    if (!wasShown) dockPolicy_.update();
    dock_.setBadge(userInitiated ? std::nullopt : std::optional<std::string>("1"));
}

void Updater::didGiveUserAttentionToUpdate() { dock_.setBadge(std::nullopt); }

void Updater::willFinishUpdateSession()
{
    // The badge is cleared even if no update was marked as shown, while the policy is re-evaluated
    // only if one was.
    dock_.setBadge(std::nullopt);
    const bool wasShown = dockPolicy_.updateShown();
    dockPolicy_.setUpdateShown(false);
    if (wasShown) dockPolicy_.update();
}

} // namespace Pelloran
