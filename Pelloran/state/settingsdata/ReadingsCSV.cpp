/*
 * Builds the whole export in memory, one line per reading in the order given. Drive names go
 * through quotedCell, and so does a tier that isn't a plain word, while the numbers are written
 * bare. The identity test is set up once from the drive list and shared by all lookups.
 */
#include "Pelloran/state/settingsdata/ReadingsCSV.h"

#include "Pelloran/rules/model/SameDrive.h"
#include "Support/IsoDate.h"

namespace Pelloran::ReadingsCSV {

namespace {

template <class Number>
void appendOptional(std::string& line, const std::optional<Number>& value)
{
    // The comma comes even without a value, so later columns keep their place: a score of 90 with
    // nothing after it ends the line as ",90,,,".
    line += ',';
    if (value) line += std::to_string(*value);
}

bool startsFormula(std::string_view text)
{
    if (text.empty()) return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

// Empty text passes as well, so an empty tier becomes an empty cell without quotes.
bool isPlainWord(std::string_view text)
{
    for (const char character : text) {
        if (character < 'a' || character > 'z') return false;
    }
    return true;
}

} // namespace

std::string quotedCell(std::string_view text)
{
    std::string cell = "\"";
    // The apostrophe goes inside the quotes, so =A"1 becomes "'=A""1".
    if (startsFormula(text)) cell += '\'';
    for (const char character : text) {
        if (character == '"') cell += '"';
        cell += character;
    }
    cell += '"';
    return cell;
}

std::string text(const std::vector<Reading>& readings, const std::vector<DriveSummary>& drives)
{
    const SameDrive same(drives);
    // The explicit return type keeps this a reference, into either the drives or the reading, both
    // of which outlive the call. The first matching drive wins.
    const auto nameOf = [&](const Reading& reading) -> const std::string& {
        for (const auto& drive : drives) {
            if (reading.isOf(drive, same)) return drive.name;
        }
        return reading.driveID;
    };
    std::string out{header};
    out += '\n';
    for (const auto& reading : readings) {
        std::string line = Support::formatIsoDate(reading.date);
        line += ',';
        line += quotedCell(nameOf(reading));
        line += ',';
        // The tier is one of our own raw names, but it comes from a file that
        // can be edited: anything but a plain word is quoted and guarded.
        line += isPlainWord(reading.tier) ? reading.tier : quotedCell(reading.tier);
        appendOptional(line, reading.score);
        appendOptional(line, reading.lifeLeft);
        appendOptional(line, reading.temperatureC);
        appendOptional(line, reading.writtenBytes);
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace Pelloran::ReadingsCSV
