// Constant-input spans: an input that holds one value over a span lets a generator take its
// changes once and run a loop that tests nothing per sample.
#pragma once

#include <cstdint>
#include <cstring>

namespace osc {

// The bit pattern of x: compared as patterns, -0 differs from +0 and a NaN equals itself.
inline uint32_t bitsOf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

// The first of a list of arguments.
template <class First, class... Rest>
inline First first(First x, Rest...)
{
    return x;
}

// What the inputs of a span allow: held, every held input holds one value over the span, bit
// for bit (such a span renders exactly as it would sample by sample); zero, when held, every
// sample of the one input that may be all zeros is +0 or -0.
struct SpanInputs {
    bool held = false;
    bool zero = false;
};

// One pass over every input of the span: the last samples first, which tells most inputs that
// move at once, then all samples without a branch inside, so that the pass vectorises. An empty
// span reads nothing and counts as not held (it takes the sample-by-sample path). zero may be
// null when no input is asked for its zeros.
template <class... Held>
inline SpanInputs checkSpan(int32_t frames, const float* zero, const Held*... held)
{
    SpanInputs result;
    if (frames < 1 || ((bitsOf(held[frames - 1]) != bitsOf(held[0])) || ...))
        return result;
    const float* z = zero ? zero : first(held...); // read either way: one loop for both
    uint32_t differ = 0;
    uint32_t zeroBits = 0;
    for (int32_t i = 0; i < frames; ++i) {
        differ |= ((bitsOf(held[i]) ^ bitsOf(held[0])) | ...);
        zeroBits |= bitsOf(z[i]);
    }
    result.held = differ == 0;
    result.zero = result.held && zero && (zeroBits & 0x7FFFFFFFu) == 0;
    return result;
}

// True when every one of the inputs holds one value over the span, bit for bit.
template <class... Held>
inline bool holdsOneValue(int32_t frames, const Held*... held)
{
    return checkSpan(frames, nullptr, held...).held;
}

// True when every sample of x (at least one) is +0 or -0.
inline bool holdsZero(const float* x, int32_t frames)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < frames; ++i)
        bits |= bitsOf(x[i]);
    return frames >= 1 && (bits & 0x7FFFFFFFu) == 0;
}

// A span of a phase oscillator kernel whose pitch or reset moves, every input read at every
// sample, in chunks of at most 64 samples: the increments of a chunk first, then its samples.
// The increments wait for no phase, so their divisions run one after another, where taken
// inside the sample loop each sample's would fill the processor's window before the phase's
// chain could move on.
template <int Waveform, class Kernel, class Rate>
void renderMoving(Kernel& kernel, const float* pitch, const float* reset, const float* mod, const float* width, float* out, int32_t frames, const Rate& rate)
{
    Kernel s = kernel; // a local, so that writes to out cannot make the state reload
    decltype(s.takeIncrement(0.0f, rate)) k[64];
    for (int32_t start = 0; start < frames; start += 64) {
        const int32_t n = frames - start < 64 ? frames - start : 64;
        for (int32_t i = 0; i < n; ++i)
            k[i] = s.takeIncrement(pitch[start + i], rate);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = start + i;
            out[j] = s.template advance<Waveform>(k[i], reset[j], mod[j], width[j]);
        }
    }
    kernel = s;
}

// One span of a phase oscillator kernel: sample by sample when the pitch or the reset moves,
// otherwise the held loop, told whether the phase modulation is all zeros.
template <int Waveform, class Kernel, class Rate>
void renderSpan(Kernel& kernel, const float* pitch, const float* reset, const float* mod, const float* width, float* out, int32_t frames, const Rate& rate)
{
    const SpanInputs span = checkSpan(frames, mod, pitch, reset);
    if (!span.held)
        renderMoving<Waveform>(kernel, pitch, reset, mod, width, out, frames, rate);
    else if (span.zero)
        kernel.template renderHeld<Waveform, true>(pitch[0], reset[0], mod, width, out, frames, rate);
    else
        kernel.template renderHeld<Waveform, false>(pitch[0], reset[0], mod, width, out, frames, rate);
}

} // namespace osc
