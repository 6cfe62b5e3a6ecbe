#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// Which sections a drive's Health report holds, in print order, and the few
// facts that describe it; with the texts the shared documents use alike.
struct ReportPlan {
    enum class Part {
        summary,
        information,
        indicators,
        problems,
        counters,
        temperature,
        history,
        selfTests,
        benchmark,
        surfaceScan,
        readSource,
        methodology,
    };
    static constexpr std::array allParts{Part::summary,   Part::information, Part::indicators, Part::problems,
                                         Part::counters,  Part::temperature, Part::history,    Part::selfTests,
                                         Part::benchmark, Part::surfaceScan, Part::readSource, Part::methodology};

    std::vector<Part> parts;
    bool hasSerial = false;
    std::vector<std::string> volumes;
    std::int64_t readings = 0;

    static ReportPlan make(const DriveSummary& drive, const ShareContext& context);

    static std::string_view rawValue(Part part);
    static std::optional<Part> partFromRaw(std::string_view raw);
    // The section's heading ("Drive information").
    static std::string title(Part part);
    // The "What’s in it" sentences of the Report page.
    std::string contentsSentence() const;

    static std::vector<std::string> volumeNames(const DriveSummary& drive);
    static std::optional<std::string> volumeNote(const DriveSummary& drive);
    static std::string quotedList(const std::vector<std::string>& names);
    static std::string semicolonList(const std::vector<std::string>& items);
    static const std::string& noHistoryReason();
    static const std::vector<std::string>& readingNotes();
    static std::string forecastText(const DriveSummary& drive);
    // model · kind · capacity
    static std::string driveLine(const DriveSummary& drive);
    static std::string noScoreReason(const DriveSummary& drive);
    // The drive's name in file names, running heads, print titles and share
    // cards: its model unless that names no drive (KeptWords::namesNoDrive,
    // in whatever language it was kept), else its name, a placeholder name
    // kept in another language in this one (DriveKit::nameShown).
    static std::string shareName(const std::string& model, const std::string& name);

    bool operator==(const ReportPlan&) const = default;

private:
    std::string phrase(Part part) const;
};

} // namespace Pelloran
