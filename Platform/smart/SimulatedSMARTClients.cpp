/*
 * Answers SMART requests for ATA and NVMe drives from pages and scripts held in memory, built from
 * a machine's JSON or from ready-made drives. Each drive has one shared State; findNode wraps it
 * in a node, and the node opens clients over the same State, so a self-test started through one
 * client shows up in the others. Self-tests run without a clock: reading the SMART data page is
 * what moves them on and finally logs them. The State's mutex covers what changes after
 * construction, while the rest of the drive description is read without it and must stay
 * unchanged.
 */
#include "Platform/smart/SimulatedSMARTClients.h"

#include "Platform/smart/HexPage.h"
#include "Support/JsonReader.h"
#include "Support/Logger.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace Platform {

// Owned jointly by the drive map, the nodes and the open clients, so a client keeps working after
// the node it came from, or the whole set of drives, is destroyed.
struct SimulatedSMARTClients::State {
    std::string disk;
    Drive drive;
    // Guards the self-test members below and the pages in `drive.logs`, which logSelfTest
    // rewrites. Code that starts changing another part of `drive` after construction has to bring
    // its readers under this lock too.
    mutable std::mutex mutex;
    std::vector<StartedSelfTest> started;
    // Tenths of a started self-test still to run; each data read advances it.
    std::optional<int> remainingTenths;
    // Remembered from the start of the test because the log descriptor, written only at its end,
    // needs the test's type.
    bool runningExtended = false;
    // Reads after the start that still show the status from before it.
    int staleReads = 0;
    // The status byte a test that ended left behind (none: the page's own).
    std::optional<std::uint8_t> lastStatus;
    // The drive stopped answering in the middle of a test.
    bool stoppedAnswering = false;
};

