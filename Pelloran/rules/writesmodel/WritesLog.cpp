/*
 * Builds one shared log on first use and returns it afterwards.
 */
#include "Pelloran/rules/writesmodel/WritesLog.h"

namespace Pelloran {

const Support::Logger& writesLog()
{
    static const Support::Logger log{"writes"};
    return log;
}

} // namespace Pelloran
