// Audio base whose span routines receive the buffer offset of their span with the frame count;
// spanStart holds the time of the events last delivered rather than the span's first frame.
#pragma once

#include "MpSpanBase.h"

class MpBase : public MpSpanBase<MpBase, int32_t, int32_t> {
public:
    // Runs the chosen routine in pieces while counting the host's countdown down; asks to
    // sleep when it has run out in the last span of a block. Advances its own offset and
    // leaves spanStart alone.
    void sleepWrapper(int32_t offset, int32_t frames) { runWrapped(offset, frames); }
};

extern template class MpSpanBase<MpBase, int32_t, int32_t>;
