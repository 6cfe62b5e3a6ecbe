/*
 * Holds the one metrics record of the process, built on first use.
 */
#include "Pelloran/views/window/WindowMetrics.h"

namespace Pelloran {

WindowMetrics& WindowMetrics::shared()
{
    static WindowMetrics metrics;
    return metrics;
}

} // namespace Pelloran
