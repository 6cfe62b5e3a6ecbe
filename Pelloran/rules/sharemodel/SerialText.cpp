/*
 * Finds a drive's serial number among its information rows and prepares it for sharing.
 * isSerialRow() is the one test that both the lookup and the row rewriting use, so they agree on
 * which rows hold a serial.
 */
#include "Pelloran/rules/sharemodel/SerialText.h"

#include "DriveKit/document/SerialMask.h"
#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran::SerialText {

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

bool isSerialRow(const DriveSummary::Field& row)
{
    // A key, when present, decides alone: a row with another key is not the serial row even if its
    // label says so.
    if (row.key) return *row.key == "Serial";
    return row.label == "Serial" || row.label == text("Serial");
}

std::optional<std::string> serialNumber(const DriveSummary& drive)
{
    for (const auto& row : drive.insight.general) {
        if (!isSerialRow(row)) continue;
        std::string value = trimmed(row.value);
        // The first serial row settles the answer; a blank one ends the search without trying
        // later rows.
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> maskedSerial(const std::optional<std::string>& serial, bool whole)
{
    return DriveKit::SerialMask::shown(serial, whole);
}

std::vector<DriveSummary::Field> serialRows(const std::vector<DriveSummary::Field>& rows, bool whole)
{
    std::vector<DriveSummary::Field> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        if (!isSerialRow(row)) {
            out.push_back(row);
            continue;
        }
        const auto shown = maskedSerial(trimmed(row.value), whole);
        if (!shown) continue;
        DriveSummary::Field rewritten = row;
        rewritten.value = *shown;
        out.push_back(std::move(rewritten));
    }
    return out;
}

} // namespace Pelloran::SerialText
