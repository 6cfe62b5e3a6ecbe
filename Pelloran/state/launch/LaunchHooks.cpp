/*
 * Carries out the test hooks that launch arguments ask for. requested() turns the arguments into
 * requests; a run method then has checkDrive() compare the typed name with the discovered drives,
 * and from there on uses the checked name. Each run method ends in one line of text and an exit
 * status of 0 or 1. smart() and selfTest() trust the name they are given, so unchecked names have
 * to come in through runSmart() and runSelfTest().
 */
#include "Pelloran/state/launch/LaunchHooks.h"

#include "DriveKit/discovery/DriveNameCheck.h"
#include "DriveKit/smart/SMARTStatus.h"
#include "DriveKit/smart/ata/ATASMARTLib.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/eject/Ejector.h"
#include "Pelloran/rules/model/FinishSummary.h"
#include "Platform/MountConventions.h"
#include "Platform/smart/SMARTClients.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace Pelloran {

namespace {

// Fixes the order in which requested() returns hooks, whatever their order on the command line. A
// hook missing here would not be found, even if flag() knows it.
constexpr std::array<LaunchHooks::Hook, 5> hookOrder{LaunchHooks::Hook::eject, LaunchHooks::Hook::smart,
                                                     LaunchHooks::Hook::selfTest, LaunchHooks::Hook::scan,
                                                     LaunchHooks::Hook::remount};

} // namespace

std::string_view LaunchHooks::flag(Hook hook)
{
    switch (hook) {
    case Hook::eject: return "--test-eject";
    case Hook::smart: return "--test-smart";
    case Hook::selfTest: return "--test-selftest";
    case Hook::scan: return "--test-scan";
    case Hook::remount: return "--test-remount";
    }
    return "";
}

// checkDrive() uses this to keep these hooks off the drive with the root file system. Reading
// SMART data and running a self-test are allowed there.
bool LaunchHooks::changesDrive(Hook hook)
{
    return hook == Hook::eject || hook == Hook::scan || hook == Hook::remount;
}

// Gives at most one request per hook, from the first place its flag stands. "--test-scan disk4
// --test-eject disk5" gives eject with disk5 first, then scan with disk4.
std::vector<LaunchHooks::Request> LaunchHooks::requested(const std::vector<std::string>& arguments)
{
    std::vector<Request> requests;
    for (const Hook hook : hookOrder) {
        const std::string name(flag(hook));
        const auto found = std::find(arguments.begin(), arguments.end(), name);
        if (found == arguments.end()) continue;
        Request request{hook, name, std::nullopt};
        // The word after the flag is taken as it is and judged later by checkDrive(). If the flag
        // is the last argument the name stays unset, which checkDrive() reports as a missing name.
        if (std::next(found) != arguments.end()) request.name = *std::next(found);
        requests.push_back(std::move(request));
    }
    return requests;
}

// Looks for the prefix, not the known flags, so "--test-other" counts here although requested()
// returns nothing for it.
bool LaunchHooks::asksForHook(const std::vector<std::string>& arguments)
{
    // The first argument is passed over as the program's own name. The offset is 0 for an empty
    // list, where stepping past begin would be undefined.
    return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                       [](const std::string& argument) { return argument.rfind("--test-", 0) == 0; });
}

// Checks in this order: a name was given, it passes the name check against the discovered drives,
// and, for hooks that change a drive, that drive does not host the root file system. On success
// the result is the checked name; on failure it is a sentence ready to show.
Support::Result<std::string, std::string> LaunchHooks::checkDrive(const Request& request,
                                                                  const std::vector<DriveKit::Drive>& drives)
{
    if (!request.name) return Support::failure(formatted("%@ needs a drive name, such as disk4", {request.flag}));
    const auto checked = DriveKit::DriveNameCheck::check(*request.name, drives);
    if (!checked.ok()) {
        // The refused name is shown only when it is plain: anything else could be a path or control text.
        if (checked.error() == DriveKit::DriveNameCheck::Problem::notDiscovered) {
            return Support::failure(formatted("%1$@: no attached drive is called \"%2$@\"", {request.flag, *request.name}));
        }
        return Support::failure(
            formatted("%@: the drive name is not a plain disk name (letters a-z and digits only)", {request.flag}));
    }
    if (changesDrive(request.hook)) {
        const auto drive = std::find_if(drives.begin(), drives.end(),
                                        [&](const DriveKit::Drive& d) { return d.bsdName == checked.value(); });
        if (drive != drives.end() && drive->hostsBootVolume) {
            return Support::failure(formatted("%1$@: %2$@ holds the system's root file system; refused",
                                              {request.flag, checked.value()}));
        }
    }
    return checked.value();
}

