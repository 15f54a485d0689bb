// The anchor mode table.
#include "ResizeAnchor.h"

AnchorSpan ComputeAnchorSpan(const AnchorAxis& a)
{
    // Negative modes, and cases that cannot be computed yet, leave the control's current span as
    // it is.
    const AnchorSpan keep{a.actualLo, a.actualHi, false};
    const int w = a.rcHi - a.rcLo;
    if (a.mode < 0)
        return keep;
    switch (a.mode) {
    case ANCHOR_NONE:
        if (a.scaleOrRatio)
            return keep;
        return {a.rcLo, a.rcHi, true};
    case ANCHOR_STRETCH:
        return {a.rcLo, a.rcHi + a.delta, true};
    case ANCHOR_MOVE:
        return {a.rcLo + a.delta, a.rcHi + a.delta, true};
    case ANCHOR_CENTER: {
        if (a.ratioPending)
            return keep;
        // Centres the control at ratio of the new length: length 400, ratio 0.5 and width 100 give
        // 150 to 250.
        const int lo = static_cast<int>(a.newLength * a.ratio - w * 0.5);
        return {lo, lo + w, true};
    }
    case ANCHOR_SCALE:
        if (a.initialLength <= 0)
            return keep;
        // The 64-bit product keeps large coordinates from overflowing: rcLo 20 at length 600 of
        // initial 300 becomes 40.
        return {static_cast<int>(qint64(a.rcLo) * a.newLength / a.initialLength),
                static_cast<int>(qint64(a.rcHi) * a.newLength / a.initialLength), false};
    case ANCHOR_RATIO: {
        if (a.initialLength <= 0)
            return keep;
        // The growth g moves the low edge by g*ratio and widens the control by g*sizeRatio: rcLo
        // 10, width 50, g 100 and ratios 0.5 and 0.2 give 60 to 130.
        const int g = a.newLength - a.initialLength;
        return {a.rcLo + static_cast<int>(g * a.ratio),
                static_cast<int>(a.rcLo + w + g * a.ratio + g * a.sizeRatio), false};
    }
    default:
        return {a.rcLo, a.rcHi, true};
    }
}
