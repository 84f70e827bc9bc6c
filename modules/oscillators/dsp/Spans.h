// Constant-input spans: an input that holds one value over a span lets a generator take its
// changes once and run a loop that tests nothing per sample.
#pragma once

#include <cstdint>
#include <cstring>

namespace osc {

// True when the frames samples of x (frames >= 1) hold one value, bit for bit: such a span
// renders exactly as sample by sample. Compared sixteen at a time without a branch inside, so
// the check vectorises and stops early on an input that moves.
inline bool holdsOneValue(const float* x, int32_t frames)
{
    uint32_t first;
    std::memcpy(&first, x, 4);
    for (int32_t i = 0; i < frames; i += 16) {
        const int32_t end = frames - i < 16 ? frames : i + 16;
        uint32_t differ = 0;
        for (int32_t j = i; j < end; ++j) {
            uint32_t bits;
            std::memcpy(&bits, x + j, 4);
            differ |= bits ^ first;
        }
        if (differ != 0)
            return false;
    }
    return true;
}

// True when every sample of x is +0 or -0: adding it to a phase in [0, 1) leaves the phase as it is.
inline bool holdsZero(const float* x, int32_t frames)
{
    for (int32_t i = 0; i < frames; i += 16) {
        const int32_t end = frames - i < 16 ? frames : i + 16;
        uint32_t magnitude = 0;
        for (int32_t j = i; j < end; ++j) {
            uint32_t bits;
            std::memcpy(&bits, x + j, 4);
            magnitude |= bits & 0x7FFFFFFFu;
        }
        if (magnitude != 0)
            return false;
    }
    return true;
}

} // namespace osc
