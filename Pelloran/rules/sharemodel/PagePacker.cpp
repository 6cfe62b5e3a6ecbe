/*
 * Places blocks on pages in two passes: the first joins blocks that must stay together into
 * groups, the second fills pages with whole groups in order.
 */
#include "Pelloran/rules/sharemodel/PagePacker.h"

namespace Pelloran::PagePacker {

std::vector<std::vector<std::size_t>> pack(const std::vector<Item>& items, double height)
{
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> group;
    for (std::size_t index = 0; index < items.size(); ++index) {
        group.push_back(index);
        const Item& item = items[index];
        // A forced break closes the group even when the item keeps with the next; the last item
        // closes it too, so none is left over.
        if (!item.keepsWithNext || item.breaksAfter || index + 1 == items.size()) {
            groups.push_back(std::move(group));
            group.clear();
        }
    }

    std::vector<std::vector<std::size_t>> pages;
    std::vector<std::size_t> page;
    double used = 0;
    for (const auto& members : groups) {
        double groupHeight = items[members.front()].height;
        for (std::size_t member = 1; member < members.size(); ++member) {
            groupHeight += items[members[member]].spacingBefore + items[members[member]].height;
        }
        double spacing = 0;
        if (!page.empty()) {
            spacing = items[members.front()].spacingBefore;
            // An exact fit stays: at height 100 with 60 used and spacing 10, a group of 30 fits
            // and one of 31 opens a new page, where its leading spacing is dropped.
            if (height < used + spacing + groupHeight) {
                pages.push_back(std::move(page));
                page.clear();
                used = 0;
                spacing = 0;
            }
        }
        page.insert(page.end(), members.begin(), members.end());
        if (items[members.back()].breaksAfter) {
            pages.push_back(std::move(page));
            page.clear();
            used = 0;
        } else {
            used += spacing + groupHeight;
        }
    }
    if (!page.empty()) pages.push_back(std::move(page));
    return pages;
}

} // namespace Pelloran::PagePacker
