/*
 * Turns the JSON that describes simulated disks into a SimulatedDiskArb, or into one message
 * telling where the JSON is wrong. Control runs from fromMachine to fromSection, which reads the
 * disks first and the timeline second, because a timeline event may name only a disk or volume
 * already read. While the disks are read, a shared map from volume name to owning disk fills up;
 * it catches duplicates and later answers the timeline's lookups. A failure anywhere leaves its
 * message in the reader and travels up as an empty optional, so no half-read simulation is built.
 */
#include "Platform/diskarb/SimulatedDiskArb.h"

#include "Platform/DiskName.h"
#include "Platform/SimulatedMachine.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

// Reading the "diskArbitration" section of a machine file (fixtures/machines/README.md).
namespace Platform {

namespace {

// Times in the section: up to a week, so every one fits the clock's nanoseconds.
constexpr double maxSeconds = 7.0 * 24 * 3600;

// The cast cuts off whatever is finer than the clock's tick. The range has to be checked before
// this call, since an out-of-range double has no defined integer result.
Support::Duration secondsToDuration(double seconds)
{
    return std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
}

// Accepts both ends of the range: 0 and 604800 pass, 604801 and -1 give nullopt. Text such as "5"
// is refused, not converted. The caller words the error, because only it knows the place in the
// file.
std::optional<Support::Duration> seconds(const nlohmann::json& value)
{
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < 0 || number > maxSeconds) return std::nullopt;
    return secondsToDuration(number);
}

// A status: a JSON integer or "0x…" hexadecimal text, 32 bits.
std::optional<std::uint32_t> status(const nlohmann::json& value)
{
    // A number over 32 bits is refused here, not cut down: 4294967295 passes and 4294967296 gives
    // nullopt.
    if (const auto number = Support::jsonUInt64(value)) {
        if (*number <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(*number);
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    // Three to ten characters means the prefix and one to eight hexadecimal digits, so what is
    // parsed below cannot overflow 32 bits.
    if (text.size() < 3 || text.size() > 10 || (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0)) return std::nullopt;
    std::uint32_t parsed = 0;
    // from_chars knows no "0x" prefix, so parsing starts after it. It also stops quietly at the
    // first character that is no digit, which is why the end is compared: "0x1F" gives 31, while
    // "0x1G" stops at the G and is refused.
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), parsed, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

// Reads one piece of the section per method. Each method returns the piece or nullopt, and after a
// nullopt the reason stands in error. One reader serves the whole section.
class ArbitrationSectionReader {
public:
    // Empty until something fails; fromSection hands it on as the result's error.
    std::string error;

    // Keeps the first message, the one nearest the cause, if a caller fails again on the way up.
    // Returning nullopt_t lets methods with different optional types all write "return fail(...)".
    std::nullopt_t fail(std::string message)
    {
        if (error.empty()) error = std::move(message);
        return std::nullopt;
    }

    // Reads how the simulation answers one request. The where text is the path to the value, such
    // as "diskArbitration.disks.sda.unmount[0]", and begins each message.
    std::optional<SimulatedDiskArb::Answer> answer(const nlohmann::json& value, const std::string& where)
    {
        if (!value.is_object()) return fail(where + " must be an object");
        SimulatedDiskArb::Answer answer;
        const auto kind = value.find("answer");
        if (kind == value.end() || !kind->is_string()) return fail(where + ".answer must be \"approve\", \"refuse\" or \"none\"");
        const auto& text = kind->get_ref<const std::string&>();
        if (text == "approve") answer.kind = SimulatedDiskArb::Answer::Kind::approve;
        else if (text == "refuse") answer.kind = SimulatedDiskArb::Answer::Kind::refuse;
        else if (text == "none") answer.kind = SimulatedDiskArb::Answer::Kind::none;
        else return fail(where + ".answer must be \"approve\", \"refuse\" or \"none\"");

        // Set before "status" is looked at, so a refusal that gives no status counts as busy.
        answer.dissenter.status = DAReturn::busy;
        if (const auto found = value.find("status"); found != value.end() && !found->is_null()) {
            const auto parsed = status(*found);
            if (!parsed) return fail(where + ".status must be a 32-bit integer or \"0x…\" hexadecimal text");
            answer.dissenter.status = *parsed;
        }
        if (const auto found = value.find("text"); found != value.end() && !found->is_null()) {
            if (!found->is_string()) return fail(where + ".text must be text");
            answer.dissenter.text = found->get<std::string>();
        }
        if (const auto found = value.find("afterSeconds"); found != value.end() && !found->is_null()) {
            const auto delay = seconds(*found);
            if (!delay) return fail(where + ".afterSeconds must be a number of seconds from 0 to a week");
            answer.delay = *delay;
        }
        // Tests whether the keys are there, not their values, so even a null "status" or "text" is
        // refused on an approval or a silent answer. A delay is allowed with each kind.
        if (answer.kind != SimulatedDiskArb::Answer::Kind::refuse &&
            (value.contains("status") || value.contains("text"))) {
            return fail(where + ": only a refusal has a status or a text");
        }
        return answer;
    }

    // One answer or a list of them.
    std::optional<std::vector<SimulatedDiskArb::Answer>> answers(const nlohmann::json* value, const std::string& where)
    {
        std::vector<SimulatedDiskArb::Answer> list;
        // A missing or null value gives an empty list, which is a success and differs from
        // nullopt. An empty list written in the file is refused below, so the two can't be
        // confused.
        if (!value || value->is_null()) return list;
        if (value->is_array()) {
            if (value->empty()) return fail(where + " must not be an empty list");
            for (std::size_t i = 0; i < value->size(); ++i) {
                auto one = answer((*value)[i], where + "[" + std::to_string(i) + "]");
                // The message was already stored by answer(), with the index in its path, so
                // nothing is added here.
                if (!one) return std::nullopt;
                list.push_back(std::move(*one));
            }
            return list;
        }
        auto one = answer(*value, where);
        if (!one) return std::nullopt;
        list.push_back(std::move(*one));
        return list;
    }

    // Reads one disk with its volumes, its behaviour after release and its answers. The name is
    // the disk's key in the section, and each volume read is entered in volumeOwners under it, so
    // the same map must be passed for all disks.
    std::optional<SimulatedDiskArb::Disk> disk(const nlohmann::json& value, const std::string& where,
                                               std::map<std::string, std::string>& volumeOwners, const std::string& name)
    {
        if (!value.is_object()) return fail(where + " must be an object");
        SimulatedDiskArb::Disk disk;
        // Has to be read before the volumes, whose mounted state is checked against it and
        // defaults to it.
        if (const auto found = value.find("attached"); found != value.end() && !found->is_null()) {
            if (!found->is_boolean()) return fail(where + ".attached must be true or false");
            disk.attached = found->get<bool>();
        }
        if (const auto found = value.find("volumes"); found != value.end() && !found->is_null()) {
            if (!found->is_array()) return fail(where + ".volumes must be a list");
            for (std::size_t i = 0; i < found->size(); ++i) {
                const auto place = where + ".volumes[" + std::to_string(i) + "]";
                const auto& item = (*found)[i];
                if (!item.is_object()) return fail(place + " must be an object");
                Support::JsonReader reader(item, place);
                SimulatedDiskArb::Volume volume;
                volume.bsdName = reader.string("bsdName");
                volume.mountPoint = reader.string("mountPoint");
                // A volume that doesn't say is mounted exactly when its disk is attached, so a
                // detached disk can list volumes without a "mounted" key on each.
                volume.mounted = reader.optionalBoolean("mounted").value_or(disk.attached);
                // The reader collects its own error, so it is asked once after the three reads and
                // before the values are checked or stored.
                if (!reader.ok()) return fail(reader.error());
                if (!DiskName::isPlain(volume.bsdName)) return fail(place + ".bsdName must be a plain disk name (a-z, 0-9)");
                if (volume.mountPoint.empty() || volume.mountPoint.front() != '/') {
                    return fail(place + ".mountPoint must be an absolute path");
                }
                if (volume.mounted && !disk.attached) return fail(place + " cannot be mounted on a disk that is not attached");
                // emplace leaves an existing entry alone and reports false. As the map spans all
                // disks, this catches a volume named twice on one disk and also one claimed by two
                // disks.
                if (!volumeOwners.emplace(volume.bsdName, name).second) {
                    return fail(place + ".bsdName " + volume.bsdName + " is listed twice");
                }
                disk.volumes.push_back(std::move(volume));
            }
        }
        // Each key in here is optional on its own; one that is missing or null leaves the default
        // of the Disk type in place.
        if (const auto found = value.find("afterRelease"); found != value.end() && !found->is_null()) {
            const auto place = where + ".afterRelease";
            if (!found->is_object()) return fail(place + " must be an object");
            if (const auto at = found->find("appearsAfterSeconds"); at != found->end() && !at->is_null()) {
                const auto delay = seconds(*at);
                if (!delay) return fail(place + ".appearsAfterSeconds must be a number of seconds from 0 to a week");
                disk.afterRelease.appearsAfter = *delay;
            }
            if (const auto mounts = found->find("mounts"); mounts != found->end() && !mounts->is_null()) {
                if (!mounts->is_boolean()) return fail(place + ".mounts must be true or false");
                disk.afterRelease.mounts = mounts->get<bool>();
            }
            if (const auto at = found->find("mountsAfterSeconds"); at != found->end() && !at->is_null()) {
                const auto delay = seconds(*at);
                if (!delay) return fail(place + ".mountsAfterSeconds must be a number of seconds from 0 to a week");
                disk.afterRelease.mountsAfter = *delay;
            }
        }
        // The contains test must come first: operator[] on a const JSON object has no defined
        // result for a missing key. A null pointer tells answers() that the key is absent.
        auto unmount = answers(value.contains("unmount") ? &value["unmount"] : nullptr, where + ".unmount");
        if (!unmount) return std::nullopt;
        auto mount = answers(value.contains("mount") ? &value["mount"] : nullptr, where + ".mount");
        if (!mount) return std::nullopt;
        auto eject = answers(value.contains("eject") ? &value["eject"] : nullptr, where + ".eject");
        if (!eject) return std::nullopt;
        disk.unmountAnswers = std::move(*unmount);
        disk.mountAnswers = std::move(*mount);
        disk.ejectAnswers = std::move(*eject);
        return disk;
    }

    // Reads one timed event, for example {"at": 2.5, "event": "mount", "volume": "sda1"}, which
    // becomes a mount of sda1 at 2.5 seconds if some disk lists that volume. Both maps must be
    // complete before the first call.
    std::optional<SimulatedDiskArb::TimelineEvent> event(const nlohmann::json& value, const std::string& where,
                                                         const std::map<std::string, SimulatedDiskArb::Disk, std::less<>>& disks,
                                                         const std::map<std::string, std::string>& volumeOwners)
    {
        if (!value.is_object()) return fail(where + " must be an object");
        SimulatedDiskArb::TimelineEvent event;
        const auto at = value.find("at");
        if (at == value.end()) return fail(where + ".at is required");
        const auto time = seconds(*at);
        if (!time) return fail(where + ".at must be a number of seconds from 0 to a week");
        event.at = *time;
        const auto kind = value.find("event");
        if (kind == value.end() || !kind->is_string()) return fail(where + ".event is required");
        const auto& text = kind->get_ref<const std::string&>();
        using Kind = SimulatedDiskArb::TimelineEvent::Kind;
        // Names the JSON field that holds the target. The same word then chooses the map to search
        // and appears in the messages, so a new kind of event has to set it.
        const char* key = nullptr;
        if (text == "appeared") event.kind = Kind::appeared, key = "disk";
        else if (text == "disappeared") event.kind = Kind::disappeared, key = "disk";
        else if (text == "mount") event.kind = Kind::mount, key = "volume";
        else if (text == "unmount") event.kind = Kind::unmount, key = "volume";
        else return fail(where + ".event must be \"appeared\", \"disappeared\", \"mount\" or \"unmount\"");
        const auto name = value.find(key);
        if (name == value.end() || !name->is_string()) return fail(where + "." + key + " is required for " + text);
        event.name = name->get<std::string>();
        // The view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        const bool known = std::string_view(key) == "disk" ? disks.count(event.name) > 0 : volumeOwners.count(event.name) > 0;
        if (!known) return fail(where + "." + key + " names no " + key + " listed in disks");
        if (const auto mounted = value.find("mounted"); mounted != value.end() && !mounted->is_null()) {
            // Rejects two mistakes with one message: the key on another kind of event, and a value
            // that isn't a boolean. A null value counts as absent and doesn't get here.
            if (event.kind != Kind::appeared || !mounted->is_boolean()) {
                return fail(where + ".mounted must be true or false, and only on an appeared event");
            }
            event.mounted = mounted->get<bool>();
        }
        return event;
    }
};

} // namespace

// ---- Construction from a machine file

Support::Result<std::shared_ptr<SimulatedDiskArb>, std::string>
SimulatedDiskArb::fromSection(const nlohmann::json& section, Support::Clock& clock, Support::Scheduler& scheduler)
{
    if (!section.is_object()) return Support::failure(std::string("diskArbitration must be an object"));
    ArbitrationSectionReader reader;
    std::map<std::string, Disk, std::less<>> disks;
    // Volume name to the name of its disk, over the whole section.
    std::map<std::string, std::string> volumeOwners;
    if (const auto found = section.find("disks"); found != section.end() && !found->is_null()) {
        if (!found->is_object()) return Support::failure(std::string("diskArbitration.disks must be an object"));
        for (const auto& [name, value] : found->items()) {
            if (!DiskName::isPlain(name)) {
                return Support::failure(std::string("diskArbitration.disks: a disk's name must be plain (a-z, 0-9)"));
            }
            auto disk = reader.disk(value, "diskArbitration.disks." + name, volumeOwners, name);
            if (!disk) return Support::failure(reader.error);
            disks.emplace(name, std::move(*disk));
        }
    }
    // Waits until all disks are read, since a volume may clash with a disk listed after its own.
    // Disks and volumes must not share a name.
    for (const auto& [volume, owner] : volumeOwners) {
        if (disks.count(volume)) return Support::failure("diskArbitration: " + volume + " is both a disk and a volume");
    }
    std::vector<TimelineEvent> timeline;
    if (const auto found = section.find("timeline"); found != section.end() && !found->is_null()) {
        if (!found->is_array()) return Support::failure(std::string("diskArbitration.timeline must be a list"));
        for (std::size_t i = 0; i < found->size(); ++i) {
            auto event = reader.event((*found)[i], "diskArbitration.timeline[" + std::to_string(i) + "]", disks, volumeOwners);
            if (!event) return Support::failure(reader.error);
            // Events keep the order of the file; they are not sorted by time here.
            timeline.push_back(std::move(*event));
        }
    }
    return std::make_shared<SimulatedDiskArb>(std::move(disks), std::move(timeline), clock, scheduler);
}

// A machine without the section gets a simulation with no disks and no events, the same as an
// empty section object would give, and not an error.
Support::Result<std::shared_ptr<SimulatedDiskArb>, std::string>
SimulatedDiskArb::fromMachine(const SimulatedMachine& machine, Support::Clock& clock, Support::Scheduler& scheduler)
{
    if (const auto* section = machine.section("diskArbitration")) return fromSection(*section, clock, scheduler);
    return std::make_shared<SimulatedDiskArb>(std::map<std::string, Disk, std::less<>>{}, std::vector<TimelineEvent>{},
                                              clock, scheduler);
}

} // namespace Platform
