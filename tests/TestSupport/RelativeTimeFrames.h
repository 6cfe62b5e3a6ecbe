#pragma once

#include "CatalogAudit.h"

#include <string>
#include <vector>

// The catalog texts a relative time fills ("Last seen %@", "Checked %@."),
// filled with every relative time a language says. A relative time is not
// always "3 days ago": ICU names some ("yesterday", "last week", "now"),
// and in many languages a named form takes other words around it than a
// counted one ("เมื่อ 3 วันที่ผ่านมา" but not "เมื่อ เมื่อวาน"), so each frame is
// read with each form.
namespace TestSupport {

// The English keys of the entries whose `%@` is a relative time from
// Support::RelativeDateText, as the widget, the menu-bar panel and the
// scripting actions' answers place it.
const std::vector<std::string>& relativeTimeFrames();

// The relative times the language's formatter gives for a reading taken now,
// yesterday, two days, a week, a month and a year ago (the named forms its
// locale has: "now", "yesterday", "last week", "last month", "last year", a
// word for the day before yesterday where it has one) and three hours ago (a
// counted one), as they stand inside a sentence. The language is a catalog
// folder ("th", "zh_Hans").
std::vector<std::string> relativeTimeForms(const std::string& language);

// One relative-time frame of a language's catalogs with one relative time in it.
struct FilledFrame {
    const PoFile* file = nullptr;
    const PoEntry* entry = nullptr;
    std::string frame;    // the translated text (one form of a plural entry)
    std::string time;     // the relative time put in
    std::string sentence; // the frame with the time in place of its string placeholder
};

// Every form of every relative-time frame the bundle holds in the language,
// filled with each of its relative times.
std::vector<FilledFrame> filledRelativeTimeFrames(const BundleSources& bundle, const std::string& language);

} // namespace TestSupport
