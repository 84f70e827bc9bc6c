// Non-finite samples at every place of a chunk. The generators that take a moving input a chunk
// at a time ask once whether the chunk's samples are all finite and, when they are, take a path
// that tests nothing per sample; a bad sample the guard misses (the last of a tail that is not a
// multiple of four, one in the last group of four) reaches the output as a NaN. So each bad
// value sits alone at the first and the last sample of a chunk and at the last sample of tails
// of 1, 2 and 3 frames past a multiple of four, in spans from a few frames to many chunks; and
// the guards themselves are checked against their one-line scalar meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratorRun.h"
#include "modules/oscillators/dsp/Spans.h"

using namespace kvtest;

namespace {

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

} // namespace

TEST(SpanGuards, HoldsFiniteAndHoldsAZeroGiveTheirScalarMeaningWhereverTheValueSits)
{
    // Every value of the background is finite and none is a zero (subnormals included, which
    // are neither bad nor zero); one value is put at each place in turn. The samples just
    // before and after the n read hold a value that would change the answer if they were read,
    // and the starts move through the four places of a group, so that loads are unaligned.
    const float largest = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float background[] = {1.5f, -largest, tiny, -tiny, largest, -2.0f, std::numeric_limits<float>::min(), 0.25f, -1e-30f};
    const float negativeNan = -qnan;
    const float placed[] = {qnan, negativeNan, inf, -inf, 0.0f, -0.0f};
    const float guards[] = {qnan, 0.0f};
    std::vector<int32_t> lengths;
    for (int32_t n = 0; n <= 9; ++n)
        lengths.push_back(n);
    for (int32_t n : {63, 64, 65})
        lengths.push_back(n);
    constexpr int32_t guard = 8;
    for (float outside : guards) {
        for (int32_t start = guard; start < guard + 4; ++start) {
            for (int32_t n : lengths) {
                for (float value : placed) {
                    for (int32_t place = -1; place < n; ++place) { // -1: the background alone
                        std::vector<float> buffer(static_cast<size_t>(start + n + guard), outside);
                        for (int32_t i = 0; i < n; ++i)
                            buffer[static_cast<size_t>(start + i)] = background[i % 9];
                        if (place >= 0)
                            buffer[static_cast<size_t>(start + place)] = value;
                        const float* x = buffer.data() + start;
                        const bool finite = std::all_of(x, x + n, [](float v) { return std::isfinite(v); });
                        const bool aZero = std::any_of(x, x + n, [](float v) { return v == 0.0f; });
                        ASSERT_EQ(finite, osc::holdsFinite(x, n)) << "n " << n << " start " << start << " value " << value << " at " << place << " outside " << outside;
                        ASSERT_EQ(aZero, osc::holdsAZero(x, n)) << "n " << n << " start " << start << " value " << value << " at " << place << " outside " << outside;
                    }
                }
            }
        }
    }
}

