#pragma once

class QPainterPath;

namespace Pelloran {

// The application's logo as one vector outline in a 1024-unit design square,
// y growing downward: six closed subpaths — the body, three holes in it, an
// island inside the third hole and a separate piece at the lower left. The
// body, island and piece run counter-clockwise on screen and the holes
// clockwise, so the even-odd and non-zero rules fill it alike. Its tight
// bounds are x 46.2…978.56, y 196…826. Built once, on first use, from any
// thread; never changed after. Draw it at a size by transforming it.
const QPainterPath& falconOutline();

} // namespace Pelloran
