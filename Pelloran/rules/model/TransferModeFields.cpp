/*
 * Builds the rows in two steps: it first works out a text for each link, absent when there is
 * nothing to say, and then turns the texts present into rows. The order of the candidates is the
 * order of the rows.
 */
#include "Pelloran/rules/model/TransferModeFields.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/LinkText.h"
#include "Pelloran/rules/model/InsightRow.h"

namespace Pelloran {

std::vector<DriveSummaryField> transferModeFields(const std::optional<DriveKit::TransferMode>& mode)
{
    std::vector<DriveSummaryField> rows;
    if (!mode) return rows;
    // The Mac's own SSD has its controller inside the chip: no link speed to show.
    const auto link = mode->appleSilicon.value_or(false) ? std::optional<std::string>(text("Built into Apple silicon"))
                                                         : linkText(mode->current, mode->supported);
    const auto sata = linkText(mode->sataCurrent, mode->sataSupported);
    // The pairs refer to `link` and `sata` without copying them, so both must stay named locals
    // that outlive the array.
    const std::pair<InsightRow, const std::optional<std::string>&> candidates[] = {
        {InsightRow::transferMode, link},
        {InsightRow::sataTransferMode, sata},
    };
    for (const auto& [row, value] : candidates) {
        if (!value) continue;
        rows.push_back(DriveSummaryField{insightRowTitle(row), *value, "", std::string(insightRowRawValue(row))});
    }
    return rows;
}

} // namespace Pelloran