namespace {

using State = SimulatedSMARTClients::State;

constexpr std::uint32_t selfTestLogAddress = 6;

// Logs a test that ended as the drive's newest self-test descriptor: the
// index (byte 508) moves on, the descriptor at it takes the test's number,
// status byte, power-on hours and failing block. The caller holds the lock.
void logSelfTest(State& state, std::uint8_t statusByte, const std::optional<std::uint32_t>& failingLBA,
                 const std::optional<int>& hours)
{
    const auto found = state.drive.logs.find(selfTestLogAddress);
    // A drive without this log keeps no history, but the ended test still shows in the status byte
    // of the data page.
    if (found == state.drive.logs.end()) return;
    auto& page = found->second;
    if (page.size() < 512) page.resize(512, 0);
    // An index outside 1 to 21 counts as an empty log. That also keeps the offsets inside the
    // page: descriptor 21 starts at 2 + 24 * 20 = 482 and ends at 505, short of the index at 508.
    const int index = page[508] >= 1 && page[508] <= 21 ? page[508] : 0;
    int newestHours = 0;
    if (index != 0) {
        const std::size_t at = 2 + 24 * static_cast<std::size_t>(index - 1);
        newestHours = page[at + 2] | (page[at + 3] << 8);
    }
    // The log is a ring: 0 (empty) leads to 1, 20 to 21, and 21 back to 1, where the oldest entry
    // is overwritten.
    const int next = index % 21 + 1;
    const std::size_t at = 2 + 24 * static_cast<std::size_t>(next - 1);
    // The field has 16 bits. Hours from JSON are already in range, but a Drive handed straight to
    // the constructor can hold any int, hence the clamp.
    const int logged = std::clamp(hours.value_or(newestHours), 0, 0xFFFF);
    const std::uint32_t lba = failingLBA.value_or(0);
    page[at] = state.runningExtended ? 2 : 1;
    page[at + 1] = statusByte;
    page[at + 2] = static_cast<std::uint8_t>(logged & 0xFF);
    page[at + 3] = static_cast<std::uint8_t>(logged >> 8);
    page[at + 4] = 0;
    // Lowest byte first: block 12345678h is stored as 78h 56h 34h 12h. The descriptor's bytes from
    // 9 on keep what they held.
    for (int byte = 0; byte < 4; ++byte) page[at + 5 + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(lba >> (8 * byte));
    page[508] = static_cast<std::uint8_t>(next);
}

// The name must match the key under "failures" exactly. Both kinds of client ask for "readData"
// and "identify", and nodes ask for "open". No lock is needed, since the map is not changed once
// the State exists.
std::optional<IOReturn> failureFor(const State& state, const char* operation)
{
    const auto found = state.drive.failures.find(operation);
    if (found == state.drive.failures.end()) return std::nullopt;
    return found->second;
}

// Copies the page into the buffer; bytes the page does not hold read as 0.
void fill(std::span<std::uint8_t> buffer, const std::vector<std::uint8_t>& page)
{
    // The smaller size limits the copy, so neither side is overrun: a 300-byte page in a 512-byte
    // buffer copies 300 bytes and zeroes 212, and a page longer than the buffer is cut.
    const auto count = std::min(buffer.size(), page.size());
    std::copy_n(page.begin(), count, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0);
}

// Each operation looks for its scripted failure before anything else, so a scripted failure writes
// no output and does not move a self-test on. Once the drive has stopped answering in mid-test,
// data reads, log reads and new test starts report not responding; the other operations still
// answer.
class SimulatedATA final : public ATASMARTInterface {
public:
    explicit SimulatedATA(std::shared_ptr<State> state) : state_(std::move(state)) {}

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        if (const auto failure = failureFor(*state_, "returnStatus")) return *failure;
        thresholdExceeded = state_->drive.thresholdExceeded;
        return IOReturnCode::success;
    }

    // Shows the page as it stands at this point of a started test, then moves the test on by one
    // tenth. With no script, the ten reads after a start give status F9h, F8h and so on down to
    // F1h, then 00h, and the tenth read logs the test.
    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        if (const auto failure = failureFor(*state_, "readData")) return *failure;
        // A page the drive description leaves out stands for a command the drive does not support.
        if (!state_->drive.data) return IOReturnCode::unsupported;
        std::lock_guard lock(state_->mutex);
        if (state_->stoppedAnswering) return IOReturnCode::notResponding;
        fill(page, *state_->drive.data);
        // Only the caller's copy is patched, never the stored page, so the status of the last
        // ended test has to be put back on each read.
        if (state_->lastStatus) page[363] = *state_->lastStatus;
        if (!state_->remainingTenths) return IOReturnCode::success;
        // Tested before any progress is worked out, so stale reads use up none of the test: with
        // staleReads at 2, two reads show the old status and the third shows F9h.
        if (state_->staleReads > 0) {
            // The drive has not yet put the new test into its status.
            --state_->staleReads;
            return IOReturnCode::success;
        }
        const auto& script = state_->drive.selfTest;
        const int remaining = *state_->remainingTenths;
        const int done = 100 - 10 * remaining;
        // Progress moves in steps of ten, so the comparison has to be `>=`: a stop at 45 percent
        // is passed over at 40 and taken at 50, with 5 tenths left. The first read is already at
        // 10 percent, so a stop at 0 ends the test there. A script with outcome 0 that keeps
        // answering ignores the percentage and runs to the end.
        const bool stopsHere = script && (script->outcome != 0 || script->stopsAnswering) && done >= script->stopsAtPercent;
        if (stopsHere && script->stopsAnswering) {
            // Nothing clears this flag, not even a new start, so the silence lasts as long as the
            // State. The test it cut off is never logged.
            state_->stoppedAnswering = true;
            return IOReturnCode::notResponding;
        }
        if (stopsHere || remaining == 0) {
            // The test ends: its status stays on the page and the drive logs it.
            const std::uint8_t outcome = stopsHere ? script->outcome : std::uint8_t{0};
            // The outcome goes in the high four bits and the tenths left in the low four: a read
            // failure (7) with 5 tenths left gives 75h, and a pass gives 00h.
            const auto status = static_cast<std::uint8_t>((outcome << 4) | (outcome == 0 ? 0 : remaining));
            state_->lastStatus = status;
            page[363] = status;
            logSelfTest(*state_, status, stopsHere ? script->failingLBA : std::nullopt,
                        script ? script->powerOnHours : std::nullopt);
            // With no test running, later reads return early above with `lastStatus` in place, so
            // the test is logged only once.
            state_->remainingTenths.reset();
            return IOReturnCode::success;
        }
        // A running self-test: status Fh with the tenths still to run.
        page[363] = static_cast<std::uint8_t>(0xF0 | remaining);
        // Lowered after the page is written, so this read shows the value from before the step. It
        // cannot fall below 0, because 0 ended the test above.
        --*state_->remainingTenths;
        return IOReturnCode::success;
    }

