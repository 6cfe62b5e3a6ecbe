/*
 * Keeps the latest badge count and progress and, on each change, sends both in one signal over the
 * session bus. setBadge and setProgress store their value under the mutex and hand over to
 * sendLocked, which opens the connection when there is none and drops it when sending fails.
 * Nothing is resent after a failure: the stored values go out with the next change. showsProgress
 * only looks for the desktop entry on disk and leaves the bus alone.
 */
#include "Platform/dock/LauncherEntryDock.h"

#include "Platform/session/SessionBus.h"
#include "Support/Logger.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

constexpr const char* launcherEntryPath = "/com/tamsel/pelloran/LauncherEntry";
constexpr const char* launcherEntryInterface = "com.canonical.Unity.LauncherEntry";

const Support::Logger& dockLog()
{
    static const Support::Logger logger{"dock"};
    return logger;
}

// The whole label must be the number: from_chars stops at the first character it cannot use, so
// "12" gives 12, while "12+" stops short of the end and gives nothing. A leading space or "+"
// fails too; "-3" passes.
std::optional<long long> countOf(const std::string& label)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
    if (error != std::errc() || end != label.data() + label.size() || label.empty()) return std::nullopt;
    return value;
}

} // namespace

LauncherEntryDock::LauncherEntryDock(std::function<void()> activateApplication, std::optional<std::string> busAddress,
                                     std::optional<std::vector<std::filesystem::path>> applicationFolders)
    : activateApplication_(std::move(activateApplication)), busAddress_(std::move(busAddress)),
      applicationFolders_(std::move(applicationFolders))
{
}

// Takes no lock, since applicationFolders_ does not change after construction. The disk is asked
// at each call, so an entry installed later is found.
bool LauncherEntryDock::showsProgress() const
{
    std::vector<std::filesystem::path> folders;
    if (applicationFolders_) {
        folders = *applicationFolders_;
    } else {
        // The XDG base directories, with their defaults; relative paths are
        // not theirs and are passed over.
        const auto variable = [](const char* name) -> std::string {
            const char* value = std::getenv(name);
            return value ? value : "";
        };
        std::string dataHome = variable("XDG_DATA_HOME");
        if (dataHome.empty() && !variable("HOME").empty()) dataHome = variable("HOME") + "/.local/share";
        std::string dataDirs = variable("XDG_DATA_DIRS");
        if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
        std::vector<std::string> bases{dataHome};
        // For "/a:/b" the pieces are [0, 2) and [3, 5), then start is 6 and the loop ends. An
        // empty piece becomes an empty base, which is passed over below.
        for (std::size_t start = 0; start <= dataDirs.size();) {
            const auto end = std::min(dataDirs.find(':', start), dataDirs.size());
            bases.push_back(dataDirs.substr(start, end - start));
            start = end + 1;
        }
        for (const auto& base : bases) {
            if (!base.empty() && base.front() == '/') folders.push_back(std::filesystem::path(base) / "applications");
        }
    }
    for (const auto& folder : folders) {
        std::error_code error;
        // With the error code, a missing or unreadable folder counts as having no entry instead of
        // throwing.
        if (std::filesystem::is_regular_file(folder / desktopEntry, error)) return true;
    }
    return false;
}

// Defined here because the unique_ptr needs SessionBus complete to delete it, and the header only
// declares it.
LauncherEntryDock::~LauncherEntryDock() = default;

ActivationPolicy LauncherEntryDock::activationPolicy() const
{
    std::lock_guard lock(mutex_);
    return policy_;
}

void LauncherEntryDock::setActivationPolicy(ActivationPolicy policy)
{
    std::lock_guard lock(mutex_);
    policy_ = policy;
}

void LauncherEntryDock::activate()
{
    // Called without the mutex, so the callback may use this dock's other methods.
    if (activateApplication_) activateApplication_();
}

void LauncherEntryDock::setBadge(std::optional<std::string> label)
{
    std::lock_guard lock(mutex_);
    count_ = label ? countOf(*label) : std::nullopt;
    sendLocked();
}

void LauncherEntryDock::setProgress(std::optional<double> fraction)
{
    std::lock_guard lock(mutex_);
    // NaN would pass through clamp unchanged, so a value that is not finite clears the progress;
    // 1.5 becomes 1.0.
    if (fraction && std::isfinite(*fraction)) {
        progress_ = std::clamp(*fraction, 0.0, 1.0);
    } else {
        progress_.reset();
    }
    sendLocked();
}

// The caller holds mutex_, which cannot be locked a second time here.
void LauncherEntryDock::sendLocked()
{
    if (!connection_ || !connection_->isOpen()) {
        auto opened = SessionBus::open(busAddress_);
        if (!opened.ok()) {
            dockLog().debug("no dock to show the badge or progress: {}", opened.error());
            connection_.reset();
            return;
        }
        connection_ = std::move(opened).value();
    }
    sd_bus* bus = connection_->bus();
    sd_bus_message* signal = nullptr;
    const std::string uri = std::string("application://") + desktopEntry;
    // Each step runs only if those before it succeeded, so r keeps the first error and the single
    // unref below serves every outcome, a null signal included.
    int r = sd_bus_message_new_signal(bus, &signal, launcherEntryPath, launcherEntryInterface, "Update");
    if (r >= 0) r = sd_bus_message_append(signal, "s", uri.c_str());
    if (r >= 0) r = sd_bus_message_open_container(signal, 'a', "{sv}");
    // The variadic append reads 64 bits for "x", hence the cast. Without a count, 0 goes out
    // marked as not visible.
    if (r >= 0) r = sd_bus_message_append(signal, "{sv}", "count", "x", static_cast<std::int64_t>(count_.value_or(0)));
    if (r >= 0) r = sd_bus_message_append(signal, "{sv}", "count-visible", "b", count_.has_value() ? 1 : 0);
    if (r >= 0) r = sd_bus_message_append(signal, "{sv}", "progress", "d", progress_.value_or(0.0));
    if (r >= 0) r = sd_bus_message_append(signal, "{sv}", "progress-visible", "b", progress_.has_value() ? 1 : 0);
    if (r >= 0) r = sd_bus_message_close_container(signal);
    if (r >= 0) r = sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
    if (r < 0) {
        dockLog().debug("cannot send the launcher entry: {}", std::strerror(-r));
        connection_.reset();
        return;
    }
    // sd_bus_send may leave the message queued; the flush writes it out now.
    sd_bus_flush(bus);
    connection_->drain();
}

} // namespace Platform