namespace {

constexpr int32_t pinEnable = 0, pinWave = 1;

// What an audio input carries. Moving, each leaves the value it holds by a little every sample
// (the ramps start again now and then, so that they stay in range over thousands of frames);
// held, the phase modulation is all zeros, the path of an unmodulated phase.
enum class Role { pitch, sync, detune, mod, width };

float inputAt(Role role, bool moving, int32_t k)
{
    const float f = static_cast<float>(k);
    switch (role) {
    case Role::pitch: return moving ? 0.45f + 0.0001f * static_cast<float>(k % 1500) : 0.5f;
    case Role::sync: return moving ? 0.04f + 0.00003f * static_cast<float>(k % 2000) : 0.07f;
    case Role::detune: return moving ? 0.3f + 0.0004f * static_cast<float>(k % 1000) : 0.6f;
    case Role::mod: return moving ? 0.05f + 0.0005f * f : 0.0f;
    case Role::width: return moving ? 0.2f + 0.0002f * static_cast<float>(k % 2500) : 0.3f;
    }
    return 0.0f;
}

const char* nameOf(Role role)
{
    switch (role) {
    case Role::pitch: return "pitch";
    case Role::sync: return "sync";
    case Role::detune: return "detune";
    case Role::mod: return "phase mod";
    case Role::width: return "width";
    }
    return "";
}

enum class Promise {
    holdsLastFinite,   // a bad sample acts as the last finite sample of its input before it
    spoilsItsOwnSample // a bad sample reaches its own output sample and no other
};

struct Input {
    Role role;
    int32_t pin;
    Promise promise = Promise::holdsLastFinite;
    bool pulseOnly = false; // read by the pulse alone
    int32_t heldWith = -1;  // an input held while this one takes the bad sample
};

struct Generator {
    const char16_t* id;
    std::vector<Input> inputs; // the reset input stays at 0
    std::vector<std::pair<int32_t, int32_t>> setup;
};

// The plain polyBLEP oscillator holds the increment at a bad pitch, but forms each wave phase
// and pulse from the sample as it comes: a bad phase modulation or width spoils that sample
// alone. Unison forms each voice's octave value from pitch and detune together, so a bad
// sample of either holds that whole value: the other is held while one takes it.
const Generator generators[] = {
    {u"Velna-Oscillator", {{Role::pitch, 2}, {Role::width, 3, Promise::spoilsItsOwnSample, true}, {Role::mod, 5, Promise::spoilsItsOwnSample}}, {}},
    {u"Velna-Oscillator DPW", {{Role::pitch, 2}, {Role::mod, 4}, {Role::width, 5, Promise::holdsLastFinite, true}}, {}},
    {u"Velna-Oscillator DPW Sync", {{Role::pitch, 2}, {Role::sync, 3}, {Role::mod, 5}, {Role::width, 6, Promise::holdsLastFinite, true}}, {}},
    {u"Velna-Oscillator polyBLEP", {{Role::pitch, 2}, {Role::sync, 3}, {Role::width, 4}, {Role::mod, 6}}, {}},
    {u"Velna-Oscillator Unison polyBLEP",
     {{Role::pitch, 3, Promise::holdsLastFinite, false, 4},
      {Role::detune, 4, Promise::holdsLastFinite, false, 3},
      {Role::sync, 5},
      {Role::width, 6},
      {Role::mod, 8}},
     {{2, 3}}},
};

// A short block before the span under test and one after it: the bad value's predecessor may
// come from the block before, and the state the span leaves shows in the block after.
constexpr int32_t before = 3, after = 11;

// An enabled generator at 44.1 kHz whose blocks are before, span, after; every input moving or
// every input held, except heldPin, held either way.
GeneratorRun makeRun(const Generator& g, int32_t wave, bool moving, int32_t heldPin, int32_t span)
{
    const int32_t frames = before + span + after;
    GeneratorRun run(g.id, tablePins(g.id), frames);
    run.sampleRate = 44100.0f;
    run.blocks = {before, span, after};
    for (const Input& in : g.inputs) {
        std::vector<float>& x = run.inputs.at(in.pin);
        for (int32_t k = 0; k < frames; ++k)
            x[static_cast<size_t>(k)] = inputAt(in.role, moving && in.pin != heldPin, k);
    }
    for (const auto& v : g.setup)
        run.set(v.first, v.second);
    run.set(pinWave, wave).set(pinEnable, 1);
    return run;
}

// The places of a span (64-frame chunks) at which a bad sample is put: the first and the last
// sample of the first chunk, of the second and of the last two, and the last sample of the
// span (of a tail of 1, 2 or 3 frames past a multiple of four where the span has one).
std::vector<int32_t> placesIn(int32_t span)
{
    const int32_t lastChunk = (span - 1) / osc::chunkSize * osc::chunkSize;
    std::vector<int32_t> places = {0, std::min(span, osc::chunkSize) - 1, lastChunk, span - 1};
    if (span > osc::chunkSize)
        places.push_back(osc::chunkSize);
    if (lastChunk > 0)
        places.push_back(lastChunk - 1);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The first sample that breaks the promise: out differs from expected in bits, or is not
// finite. Sample spoiled (when not -1) is left out. Empty when there is none.
std::string brokenPromise(const std::vector<float>& expected, const std::vector<float>& out, size_t spoiled)
{
    if (expected.size() != out.size())
        return "a different length";
    for (size_t k = 0; k < out.size(); ++k) {
        if (k == spoiled)
            continue;
        if (!sameBits(expected[k], out[k]) || !std::isfinite(out[k])) {
            std::ostringstream text;
            text << "sample " << k << ": " << out[k] << ", expected " << expected[k];
            return text.str();
        }
    }
    return "";
}

} // namespace

TEST(ChunkedGenerators, ANonFiniteSampleAtAnyPlaceOfAChunkActsAsTheLastFiniteOne)
{
    // Each run puts one NaN, +infinity or -infinity on one input at one place of the span and
    // is compared with the same run in which that sample is the one before it: the last finite
    // value of the input. The other inputs move (the chunked paths) or hold (the held paths,
    // which the bad sample can leave for the moving ones).
    const float bad[] = {qnan, inf, -inf};
    const int32_t spans[] = {5, 63, 64, 65, 67, 130, 257, 1000};
    int failures = 0;
    for (const Generator& g : generators) {
        for (const Input& in : g.inputs) {
            for (bool moving : {true, false}) {
                for (int32_t wave : {0, 1, 2, 3}) {
                    if (in.pulseOnly && wave != 1)
                        continue;
                    for (int32_t span : spans) {
                        const GeneratorRun base = makeRun(g, wave, moving, in.heldWith, span);
                        for (int32_t place : placesIn(span)) {
                            const size_t at = static_cast<size_t>(before + place);
                            GeneratorRun held = base;
                            std::vector<float>& x = held.inputs.at(in.pin);
                            x[at] = x[at - 1];
                            const std::vector<float> expected = held.render();
                            for (float value : bad) {
                                GeneratorRun run = base;
                                run.inputs.at(in.pin)[at] = value;
                                const std::string broken =
                                    brokenPromise(expected, run.render(), in.promise == Promise::spoilsItsOwnSample ? at : static_cast<size_t>(-1));
                                if (broken.empty())
                                    continue;
                                ADD_FAILURE() << std::string(g.id, g.id + std::char_traits<char16_t>::length(g.id)) << ", " << nameOf(in.role) << " "
                                              << value << " at " << place << " of a span of " << span << ", wave " << wave
                                              << (moving ? ", inputs moving" : ", inputs held") << ": " << broken;
                                if (++failures == 12)
                                    return;
                            }
                        }
                    }
                }
            }
        }
    }
}