    IOReturn smartReadDataThresholds(std::span<std::uint8_t, 512> page) override
    {
        if (const auto failure = failureFor(*state_, "readThresholds")) return *failure;
        if (!state_->drive.thresholds) return IOReturnCode::unsupported;
        fill(page, *state_->drive.thresholds);
        return IOReturnCode::success;
    }

    IOReturn smartExecuteOffLineImmediate(bool extendedTest) override
    {
        if (const auto failure = failureFor(*state_, "executeOffLine")) return *failure;
        std::lock_guard lock(state_->mutex);
        // Recorded before the check for a silent drive, so startedSelfTests also lists a request
        // that such a drive did not answer. A request turned down by a scripted failure is not
        // listed.
        state_->started.push_back({state_->disk, extendedTest});
        if (state_->stoppedAnswering) return IOReturnCode::notResponding;
        // Nine rather than ten, because the first read that shows the test reports 10 percent
        // done. A start during a running test begins again from here, and the earlier test leaves
        // no log entry.
        state_->remainingTenths = 9;
        state_->runningExtended = extendedTest;
        state_->staleReads = state_->drive.selfTest ? state_->drive.selfTest->staleReads : 0;
        return IOReturnCode::success;
    }

    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        if (const auto failure = failureFor(*state_, "readLog")) return *failure;
        // A data read on another thread may be ending a test and rewriting this page, or even
        // resizing it, so the lookup and the copy stay under the lock.
        std::lock_guard lock(state_->mutex);
        if (state_->stoppedAnswering) return IOReturnCode::notResponding;
        const auto found = state_->drive.logs.find(address);
        if (found == state_->drive.logs.end()) return IOReturnCode::unsupported;
        fill(buffer, found->second);
        return IOReturnCode::success;
    }

    IOReturn checkPowerMode(std::uint8_t& mode) override
    {
        if (const auto failure = failureFor(*state_, "checkPowerMode")) return *failure;
        mode = state_->drive.powerMode;
        return IOReturnCode::success;
    }

    IOReturn getATAIdentifyData(std::span<std::uint8_t> buffer, std::uint32_t& reportedSize) override
    {
        if (const auto failure = failureFor(*state_, "identify")) return *failure;
        if (!state_->drive.identify) return IOReturnCode::unsupported;
        fill(buffer, *state_->drive.identify);
        // Taken from the description, not from the buffer or the stored page, so a simulated drive
        // can report a size that differs from what was copied.
        reportedSize = state_->drive.identifySize;
        return IOReturnCode::success;
    }

private:
    std::shared_ptr<State> state_;
};

// Takes no lock, because it reads only parts of the drive description that stay fixed after
// construction. Self-test scripts have no effect on its answers.
class SimulatedNVMe final : public NVMeSMARTInterface {
public:
    explicit SimulatedNVMe(std::shared_ptr<State> state) : state_(std::move(state)) {}

    IOReturn smartReadData(std::span<std::uint8_t, 512> log) override
    {
        if (const auto failure = failureFor(*state_, "readData")) return *failure;
        if (!state_->drive.log) return IOReturnCode::unsupported;
        fill(log, *state_->drive.log);
        return IOReturnCode::success;
    }

    // The namespace number is ignored: whichever one is asked for, the controller page is
    // returned.
    IOReturn getIdentifyData(std::span<std::uint8_t, 4096> identify, std::uint32_t) override
    {
        if (const auto failure = failureFor(*state_, "identify")) return *failure;
        if (!state_->drive.controllerIdentify) return IOReturnCode::unsupported;
        fill(identify, *state_->drive.controllerIdentify);
        return IOReturnCode::success;
    }

private:
    std::shared_ptr<State> state_;
};

// A light handle on one drive. Each open call makes a new client over the same State, so clients
// opened one after another continue the same self-test.
class SimulatedNode final : public SMARTNode {
public:
    explicit SimulatedNode(std::shared_ptr<State> state) : state_(std::move(state)) {}

    SMARTProtocol protocol() const override { return state_->drive.protocol; }
    std::string description() const override { return "simulated " + state_->disk; }

    Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn> openATA() const override
    {
        // Comes before the protocol check, so a scripted "open" failure is returned even when the
        // wrong kind of interface is asked for.
        if (const auto failure = failureFor(*state_, "open")) return Support::failure(*failure);
        if (state_->drive.protocol != SMARTProtocol::ata) return Support::failure(IOReturnCode::unsupported);
        return std::unique_ptr<ATASMARTInterface>(std::make_unique<SimulatedATA>(state_));
    }

