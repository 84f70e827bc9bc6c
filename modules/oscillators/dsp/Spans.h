// Constant-input spans: an input that holds one value over a span lets a generator take its
// changes once and run a loop that tests nothing per sample.
#pragma once

#include <cstdint>
#include <cstring>

namespace osc {

// True when the bits of every sample of x selected by mask equal those of value, compared
// sixteen at a time without a branch inside, so that the check vectorises and still stops early
// on an input that moves.
inline bool allSamplesMatch(const float* x, int32_t frames, uint32_t value, uint32_t mask)
{
    for (int32_t i = 0; i < frames; i += 16) {
        const int32_t end = frames - i < 16 ? frames : i + 16;
        uint32_t differ = 0;
        for (int32_t j = i; j < end; ++j) {
            uint32_t bits;
            std::memcpy(&bits, x + j, 4);
            differ |= (bits ^ value) & mask;
        }
        if (differ != 0)
            return false;
    }
    return true;
}

// True when the frames samples of x (at least one) hold one value, bit for bit: such a span
// renders exactly as it would sample by sample.
inline bool holdsOneValue(const float* x, int32_t frames)
{
    if (frames < 1)
        return false; // an empty span reads nothing, and takes the sample-by-sample path
    uint32_t first;
    std::memcpy(&first, x, 4);
    return allSamplesMatch(x, frames, first, 0xFFFFFFFFu);
}

// True when every sample of x is +0 or -0: adding it to a phase in [0, 1) leaves the phase as it is.
inline bool holdsZero(const float* x, int32_t frames)
{
    return frames >= 1 && allSamplesMatch(x, frames, 0u, 0x7FFFFFFFu);
}

// One span of a phase oscillator kernel: sample by sample when the pitch or the reset moves,
// otherwise the held loop, told whether the phase modulation is all zeros.
template <int Waveform, class Kernel, class Rate>
void renderSpan(Kernel& kernel, const float* pitch, const float* reset, const float* mod, const float* width, float* out, int32_t frames, const Rate& rate)
{
    if (!(holdsOneValue(pitch, frames) && holdsOneValue(reset, frames)))
        kernel.template render<Waveform>(pitch, reset, mod, width, out, frames, rate);
    else if (holdsZero(mod, frames))
        kernel.template renderHeld<Waveform, true>(pitch[0], reset[0], mod, width, out, frames, rate);
    else
        kernel.template renderHeld<Waveform, false>(pitch[0], reset[0], mod, width, out, frames, rate);
}

} // namespace osc
