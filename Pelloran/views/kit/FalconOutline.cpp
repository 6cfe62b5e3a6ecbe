/*
 * Holds the logo as literal path data and hands out one shared copy. buildOutline draws the
 * subpaths one after another, each starting with its own moveTo and ending where it began;
 * falconOutline runs it on the first call and returns the same path from then on. The order of the
 * subpaths does not affect the fill, but their nesting does, as each boundary crossed switches
 * between filled and open.
 */
#include "Pelloran/views/kit/FalconOutline.h"

#include <QtGui/QPainterPath>

namespace Pelloran {

namespace {

// The logo, drawn by hand in design units. Every coordinate is a literal: the
// outline is data, not computed, so it is the same on every machine.
QPainterPath buildOutline()
{
    QPainterPath path;
    // The number of outlines around a point decides: the wing opening lies inside two, so it is
    // open, while the pupil lies inside three, so it is filled again.
    path.setFillRule(Qt::OddEvenFill);
    {
        // The body.
        path.moveTo(720.0, 826.0);
        path.cubicTo(744.0, 806.7, 769.8, 789.4, 792.0, 768.0);
        path.cubicTo(827.3, 733.9, 865.7, 701.5, 891.8, 660.0);
        path.cubicTo(904.1, 640.6, 898.2, 614.5, 903.0, 592.0);
        path.cubicTo(906.3, 576.4, 911.7, 561.3, 916.0, 546.0);
        // The control points sit at thirds of the way, so this cubic draws a straight line.
        path.cubicTo(930.0, 552.7, 944.0, 559.3, 958.0, 566.0);
        path.cubicTo(964.6, 553.3, 977.3, 542.3, 977.9, 528.0);
        // The control points at x 978.8 are not on the curve. Halfway along, x is (977.9 + 6 *
        // 978.8 + 977.8) / 8 = 978.56, which is the outline's right bound.
        path.cubicTo(978.8, 505.0, 978.8, 475.0, 977.8, 452.0);
        path.cubicTo(976.8, 429.8, 947.6, 419.0, 936.0, 400.0);
        path.cubicTo(920.9, 375.4, 914.7, 345.6, 898.0, 322.0);
        path.cubicTo(880.9, 297.7, 859.7, 275.9, 836.0, 258.0);
        path.cubicTo(810.5, 238.8, 782.4, 221.6, 752.0, 212.0);
        path.cubicTo(716.0, 200.6, 677.7, 196.0, 640.0, 196.0);
        // The two curves that meet at (640, 196) have level handles on both sides, so the join is
        // smooth and this is the topmost point.
        path.cubicTo(585.7, 196.0, 530.7, 200.7, 478.0, 214.0);
        path.cubicTo(416.4, 229.6, 356.9, 253.9, 300.0, 282.0);
        path.cubicTo(247.1, 308.1, 197.4, 340.9, 150.0, 376.0);
        path.cubicTo(112.5, 403.8, 80.8, 438.7, 46.2, 470.0);
        // (46.2, 470) is the leftmost point and a sharp corner: the path turns back here and
        // follows the lower edge to its start.
        path.cubicTo(81.5, 475.3, 116.8, 480.2, 152.0, 486.0);
        path.cubicTo(201.4, 494.2, 251.4, 499.8, 300.0, 512.0);
        path.cubicTo(344.4, 523.2, 388.0, 537.8, 430.0, 556.0);
        path.cubicTo(465.0, 571.2, 499.4, 589.2, 530.0, 612.0);
        path.cubicTo(559.9, 634.2, 584.8, 662.6, 610.0, 690.0);
        path.cubicTo(630.9, 712.7, 648.6, 738.0, 668.0, 762.0);
        path.cubicTo(685.3, 783.4, 702.7, 804.7, 720.0, 826.0);
        // The last curve already ends on the starting point, so closing adds no length; it joins
        // the two ends, which matters if the path is stroked.
        path.closeSubpath();
        // A hole: the opening of the wing.
        path.moveTo(409.0, 506.0);
        path.cubicTo(429.3, 471.3, 444.4, 433.0, 470.0, 402.0);
        path.cubicTo(500.0, 365.6, 533.8, 330.6, 574.0, 306.0);
        path.cubicTo(612.0, 282.7, 655.4, 261.3, 700.0, 261.3);
        path.cubicTo(728.9, 261.3, 758.3, 263.7, 786.0, 272.0);
        path.cubicTo(800.2, 276.3, 810.0, 289.3, 822.0, 298.0);
        path.cubicTo(800.7, 304.7, 778.7, 309.5, 758.0, 318.0);
        path.cubicTo(731.2, 328.9, 703.5, 339.1, 680.0, 356.0);
        path.cubicTo(655.5, 373.6, 633.8, 395.6, 616.0, 420.0);
        path.cubicTo(600.7, 440.9, 596.0, 468.2, 582.0, 490.0);
        path.cubicTo(570.5, 507.9, 561.3, 538.2, 540.0, 538.2);
        path.cubicTo(516.5, 538.2, 492.8, 535.6, 470.0, 530.0);
        path.cubicTo(448.8, 524.8, 429.3, 514.0, 409.0, 506.0);
        path.closeSubpath();
        // A hole: the slash above the eye.
        path.moveTo(704.0, 387.2);
        // Each side's control points lie at its thirds, so the three cubics draw a straight-sided
        // triangle.
        path.cubicTo(723.3, 396.9, 742.7, 406.5, 762.0, 416.2);
        path.cubicTo(749.9, 422.8, 737.9, 429.4, 725.8, 436.0);
        path.cubicTo(718.5, 419.7, 711.3, 403.5, 704.0, 387.2);
        path.closeSubpath();
        // A hole: the eye.
        path.moveTo(776.8, 506.0);
        // The only lineTo in the outline: the left part of the eye's lower edge, nearly level.
        path.lineTo(690.0, 505.2);
        path.cubicTo(709.3, 487.5, 728.2, 469.3, 748.0, 452.0);
        path.cubicTo(764.9, 437.2, 777.6, 409.2, 800.0, 409.2);
        path.cubicTo(824.5, 409.2, 850.2, 412.8, 872.0, 424.0);
        path.cubicTo(888.8, 432.7, 897.3, 452.0, 910.0, 466.0);
        path.cubicTo(892.7, 477.3, 877.8, 494.0, 858.0, 500.0);
        path.cubicTo(832.0, 507.8, 803.9, 504.0, 776.8, 506.0);
        path.closeSubpath();
        // An island inside the eye: the pupil.
        path.moveTo(850.0, 438.1);
        // Four curves make a flat oval, 49.5 wide and 29 high, centred near (850, 452.6).
        path.cubicTo(840.4, 438.1, 825.0, 443.0, 825.0, 452.6);
        path.cubicTo(825.0, 462.2, 840.4, 467.1, 850.0, 467.1);
        path.cubicTo(859.5, 467.1, 874.5, 462.1, 874.5, 452.6);
        path.cubicTo(874.5, 443.1, 859.5, 438.1, 850.0, 438.1);
        path.closeSubpath();
        // A separate piece: a trailing feather.
        path.moveTo(408.0, 750.8);
        // This piece lies below the body and apart from it but within the body's bounds, so it
        // leaves the outline's overall size and centre unchanged.
        path.cubicTo(383.3, 717.9, 364.4, 679.7, 334.0, 652.0);
        path.cubicTo(305.9, 626.4, 271.0, 608.6, 236.0, 594.0);
        path.cubicTo(205.6, 581.3, 172.0, 578.7, 140.0, 571.0);
        path.cubicTo(158.7, 590.0, 175.9, 610.5, 196.0, 628.0);
        path.cubicTo(225.4, 653.6, 255.8, 678.0, 288.0, 700.0);
        path.cubicTo(310.7, 715.5, 334.7, 729.3, 360.0, 740.0);
        path.cubicTo(375.1, 746.4, 392.0, 747.2, 408.0, 750.8);
        path.closeSubpath();
    }
    return path;
}

} // namespace

const QPainterPath& falconOutline()
{
    // A function-local static is built exactly once, even when several
    // threads ask at the same time.
    static const QPainterPath outline = buildOutline();
    // The static lives until the program exits, so callers can keep the reference without copying
    // the path.
    return outline;
}

} // namespace Pelloran
