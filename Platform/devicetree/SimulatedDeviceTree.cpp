/*
 * Builds a device snapshot from the "deviceTree" section of a simulated machine's JSON. A single
 * reader walks the nested entries depth first, flattens them into a list in which parents come
 * before their children, and checks ids, classes, properties and volumes on the way. The first
 * problem stops the walk, and its message, with the path to the faulty value, becomes the result's
 * error. Once all entries are read, the device holding the current directory is worked out from
 * their volumes, unless the section names it, and the list then moves into the snapshot.
 */
#include "Platform/devicetree/SimulatedDeviceTree.h"

#include "Platform/SimulatedMachine.h"
#include "Platform/devicetree/RegistryNames.h"

#include <nlohmann/json.hpp>

#include <set>

namespace Platform {

namespace {


// Bounds the recursion so that deep nesting ends in an error message instead of exhausting the
// stack. Depth 64 is still accepted and 65 is refused. Entries and property values are counted
// separately, each properties object starting again at 0.
constexpr int maxDepth = 64;
// Entries without an id are numbered from here, above the 32-bit range, which keeps them clear of
// small ids written by hand.
constexpr DeviceEntry::ID firstImplicitID = 0x100000000ull;

// An entry id: a positive whole number, however the JSON holds it.
std::optional<DeviceEntry::ID> entryID(const nlohmann::json& value)
{
    // The library holds a parsed 5 as unsigned, but a value built in code from an int is signed,
    // so both forms are taken. An unsigned 0 passes here and is turned away by the callers; 3.0 is
    // a floating-point number and gives nothing.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number > 0) return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

// Two digits make one byte, in either case: "0aFF" gives 10 and 255. Empty text gives an empty
// list, while an odd length or any other character gives nothing.
std::optional<std::vector<std::uint8_t>> hexBytes(const std::string& text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Holds the state of one walk over a section: the entries read so far, the ids taken and the first
// error. Use a new reader for each section, since nothing here is reset, and take the entries only
// when every read has succeeded, because a failed read leaves the earlier ones in the list.
class SectionReader {
public:
    std::string error;
    std::vector<DeviceEntry> entries;

    // Registry property values: {"$data": "hex"} stands for binary data, at any depth.
    std::optional<nlohmann::json> propertyValue(const nlohmann::json& value, const std::string& where, int depth)
    {
        if (depth > maxDepth) return fail(where + " is nested too deeply");
        if (value.is_object()) {
            // Only an object whose single key is "$data" means bytes. With a second key beside it,
            // the object is converted like any other and "$data" stays an ordinary key.
            if (value.size() == 1 && value.contains("$data")) {
                const auto& hex = value["$data"];
                if (!hex.is_string()) return fail(where + ": \"$data\" must be hexadecimal text");
                auto bytes = hexBytes(hex.get<std::string>());
                if (!bytes) return fail(where + ": \"$data\" must be an even number of hexadecimal digits");
                return nlohmann::json::binary(std::move(*bytes));
            }
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [key, item] : value.items()) {
                auto converted = propertyValue(item, where + "." + key, depth + 1);
                if (!converted) return std::nullopt;
                object[key] = std::move(*converted);
            }
            return object;
        }
        if (value.is_array()) {
            nlohmann::json array = nlohmann::json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                auto converted = propertyValue(value[i], where + "[" + std::to_string(i) + "]", depth + 1);
                if (!converted) return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return array;
        }
        if (value.is_null()) return fail(where + " is null; leave the property out instead");
        return value;
    }

    // A missing key and a null both give nothing and leave ok alone; only a value of another type
    // clears it. Since ok is never set back to true, a caller can read several keys and test it
    // once at the end.
    std::optional<std::string> optionalText(const nlohmann::json& object, const char* key, const std::string& where, bool& ok)
    {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) return std::nullopt;
        if (!found->is_string()) {
            fail(where + "." + key + " must be text");
            ok = false;
            return std::nullopt;
        }
        return found->get<std::string>();
    }

    // Reads one entry and then, recursively, its children, handing each child this entry's id as
    // its parent. On false the reason is in error.
    bool readEntry(const nlohmann::json& value, std::optional<DeviceEntry::ID> parent, const std::string& where, int depth)
    {
        if (depth > maxDepth) return failed(where + " is nested too deeply");
        if (!value.is_object()) return failed(where + " must be an object");
        DeviceEntry entry;
        if (const auto id = value.find("id"); id != value.end()) {
            const auto number = entryID(*id);
            if (!number || *number == 0) return failed(where + ".id must be a positive integer");
            entry.id = *number;
        } else {
            // The number is the entry's position in the flattened list: a fourth entry without an
            // id gets 0x100000003. An explicit id with that value would collide and be refused
            // just below.
            entry.id = firstImplicitID + entries.size();
        }
        // The id is claimed before the children are read, so a descendant cannot reuse it.
        if (!ids.insert(entry.id).second) return failed(where + ": the id " + std::to_string(entry.id) + " is used twice");

        const auto className = value.find("class");
        if (className == value.end() || !className->is_string() || className->get_ref<const std::string&>().empty()) {
            return failed(where + ".class must be a class name");
        }
        entry.className = className->get<std::string>();
        if (const auto conforms = value.find("conformsTo"); conforms != value.end()) {
            if (!conforms->is_array()) return failed(where + ".conformsTo must be a list of class names");
            for (const auto& name : *conforms) {
                if (!name.is_string()) return failed(where + ".conformsTo must be a list of class names");
                entry.superclasses.push_back(name.get<std::string>());
            }
        }
        if (const auto properties = value.find("properties"); properties != value.end()) {
            if (!properties->is_object()) return failed(where + ".properties must be an object");
            auto converted = propertyValue(*properties, where + ".properties", 0);
            if (!converted) return false;
            entry.properties = std::move(*converted);
        }
        if (const auto volume = value.find("volume"); volume != value.end()) {
            if (!volume->is_object()) return failed(where + ".volume must be an object");
            bool ok = true;
            DiskDescription description;
            description.volumeName = optionalText(*volume, "name", where + ".volume", ok);
            description.volumePath = optionalText(*volume, "mountPoint", where + ".volume", ok);
            description.volumeKind = optionalText(*volume, "kind", where + ".volume", ok);
            if (!ok) return false;
            entry.disk = std::move(description);
        }
        // The enclosing entry comes first in the parent list, ahead of those named in "alsoBelow".
        if (parent) entry.parents.push_back(*parent);
        if (const auto more = value.find("alsoBelow"); more != value.end()) {
            if (!more->is_array()) return failed(where + ".alsoBelow must be a list of ids");
            for (const auto& id : *more) {
                const auto number = entryID(id);
                // This entry's own id is already in the set, hence the separate comparison.
                // Accepting only ids met earlier rules out cycles, as a parent link can only point
                // backwards in the list.
                if (!number || !ids.contains(*number) || *number == entry.id) {
                    return failed(where + ".alsoBelow must list ids of entries written before it");
                }
                entry.parents.push_back(*number);
            }
        }
        // The id is copied because the entry is moved from on the next line. The push has to come
        // before the children so that they follow their parent and the implicit numbers keep
        // rising.
        const auto id = entry.id;
        entries.push_back(std::move(entry));
        if (const auto children = value.find("children"); children != value.end()) {
            if (!children->is_array()) return failed(where + ".children must be a list of entries");
            for (std::size_t i = 0; i < children->size(); ++i) {
                if (!readEntry((*children)[i], id, where + ".children[" + std::to_string(i) + "]", depth + 1)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    // Ids taken anywhere in the section, so uniqueness holds across all branches and not just
    // among siblings.
    std::set<DeviceEntry::ID> ids;

    // Keeps the first message only. Returning nullopt lets a function with an optional result
    // report and leave in one statement; failed does the same for those returning bool.
    std::nullopt_t fail(std::string message)
    {
        if (error.empty()) error = std::move(message);
        return std::nullopt;
    }
    bool failed(std::string message)
    {
        fail(std::move(message));
        return false;
    }
};

// The device a volume holding the path is mounted from: the volume with the
// longest mount point that holds it.
std::string mountedFrom(const std::vector<DeviceEntry>& entries, const std::string& path)
{
    const DeviceEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : entries) {
        if (!entry.disk || !entry.disk->volumePath) continue;
        const auto& mountPoint = *entry.disk->volumePath;
        if (!MountConventions::lies(path, mountPoint)) continue;
        // For "/Volumes/A/x" with volumes at "/" and "/Volumes/A", the lengths 1 and 10 make the
        // second one win. At equal length the earlier entry stays.
        if (!best || mountPoint.size() > bestLength) {
            best = &entry;
            bestLength = mountPoint.size();
        }
    }
    if (best) {
        // A volume whose entry has no textual BSD name gives "none", the same as no volume at all.
        const auto* name = best->property(RegistryKey::bsdName);
        if (name && name->is_string()) return "/dev/" + name->get<std::string>();
    }
    return "none";
}

} // namespace

Support::Result<SimulatedDeviceTree, std::string> SimulatedDeviceTree::fromMachine(const SimulatedMachine& machine)
{
    const auto* section = machine.section("deviceTree");
    // A machine without the section gets an empty tree, not an error.
    if (!section) return SimulatedDeviceTree(DeviceSnapshot({}, {}, MountConventions::mac()));
    auto tree = fromSection(*section);
    if (!tree.ok()) return Support::failure(machine.name() + ": " + tree.error());
    return tree;
}

Support::Result<SimulatedDeviceTree, std::string> SimulatedDeviceTree::fromSection(const nlohmann::json& section)
{
    if (!section.is_object()) return Support::failure(std::string("deviceTree must be an object"));
    SectionReader reader;
    DeviceSnapshot::FileSystemFacts facts;
    bool ok = true;
    facts.currentDirectory = reader.optionalText(section, "currentDirectory", "deviceTree", ok);
    const auto from = section.find("currentDirectoryFrom");
    // Records that the key is present, whatever it holds: an explicit null leaves the device unset
    // and also stops it from being derived below.
    const bool fromGiven = from != section.end();
    if (fromGiven) facts.currentDirectoryFrom = reader.optionalText(section, "currentDirectoryFrom", "deviceTree", ok);
    if (!ok) return Support::failure(reader.error);

    if (const auto entries = section.find("entries"); entries != section.end()) {
        if (!entries->is_array()) return Support::failure(std::string("deviceTree.entries must be a list of entries"));
        for (std::size_t i = 0; i < entries->size(); ++i) {
            if (!reader.readEntry((*entries)[i], std::nullopt, "deviceTree.entries[" + std::to_string(i) + "]", 0)) {
                return Support::failure(reader.error);
            }
        }
    }
    // This has to run before the entries are moved into the snapshot on the next line, since it
    // searches their volumes.
    if (!fromGiven && facts.currentDirectory) facts.currentDirectoryFrom = mountedFrom(reader.entries, *facts.currentDirectory);
    return SimulatedDeviceTree(DeviceSnapshot(std::move(reader.entries), std::move(facts), MountConventions::mac()));
}

} // namespace Platform
