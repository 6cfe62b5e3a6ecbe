#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <optional>
#include <string>
#include <vector>

// A drive's serial number in shared documents: found among its information
// rows, shown whole or as "••••" and at most its last four characters.
namespace Pelloran::SerialText {

// The row is the drive's serial row: keyed "Serial", or without a key and
// labelled "Serial" (in English or in the current language).
bool isSerialRow(const DriveSummary::Field& row);
// The first serial row's value, trimmed; none when there is no such row or it is blank.
std::optional<std::string> serialNumber(const DriveSummary& drive);
// Whole (trimmed), or masked; none for no serial or a blank one.
std::optional<std::string> maskedSerial(const std::optional<std::string>& serial, bool whole);
// The rows to print: blank serial rows dropped, serial values masked unless `whole`.
std::vector<DriveSummary::Field> serialRows(const std::vector<DriveSummary::Field>& rows, bool whole);

} // namespace Pelloran::SerialText
