// Constant-input spans: an input that holds one value over a span lets a generator take its
// changes once and run a loop that tests nothing per sample.
#pragma once

#include <cstdint>
#include <cstring>

#include "Chunks.h"
#include "Lanes.h"
#include "Math.h"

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

// True when every one of the n samples of x is finite.
inline bool holdsFinite(const float* x, int32_t n)
{
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        finite = _mm_and_ps(finite, lanes::finite(_mm_loadu_ps(x + i)));
    bool result = _mm_movemask_ps(finite) == 15;
    for (; i < n; ++i)
        result = result && std::isfinite(x[i]);
    return result;
}

// True when every sample of x (at least one) is +0 or -0.
inline bool holdsZero(const float* x, int32_t frames)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < frames; ++i)
        bits |= bitsOf(x[i]);
    return frames >= 1 && (bits & 0x7FFFFFFFu) == 0;
}

// True when one of the n samples of x is +0 or -0.
inline bool holdsAZero(const float* x, int32_t n)
{
    __m128 zero = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        zero = _mm_or_ps(zero, _mm_cmpeq_ps(_mm_loadu_ps(x + i), _mm_setzero_ps()));
    bool result = _mm_movemask_ps(zero) != 0;
    for (; i < n; ++i)
        result = result || x[i] == 0.0f;
    return result;
}

// The increments of a chunk (at most chunkSize samples) of a moving pitch, as a kernel that
// takes its pitch sample by sample would hold them at each sample. Increments (one array per
// value, see BlepIncrements) forms each sample's increment from its own octave value, four
// samples at a time. A sample that would not recompute (a NaN or infinite octave value, or one
// equal to the last value taken) must hold the last taken increment instead:
// - a chunk in which every sample changes, the usual case of a moving pitch, has none;
// - in a chunk of finite values none of which is a zero, a sample that does not recompute
//   equals the one before it bit for bit (only zeros of two signs compare equal with other
//   bits), so it was formed alike, except in the run at the chunk's start that equals the last
//   value taken before it: only that run takes the kernel's increment;
// - otherwise (a NaN, an infinity or a zero) a serial pass puts the last taken increment in
//   place of each.
// lastOctave and current: the kernel's last octave value and increment, before the chunk and
// after it.
template <class Increments, class Rate>
void takeIncrements(Increments& k, const float* pitch, int32_t n, float& lastOctave, typename Increments::Value& current, const Rate& rate)
{
    const __m128 ten = _mm_set1_ps(10.0f);
    __m128 before = _mm_set1_ps(lastOctave);
    __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128 changes = finite;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(pitch + i), ten);
        // Each value against the one before it: when every value is finite, equal is what
        // octaveChanged tests, since the last value taken is then the one just before.
        finite = _mm_and_ps(finite, lanes::finite(x));
        changes = _mm_and_ps(changes, _mm_cmpneq_ps(x, lanes::previous(x, before)));
        before = x;
        k.form(i, x, rate);
    }
    bool everyFinite = _mm_movemask_ps(finite) == 15;
    bool everyChange = everyFinite && _mm_movemask_ps(changes) == 15;
    float last = lanes::lastLane(before);
    for (; i < n; ++i) {
        const float x = 10.0f * pitch[i];
        everyFinite = everyFinite && std::isfinite(x);
        everyChange = everyChange && octaveChanged(x, last);
        last = x;
        k.form(i, x, rate);
    }
    // Finite values other than zeros that compare equal have the same bits; ten times a pitch
    // is zero only where the pitch is.
    if (everyChange || (everyFinite && !holdsAZero(pitch, n))) {
        for (i = 0; !everyChange && i < n && 10.0f * pitch[i] == lastOctave; ++i)
            k.put(i, current);
        lastOctave = last;
        current = k.at(n - 1);
        return;
    }
    for (i = 0; i < n; ++i) {
        const float x = 10.0f * pitch[i];
        if (octaveChanged(x, lastOctave)) {
            lastOctave = x;
            current = k.at(i);
        } else {
            k.put(i, current);
        }
    }
}

// A span of a phase oscillator kernel whose pitch or reset moves, every input read at every
// sample, chunk by chunk: the increments of a chunk first (takeIncrements), then its samples
// (the kernel's renderChunk), whose serial chain is the phase.
template <int Waveform, class Kernel, class Rate>
void renderMoving(Kernel& kernel, const float* pitch, const float* reset, const float* mod, const float* width, float* out, int32_t frames, const Rate& rate)
{
    Kernel s = kernel; // a local, so that writes to out cannot make the state reload
    typename Kernel::Increments k;
    walkChunks(
        frames,
        [&](const Chunk& c, const float* p, const float* r, const float* m, const float* w, float* o) __attribute__((always_inline)) {
            s.takeIncrements(k, p, c.frames, rate);
            s.template renderChunk<Waveform>(k, r, m, w, o, c.frames);
        },
        pitch, reset, mod, width, out);
    kernel = s;
}

// One span of a phase oscillator kernel: chunk by chunk when the pitch or the reset moves
// (renderMoving), otherwise the held loop, told whether the phase modulation is all zeros.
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