// Writes the count and then id=value/raw for each attribute. Two attributes might read "2: 5=100/0
// 194=64/36". An absent list gives "not readable", while an empty one gives "0: ".
std::string LaunchHooks::attributeText(const std::optional<std::vector<DriveKit::ATAAttribute>>& attributes)
{
    if (!attributes) return text("not readable");
    // From here on this local hides the text() function, so the lookup above has to come first.
    std::string text = std::to_string(attributes->size()) + ": ";
    for (std::size_t i = 0; i < attributes->size(); ++i) {
        const auto& attribute = (*attributes)[i];
        if (i > 0) text += ' ';
        text += std::to_string(attribute.id) + "=" + std::to_string(attribute.value) + "/" +
                std::to_string(static_cast<std::uint32_t>(attribute.raw & 0xFFFFFFFFu));
    }
    return text;
}

LaunchHooks::Outcome LaunchHooks::smart(const Platform::SMARTClients& clients, const std::string& checkedName)
{
    const auto status = DriveKit::smartStatusOfATADrive(clients, checkedName);
    const auto attributes = DriveKit::ATASMARTLib::attributes(clients, checkedName);
    Outcome outcome;
    // Device data and the drive's name are arguments here, never the format.
    outcome.line = formatted("test-smart %@: status %@, attributes %@",
                             {checkedName, DriveKit::smartStatusLabel(status), attributeText(attributes)});
    // The status is 0 even if the attributes could not be read; the line itself says so.
    outcome.exitStatus = 0;
    return outcome;
}

LaunchHooks::Outcome LaunchHooks::runSmart(const Request& request, const std::vector<DriveKit::Drive>& drives,
                                           const Platform::SMARTClients& clients)
{
    const auto name = checkDrive(request, drives);
    if (!name.ok()) return Outcome{1, name.error()};
    return smart(clients, name.value());
}

// Ejects the checked drive together with the disks stacked on it. Refusals by the system are
// printed as they happen, and the returned line sums up the result.
LaunchHooks::Outcome LaunchHooks::runEject(const Request& request, const std::vector<DriveKit::Drive>& drives,
                                           const Platform::MountConventions& conventions, Platform::DiskArb& arbiter,
                                           Support::Clock& clock, const std::function<bool(const std::string&)>& present,
                                           const std::function<void(const std::string&)>& print)
{
    const auto name = checkDrive(request, drives);
    if (!name.ok()) return Outcome{1, name.error()};
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [&](const DriveKit::Drive& d) { return d.bsdName == name.value(); });
    std::vector<std::string> stacked;
    if (drive != drives.end()) stacked = disksOnTop(*drive, conventions);
    Ejector::Options options;
    // The listed set holds the stacked disks as well as the drive itself, matching the two groups
    // handed to eject() below.
    options.listed.insert(stacked.begin(), stacked.end());
    options.listed.insert(name.value());
    options.present = present;
    // Holds print by reference, so these options must not outlive this call.
    options.dissent = [&print](const std::string& step, std::uint32_t status, const std::optional<std::string>& text) {
        // The system's text is passed as an argument, never as the format.
        print(fmt::format("  {} status 0x{:08X} text {}", step, status, text ? *text : std::string("nil")));
    };
    const auto outcome = Ejector::eject(arbiter, clock, stacked, {name.value()}, options);
    const bool ejected = outcome.kind == Ejector::Outcome::Kind::ejected;
    return Outcome{ejected ? 0 : 1, "eject " + name.value() + ": " + outcome.description()};
}

