/*
 * Fills the widget's short count phrases from catalog keys, passing the count along so the catalog
 * can choose the form; life left uses the wording in CommonWording instead.
 */
#include "Pelloran/state/widgetmodel/WidgetPhrases.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/CommonWording.h"

namespace Pelloran::WidgetPhrases {

std::string healthyCount(std::int64_t count) { return formatted("widget.count.healthy", {count}); }
std::string limitedInfoCount(std::int64_t count) { return formatted("widget.count.limitedInfo", {count}); }
std::string limitedCount(std::int64_t count) { return formatted("widget.count.limited", {count}); }
std::string lifeLeft(std::int64_t percent) { return CommonWording::lifeLeft(percent); }

} // namespace Pelloran::WidgetPhrases
