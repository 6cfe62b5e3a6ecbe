#include "Platform/smart/SimulatedSMARTClients.h"

#include "Platform/smart/HexPage.h"
#include "Support/JsonReader.h"
#include "Support/Logger.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace Platform {

struct SimulatedSMARTClients::State {
    std::string disk;
    Drive drive;
    mutable std::mutex mutex;
    std::vector<StartedSelfTest> started;
    // Tenths of a started self-test still to run; each data read advances it.
    std::optional<int> remainingTenths;
};

namespace {

using State = SimulatedSMARTClients::State;

std::optional<IOReturn> failureFor(const State& state, const char* operation)
{
    const auto found = state.drive.failures.find(operation);
    if (found == state.drive.failures.end()) return std::nullopt;
    return found->second;
}

// Copies the page into the buffer; bytes the page does not hold read as 0.
void fill(std::span<std::uint8_t> buffer, const std::vector<std::uint8_t>& page)
{
    const auto count = std::min(buffer.size(), page.size());
    std::copy_n(page.begin(), count, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), 0);
}

class SimulatedATA final : public ATASMARTInterface {
public:
    explicit SimulatedATA(std::shared_ptr<State> state) : state_(std::move(state)) {}

    IOReturn smartReturnStatus(bool& thresholdExceeded) override
    {
        if (const auto failure = failureFor(*state_, "returnStatus")) return *failure;
        thresholdExceeded = state_->drive.thresholdExceeded;
        return IOReturnCode::success;
    }

    IOReturn smartReadData(std::span<std::uint8_t, 512> page) override
    {
        if (const auto failure = failureFor(*state_, "readData")) return *failure;
        if (!state_->drive.data) return IOReturnCode::unsupported;
        fill(page, *state_->drive.data);
        std::lock_guard lock(state_->mutex);
        if (state_->remainingTenths) {
            // A running self-test: status Fh with the tenths still to run; done at 0.
            page[363] = *state_->remainingTenths > 0 ? static_cast<std::uint8_t>(0xF0 | *state_->remainingTenths) : 0x00;
            if (*state_->remainingTenths > 0) {
                --*state_->remainingTenths;
            } else {
                state_->remainingTenths.reset();
            }
        }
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
        state_->started.push_back({state_->disk, extendedTest});
        state_->remainingTenths = 9;
        return IOReturnCode::success;
    }

    IOReturn smartReadLogAtAddress(std::uint32_t address, std::span<std::uint8_t> buffer) override
    {
        if (const auto failure = failureFor(*state_, "readLog")) return *failure;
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
        reportedSize = state_->drive.identifySize;
        return IOReturnCode::success;
    }

private:
    std::shared_ptr<State> state_;
};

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

class SimulatedNode final : public SMARTNode {
public:
    explicit SimulatedNode(std::shared_ptr<State> state) : state_(std::move(state)) {}

    SMARTProtocol protocol() const override { return state_->drive.protocol; }
    std::string description() const override { return "simulated " + state_->disk; }

    Support::Result<std::unique_ptr<ATASMARTInterface>, IOReturn> openATA() const override
    {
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
        const auto folder = origin.empty() ? std::filesystem::current_path() : origin.parent_path();
        return HexPage::load(relative.is_absolute() ? relative : folder / relative);
    }
    return HexPage::parse(text);
}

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

    const auto readPage = [&](const char* key, std::optional<std::vector<std::uint8_t>>& into) -> std::optional<std::string> {
        const auto found = entry.find(key);
        if (found == entry.end() || found->is_null()) return std::nullopt;
        auto page = pageFrom(*found, origin);
        if (!page.ok()) return std::string(key) + ": " + page.error();
        into = std::move(page).value();
        return std::nullopt;
    };
    const bool ata = drive.protocol == SMARTProtocol::ata;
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
            if (!status || *status == IOReturnCode::success) {
                return Support::failure("failures." + operation + ": not a failure status");
            }
            drive.failures[operation] = *status;
        }
    }
    return drive;
}

} // namespace

std::optional<IOReturn> SimulatedSMARTClients::failureFromJson(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        const auto number = Support::jsonInt64(value);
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
    if (text.size() > 2 && text.size() <= 10 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        std::uint32_t number = 0;
        const auto parsed = std::from_chars(text.data() + 2, text.data() + text.size(), number, 16);
        if (parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size()) return static_cast<IOReturn>(number);
    }
    return std::nullopt;
}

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
    if (!section) return;
    if (!section->is_object()) {
        problems_.push_back("the \"smart\" section is not an object");
    } else {
        for (const auto& [disk, entry] : section->items()) {
            auto drive = driveFrom(entry, machine.origin());
            if (!drive.ok()) {
                problems_.push_back("smart." + disk + ": " + drive.error());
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

std::unique_ptr<SMARTNode> SimulatedSMARTClients::findNode(std::string_view bsdName, SMARTProtocol protocol) const
{
    const auto found = drives_.find(bsdName);
    if (found == drives_.end() || found->second->drive.protocol != protocol) return nullptr;
    return std::make_unique<SimulatedNode>(found->second);
}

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