LaunchHooks::Outcome LaunchHooks::runRemount(const Request& request, const std::vector<DriveKit::Drive>& drives,
                                             const std::function<bool(const DriveKit::Drive&)>& mountAgain)
{
    // Looks at the name ahead of checkDrive() to give an undiscovered drive this hook's own
    // shorter sentence. Other faults in the name fall through to checkDrive() and its wording.
    if (request.name) {
        const auto checked = DriveKit::DriveNameCheck::check(*request.name, drives);
        // Only a well-formed name is repeated: anything else could be a path or control text.
        if (!checked.ok() && checked.error() == DriveKit::DriveNameCheck::Problem::notDiscovered) {
            return Outcome{1, formatted("test-remount: no %@", {*request.name})};
        }
    }
    const auto name = checkDrive(request, drives);
    if (!name.ok()) return Outcome{1, name.error()};
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [&](const DriveKit::Drive& d) { return d.bsdName == name.value(); });
    // The order matters: the iterator must be known to be valid before it is dereferenced, and an
    // empty function would throw if called. Either case counts as not handed over.
    const bool handedOver = drive != drives.end() && mountAgain && mountAgain(*drive);
    return Outcome{handedOver ? 0 : 1, formatted("test-remount %@: %@", {name.value(), handedOver ? text("handed over and back")
                                                                                                    : text("not handed over")})};
}

namespace {

std::string minutesText(const std::optional<int>& minutes) { return minutes ? std::to_string(*minutes) : "?"; }

} // namespace

// Logs the state before the test, starts a short self-test, follows it until it leaves the
// in-progress state or the reading limit is reached, and finishes with the newest lines the
// drive's log returns first. Status 1 means that the test did not start or a reading failed; the
// drive's own verdict stands in the text, not in the status.
LaunchHooks::Outcome LaunchHooks::selfTest(const Platform::SMARTClients& clients, const std::string& checkedName,
                                           const SelfTestHookServices& services)
{
    using DriveKit::ATASMARTLib;
    using DriveKit::SelfTest::Outcome;
    // Returns the line it logs, so the last line logged and the one in the outcome are the same.
    // Without a log function the line is still returned.
    const auto say = [&](const std::string& line) {
        if (services.log) services.log(line);
        return line;
    };
    // Read before the start, so the line shows what the drive reported earlier. A failed reading
    // does not stop the hook: the minutes become "?" and the state "unreadable".
    const auto before = ATASMARTLib::selfTestProgress(clients, checkedName);
    say(formatted("test-selftest %@: short %@ min, extended %@ min, now %@",
                  {checkedName, minutesText(before ? before->shortMinutes : std::nullopt),
                   minutesText(before ? before->extendedMinutes : std::nullopt),
                   before ? DriveKit::SelfTest::label(before->outcome) : text("unreadable")}));
    if (!ATASMARTLib::startSelfTest(clients, DriveKit::SelfTest::Kind::short_, checkedName)) {
        return LaunchHooks::Outcome{1, say(text("test-selftest: didn't start"))};
    }
    int inProgress = 0;
    for (;;) {
        // The pause comes before the reading, so the first look is not taken straight after the
        // start.
        if (services.sleep) services.sleep(selfTestPause);
        const auto now = ATASMARTLib::selfTestProgress(clients, checkedName);
        if (!now) return LaunchHooks::Outcome{1, say(text("test-selftest: unreadable"))};
        say(formatted("test-selftest: %@ %d%%", {DriveKit::SelfTest::label(now->outcome), std::int64_t{now->percentDone}}));
        if (now->outcome != Outcome::inProgress) break;
        // Bounds the wait for a drive that keeps reporting progress. The log is read after this
        // exit too.
        if (++inProgress >= selfTestReadingLimit) break;
    }
    const auto entries = ATASMARTLib::selfTestLog(clients, checkedName);
    std::string joined;
    // At most the first three entries are joined with "; ", and a shorter or empty log is not read
    // past its end.
    for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 3); ++i) {
        if (i > 0) joined += "; ";
        joined += entries[i].kindLabel() + " " + DriveKit::SelfTest::label(entries[i].outcome) + " at " +
                  std::to_string(entries[i].powerOnHours) + "h";
    }
    return LaunchHooks::Outcome{0, say(formatted("test-selftest log: %@", {joined}))};
}

LaunchHooks::Outcome LaunchHooks::runSelfTest(const Request& request, const std::vector<DriveKit::Drive>& drives,
                                              const Platform::SMARTClients& clients, bool realDrives, bool underTests,
                                              const SelfTestHookServices& services)
{
    // Refusals are logged as well as returned, in line with how selfTest() reports.
    const auto refuse = [&](const std::string& line) {
        if (services.log) services.log(line);
        return Outcome{1, line};
    };
    // A test run must never start a self-test on a drive of the computer it runs on.
    if (realDrives && underTests) return refuse(text("test-selftest: real drives are not used under tests"));
    const auto name = checkDrive(request, drives);
    if (!name.ok()) return refuse(name.error());
    return selfTest(clients, name.value(), services);
}

} // namespace Pelloran