    Support::Result<std::unique_ptr<NVMeSMARTInterface>, IOReturn> openNVMe() const override
    {
        if (const auto failure = failureFor(*state_, "open")) return Support::failure(*failure);
        if (state_->drive.protocol != SMARTProtocol::nvme) return Support::failure(IOReturnCode::unsupported);
        return std::unique_ptr<NVMeSMARTInterface>(std::make_unique<SimulatedNVMe>(state_));
    }

private:
    std::shared_ptr<State> state_;
};

// A page: hex text, or "file:<path>" relative to the machine file's folder.
Support::Result<std::vector<std::uint8_t>, std::string> pageFrom(const nlohmann::json& value,
                                                                  const std::filesystem::path& origin)
{
    if (!value.is_string()) return Support::failure(std::string("a page is not a text"));
    const auto& text = value.get_ref<const std::string&>();
    constexpr std::string_view filePrefix = "file:";
    if (text.rfind(filePrefix, 0) == 0) {
        const std::filesystem::path relative = text.substr(filePrefix.size());
        // Without an origin, relative paths start at the working directory. With an origin of
        // machines/a.json, "file:pages/x.hex" is loaded from machines/pages/x.hex.
        const auto folder = origin.empty() ? std::filesystem::current_path() : origin.parent_path();
        return HexPage::load(relative.is_absolute() ? relative : folder / relative);
    }
    return HexPage::parse(text);
}

