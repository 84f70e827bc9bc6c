// Audio base whose span routines render a frame count from spanStart on.
#pragma once

#include "MpSpanBase.h"

class MpBase2 : public MpSpanBase<MpBase2, int32_t> {
public:
    // Registers pins in declaration order: ids 0, 1, 2, ... (one past the largest id so far).
    void registerPin(MpPinBase& pin)
    {
        const int32_t id = pinMap.empty() ? 0 : pinMap.rbegin()->first + 1;
        registerPinWithId(id, pin);
    }

    // Runs the chosen routine while counting the host's countdown down; asks to sleep when
    // it has run out in the last span of a block.
    void sleepWrapper(int32_t frames) { runWrapped(spanStart, frames); }
};

extern template class MpSpanBase<MpBase2, int32_t>;
