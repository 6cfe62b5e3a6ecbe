#pragma once

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/scan/SavedScan.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One block of a printed document: never split across pages.
struct DocBlock {
    DocViewPtr view;
    double spacingBefore = 0;   // above it, unless it begins a page
    bool keepsWithNext = false; // on the same page as the block after it
    bool breaksAfter = false;   // the page ends after it
};

// A titled column of rows, drawn as page blocks or as a card-like panel.
struct DocSection {
    std::string title;
    std::vector<DocViewPtr> rows;
    double rowSpacing = 0;

    // A heading that keeps with the first row, then one block per row.
    std::vector<DocBlock> blocks(const DocStyle& style) const;
    // The section on the app's card surface.
    DocViewPtr panel(const DocStyle& style) const;
};

// The sections shared documents are made of.
namespace ShareSections {

DocSection information(const DriveSummary& drive, const ShareContext& context, const DocStyle& style);
DocSection indicators(const DriveSummary& drive, const DocStyle& style, bool showsNote);
DocSection problems(const DriveSummary& drive, const DocStyle& style);
DocSection counters(const DriveSummary& drive, const DocStyle& style);
std::optional<DocSection> temperature(const DriveSummary& drive, const ShareContext& context, const DocStyle& style);
DocSection history(const ShareContext& context, const DocStyle& style);
DocSection selfTests(const DriveSummary& drive, const DocStyle& style);
DocSection benchmark(const SavedBenchmark& saved, const DocStyle& style);
DocSection readSource(const DriveSummary& drive, const DocStyle& style);
DocSection methodology(const DocStyle& style);
// "Last surface scan": its figures, the strip of its map and a paragraph.
DocSection lastSurfaceScan(const SavedScan& saved, const DocStyle& style);

std::string counterValue(const DriveSummary::Field& row);
std::string selfTestKindName(std::uint8_t kind);
std::string benchmarkSentence(const SavedBenchmark& saved);
std::string readSourceText(const DriveSummary& drive);
std::optional<std::string> raidSentence(const DriveSummary& drive);
// "Checked Oct 9, 2026, 2:03 PM".
std::string checkedText(Support::Date date);
// The closing paragraph of the "Last surface scan" section.
std::string lastScanSentences(const SavedScan& saved);

} // namespace ShareSections

} // namespace Pelloran
