// One walk over a span in chunks. The generators that take a moving input a chunk at a time
// hold a chunk's values in local arrays of chunkSize: what follows the inputs alone (the
// increments, the hard-sync ratios, the DPW sync's steps) is formed four samples at a time
// before the chunk's samples, which then run the phase, the one serial chain, with their waves
// beside it, four samples' waves at once while the chain goes on to the next four (the polyBLEP
// saw and sine, the hard-sync voices), in a pass after it (the polyBLEP pulse and triangle, the
// DPW waves, the phase-modulated sines, the cross-modulation triangle), or sample by sample (the
// DPW sync, whose ramps chain too). The walk hands each chunk its buffers already moved to the
// chunk's first frame, so that no loop offsets an input by hand.
#pragma once

#include <cstdint>

namespace osc {

// Frames of a chunk at the most: the length of every per-chunk array.
constexpr int32_t chunkSize = 64;

// Where a chunk stands in its span: its frame count (1 .. chunkSize), and whether it is the
// span's first chunk or its last (a span of at most chunkSize frames is one chunk, both).
struct Chunk {
    int32_t frames;
    bool first;
    bool last;
};

// Calls render(chunk, buffers...) for each chunk of a span of frames, in order, with every
// buffer moved to the chunk's first frame. A span of no frames has no chunk.
template <class Render, class... Buffer>
[[gnu::always_inline]] inline void walkChunks(int32_t frames, Render&& render, Buffer*... buffers)
{
    for (int32_t start = 0; start < frames; start += chunkSize) {
        const int32_t n = frames - start < chunkSize ? frames - start : chunkSize;
        render(Chunk{n, start == 0, n == frames - start}, (buffers + start)...);
    }
}

} // namespace osc
