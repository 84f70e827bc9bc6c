// What the four-stage kernels with drive (ladder and diode) share: nine output taps and the
// state of four stages per channel.
#pragma once

#include "FilterMaths.h"

namespace filters {

// The output of a four-stage chain by mode, from the chain input u and the stage outputs y.
// Mode 7 subtracts y1 - last, where last is y4 for the ladder and y3 for the diode; modes
// outside 1 .. 8 give y4.
template <int Mode, class V>
inline V fourStageTap(V u, const V (&y)[4], V last)
{
    if constexpr (Mode == 1)
        return y[2];
    else if constexpr (Mode == 2)
        return y[1];
    else if constexpr (Mode == 3)
        return 2.0f * (y[1] - y[2]);
    else if constexpr (Mode == 4)
        return u - y[2];
    else if constexpr (Mode == 5)
        return u - y[1];
    else if constexpr (Mode == 6)
        return u - y[0];
    else if constexpr (Mode == 7)
        return u - (y[0] - last);
    else if constexpr (Mode == 8)
        return u;
    else
        return y[3];
}

constexpr int fourStageTaps = 9;

} // namespace filters
