/*
 * Gathers the link and SATA texts of a drive into one record, and converts that record to and from
 * JSON. make() copies the link's texts as they stand, so the locale affects only the SATA names.
 * Absent fields stay absent throughout: they get no JSON key and are read back as optional.
 */
#include "DriveKit/model/TransferMode.h"

#include "Support/Hash.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

namespace DriveKit {

std::optional<TransferMode> TransferMode::make(const Drive& drive, const std::optional<SATALink>& sata,
                                               const Support::Locale& locale)
{
    TransferMode mode;
    if (drive.link) {
        mode.current = drive.link->current;
        mode.supported = drive.link->supported;
    }
    if (sata) {
        if (sata->current) mode.sataCurrent = sataSpeedName(*sata->current, locale);
        if (sata->supported) mode.sataSupported = sataSpeedName(*sata->supported, locale);
    }
    // Set only when no link is known, so the fabric mark stands in for link texts and never
    // appears beside them from here.
    if (!drive.link && drive.transport == Transport::internalNVMe && drive.onAppleFabric) mode.appleSilicon = true;
    // A link always brings a `current` text through the copy above, even an empty one, so this is
    // reached with nothing only when there is no link.
    if (!mode.current && !mode.supported && !mode.sataCurrent && !mode.sataSupported && !mode.appleSilicon) {
        return std::nullopt;
    }
    return mode;
}

nlohmann::json TransferMode::toJson() const
{
    // Starts as an object because a default json value is null; a record without fields is then
    // written as {}.
    nlohmann::json json = nlohmann::json::object();
    if (current) json["current"] = *current;
    if (supported) json["supported"] = *supported;
    if (sataCurrent) json["sataCurrent"] = *sataCurrent;
    if (sataSupported) json["sataSupported"] = *sataSupported;
    if (appleSilicon) json["appleSilicon"] = *appleSilicon;
    return json;
}

Support::Result<TransferMode, std::string> TransferMode::fromJson(const nlohmann::json& json)
{
    Support::JsonReader reader(json, "transfer mode");
    TransferMode mode;
    mode.current = reader.optionalString("current");
    mode.supported = reader.optionalString("supported");
    mode.sataCurrent = reader.optionalString("sataCurrent");
    mode.sataSupported = reader.optionalString("sataSupported");
    mode.appleSilicon = reader.optionalBoolean("appleSilicon");
    if (!reader.ok()) return Support::failure(reader.error());
    return mode;
}

} // namespace DriveKit

std::size_t std::hash<DriveKit::TransferMode>::operator()(const DriveKit::TransferMode& mode) const noexcept
{
    // Uses the five fields that equality compares, so equal records hash alike.
    return Support::hashValues(mode.current, mode.supported, mode.sataCurrent, mode.sataSupported, mode.appleSilicon);
}