// Keys that are absent keep the defaults of SelfTestScript, so an empty object describes a test
// that passes on its tenth read. The range checks here keep each value within what the status byte
// and the log descriptor can hold.
Support::Result<SimulatedSMARTClients::Drive::SelfTestScript, std::string> selfTestScriptFrom(const nlohmann::json& value)
{
    if (!value.is_object()) return Support::failure(std::string("not an object"));
    Support::JsonReader reader(value);
    const auto outcome = reader.optionalString("outcome");
    const auto stopsAt = reader.optionalInt64("stopsAt");
    const auto lba = reader.optionalInt64("failingLBA");
    const auto stopsAnswering = reader.optionalBoolean("stopsAnswering");
    const auto staleReads = reader.optionalInt64("staleReads");
    const auto hours = reader.optionalInt64("powerOnHours");
    if (!reader.ok()) return Support::failure(reader.error());
    SimulatedSMARTClients::Drive::SelfTestScript script;
    if (outcome) {
        // These codes end up in the high half of the status byte, so an added one must not exceed
        // 15.
        static const std::map<std::string, std::uint8_t, std::less<>> outcomes{
            {"passed", 0},          {"abortedByHost", 1},     {"interruptedByReset", 2},
            {"fatalError", 3},      {"unknownFailure", 4},    {"electricalFailure", 5},
            {"servoFailure", 6},    {"readFailure", 7},       {"handlingDamage", 8},
        };
        const auto found = outcomes.find(*outcome);
        if (found == outcomes.end()) return Support::failure("outcome \"" + *outcome + "\" is not a self-test outcome");
        script.outcome = found->second;
    }
    if (stopsAt) {
        if (*stopsAt < 0 || *stopsAt > 100) return Support::failure(std::string("stopsAt is not a percentage"));
        script.stopsAtPercent = static_cast<int>(*stopsAt);
    }
    if (lba) {
        // The log descriptor has four bytes for the block number, so a larger one could not be
        // stored.
        if (*lba < 0 || *lba > 0xFFFF'FFFFll) return Support::failure(std::string("failingLBA out of range"));
        script.failingLBA = static_cast<std::uint32_t>(*lba);
    }
    script.stopsAnswering = stopsAnswering.value_or(false);
    if (staleReads) {
        if (*staleReads < 0 || *staleReads > 100) return Support::failure(std::string("staleReads out of range"));
        script.staleReads = static_cast<int>(*staleReads);
    }
    if (hours) {
        if (*hours < 0 || *hours > 0xFFFF) return Support::failure(std::string("powerOnHours out of range"));
        script.powerOnHours = static_cast<int>(*hours);
    }
    return script;
}

// Stops at the first problem and returns its text. The caller then leaves out the whole drive, so
// a half-read description is never used.
Support::Result<SimulatedSMARTClients::Drive, std::string> driveFrom(const nlohmann::json& entry,
                                                                      const std::filesystem::path& origin)
{
    if (!entry.is_object()) return Support::failure(std::string("not an object"));
    Support::JsonReader reader(entry);
    const auto protocol = reader.string("protocol");
    const auto identifySize = reader.optionalInt64("identifySize");
    const auto exceeded = reader.optionalBoolean("thresholdExceeded");
    const auto powerMode = reader.optionalString("powerMode");
    if (!reader.ok()) return Support::failure(reader.error());

    SimulatedSMARTClients::Drive drive;
    if (protocol == "ata") {
        drive.protocol = SMARTProtocol::ata;
    } else if (protocol == "nvme") {
        drive.protocol = SMARTProtocol::nvme;
    } else {
        return Support::failure("unknown protocol \"" + protocol + "\"");
    }
    if (identifySize) {
        if (*identifySize < 0 || *identifySize > 0xFFFF'FFFFll) return Support::failure(std::string("identifySize out of range"));
        drive.identifySize = static_cast<std::uint32_t>(*identifySize);
    }
    drive.thresholdExceeded = exceeded.value_or(false);
    if (powerMode) {
        // The count register CHECK POWER MODE answers with for each mode.
        static const std::map<std::string, std::uint8_t, std::less<>> modes{{"standby", 0x00}, {"idle", 0x80}, {"active", 0xFF}};
        const auto mode = modes.find(*powerMode);
        if (mode == modes.end()) return Support::failure("powerMode \"" + *powerMode + "\" is not standby, idle or active");
        drive.powerMode = mode->second;
    }

    // Returns the problem, or nothing when all went well. An absent or null key counts as well:
    // the page stays unset, and the clients answer unsupported for it.
    const auto readPage = [&](const char* key, std::optional<std::vector<std::uint8_t>>& into) -> std::optional<std::string> {
        const auto found = entry.find(key);
        if (found == entry.end() || found->is_null()) return std::nullopt;
        auto page = pageFrom(*found, origin);
        if (!page.ok()) return std::string(key) + ": " + page.error();
        into = std::move(page).value();
        return std::nullopt;
    };
    const bool ata = drive.protocol == SMARTProtocol::ata;
    // The "identify" key fills a different member for each protocol, because the ATA and NVMe
    // structures differ. The other three keys are read for both protocols, so a malformed page is
    // reported even if the drive's own client has no use for it.
    for (const auto& [key, target] : {std::pair{"identify", ata ? &drive.identify : &drive.controllerIdentify},
                                      std::pair{"data", &drive.data}, std::pair{"thresholds", &drive.thresholds},
                                      std::pair{"log", &drive.log}}) {
        if (auto problem = readPage(key, *target)) return Support::failure(*problem);
    }
    if (const auto logs = entry.find("logs"); logs != entry.end() && !logs->is_null()) {
        if (!logs->is_object()) return Support::failure(std::string("logs: not an object"));
        for (const auto& [address, value] : logs->items()) {
            std::uint32_t number = 0;
            const auto parsed = std::from_chars(address.data(), address.data() + address.size(), number);
            // Addresses are decimal and must be used up to the last character: "6" is accepted,
            // while "0x06" stops at the x and is refused. Log addresses are one byte, hence the
            // upper limit. Spellings of the same number, such as "6" and "06", share one entry,
            // and the later one wins.
            if (parsed.ec != std::errc{} || parsed.ptr != address.data() + address.size() || number > 0xFF) {
                return Support::failure("logs: \"" + address + "\" is not a log address");
            }
            auto page = pageFrom(value, origin);
            if (!page.ok()) return Support::failure("logs." + address + ": " + page.error());
            drive.logs[number] = std::move(page).value();
        }
    }
    if (const auto failures = entry.find("failures"); failures != entry.end() && !failures->is_null()) {
        if (!failures->is_object()) return Support::failure(std::string("failures: not an object"));
        for (const auto& [operation, value] : failures->items()) {
            const auto status = SimulatedSMARTClients::failureFromJson(value);
            // Success is refused because an operation returns a scripted status at once, and the
            // caller would then take its unwritten output for an answer.
            if (!status || *status == IOReturnCode::success) {
                return Support::failure("failures." + operation + ": not a failure status");
            }
            drive.failures[operation] = *status;
        }
    }
    if (const auto script = entry.find("selfTest"); script != entry.end() && !script->is_null()) {
        auto parsed = selfTestScriptFrom(*script);
        if (!parsed.ok()) return Support::failure("selfTest: " + parsed.error());
        drive.selfTest = parsed.value();
    }
    return drive;
}

} // namespace

std::optional<IOReturn> SimulatedSMARTClients::failureFromJson(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        const auto number = Support::jsonInt64(value);
        // The range admits both the signed and the unsigned spelling of a 32-bit status: -1 and
        // 4294967295 give the same value. Numbers outside it are refused rather than cut to 32
        // bits.
        if (!number || *number < INT32_MIN || *number > 0xFFFF'FFFFll) return std::nullopt;
        return static_cast<IOReturn>(static_cast<std::uint32_t>(*number));
    }
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    static const std::map<std::string, IOReturn, std::less<>> names{
        {"timeout", IOReturnCode::timeout},       {"notPrivileged", IOReturnCode::notPrivileged},
        {"unsupported", IOReturnCode::unsupported}, {"noDevice", IOReturnCode::noDevice},
        {"ioError", IOReturnCode::ioError},       {"busy", IOReturnCode::busy},
        {"deviceError", IOReturnCode::deviceError}, {"notResponding", IOReturnCode::notResponding},
        {"error", IOReturnCode::error},
    };
    if (const auto found = names.find(text); found != names.end()) return found->second;
    // Takes one to eight digits after the prefix, which is what fits in 32 bits. The prefix is
    // skipped by hand because from_chars does not accept it, and text left over, as in "0x12zz",
    // makes the value invalid.
    if (text.size() > 2 && text.size() <= 10 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        std::uint32_t number = 0;
        const auto parsed = std::from_chars(text.data() + 2, text.data() + text.size(), number, 16);
        if (parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size()) return static_cast<IOReturn>(number);
    }
    return std::nullopt;
}

// Drives given here skip the checks in driveFrom, so the caller has to keep to the same ranges,
// such as a self-test outcome that fits in four bits.
SimulatedSMARTClients::SimulatedSMARTClients(std::map<std::string, Drive> drives)
{
    for (auto& [disk, drive] : drives) {
        auto state = std::make_shared<State>();
        state->disk = disk;
        state->drive = std::move(drive);
        drives_.emplace(disk, std::move(state));
    }
}

SimulatedSMARTClients::SimulatedSMARTClients(const SimulatedMachine& machine)
{
    const auto* section = machine.section("smart");
    // A machine without the section has no SMART drives, which is not recorded as a problem.
    if (!section) return;
    if (!section->is_object()) {
        problems_.push_back("the \"smart\" section is not an object");
    } else {
        for (const auto& [disk, entry] : section->items()) {
            auto drive = driveFrom(entry, machine.origin());
            if (!drive.ok()) {
                problems_.push_back("smart." + disk + ": " + drive.error());
                // A bad entry costs only its own drive; the others are still loaded.
                continue;
            }
            auto state = std::make_shared<State>();
            state->disk = disk;
            state->drive = std::move(drive).value();
            drives_.emplace(disk, std::move(state));
        }
    }
    Support::Logger log{"smart"};
    for (const auto& problem : problems_) log.error("simulated machine {}: {}", machine.name(), problem);
}

// Returns null both for an unknown disk and for a disk that speaks the other protocol, so a caller
// can try one protocol after the other. The node shares the State rather than copying it.
std::unique_ptr<SMARTNode> SimulatedSMARTClients::findNode(std::string_view bsdName, SMARTProtocol protocol) const
{
    const auto found = drives_.find(bsdName);
    if (found == drives_.end() || found->second->drive.protocol != protocol) return nullptr;
    return std::make_unique<SimulatedNode>(found->second);
}

// Ordered by disk name, then by start within each disk, so the order of starts on different disks
// is not kept. Drives are locked one at a time, so the list is not a single snapshot while tests
// are still being started.
std::vector<SimulatedSMARTClients::StartedSelfTest> SimulatedSMARTClients::startedSelfTests() const
{
    std::vector<StartedSelfTest> all;
    for (const auto& [disk, state] : drives_) {
        std::lock_guard lock(state->mutex);
        all.insert(all.end(), state->started.begin(), state->started.end());
    }
    return all;
}

} // namespace Platform
