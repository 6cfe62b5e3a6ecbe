#pragma once

#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Tier.h"
#include "Support/IsoDate.h"

#include <cstdint>
#include <string>
#include <vector>

// What the scripting actions say about drives, as finished sentences in the
// user's language: a drive's verdict, figures, connection and last check, the
// answer about one drive, about all of them and about those needing
// attention. Pure functions, safe from any thread.
namespace Pelloran::IntentWording {

// "Healthy", "Watch", "Warning", "Failing", "Failed", "Limited info".
std::string tierName(Tier tier);
// "Backup is healthy.", "Backup is worth watching.", …
std::string verdict(const DriveSummary& drive);
// "91% life left."
std::string lifeLeftSentence(std::int64_t lifeLeft);
// The score, life left and temperature sentences the drive has, in that order.
std::vector<std::string> figures(const DriveSummary& drive);
// "Connected over USB.", "Internal SSD.", …
std::string connectionSentence(const DriveSummary& drive);
// The earlier of `date` and `now`, said relative to `now` ("2 minutes ago", "yesterday").
std::string relativeTime(Support::Date date, Support::Date now);
// "Checked just now." under a minute (a date ahead included), else "Checked 5 minutes ago."
std::string checkedSentence(Support::Date checked, Support::Date now);
// The sentences one after the other as the language puts them; empty for none.
std::string joined(const std::vector<std::string>& sentences);
// The whole answer about one drive of a catalog.
std::string summary(const DriveCatalog::Item& item, bool live, Support::Date now);
// The verdicts of the connected drives, then the names of those not connected.
std::string allDrivesAnswer(const std::vector<DriveCatalog::Item>& items);
// "Backup needs attention." (Failing, Failed) or "Backup needs a look."
std::string attentionLine(const DriveSummary& drive);
// The answer about the drives that need attention.
std::string attentionAnswer(const DriveCatalog& catalog);

} // namespace Pelloran::IntentWording
