#pragma once

#include <cstddef>
#include <vector>

// How a printed document's blocks fall onto pages: never split, runs that
// keep together stay on one page, forced breaks honoured.
namespace Pelloran::PagePacker {

struct Item {
    double height = 0;        // measured, in points
    double spacingBefore = 0; // above the block unless it begins a page
    bool keepsWithNext = false;
    bool breaksAfter = false;

    bool operator==(const Item&) const = default;
};

// The pages as lists of item indices, in order. No page is empty; a group
// taller than a page stands alone on its own page.
std::vector<std::vector<std::size_t>> pack(const std::vector<Item>& items, double height);

} // namespace Pelloran::PagePacker
