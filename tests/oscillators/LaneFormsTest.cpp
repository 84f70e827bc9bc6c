// Every four-lane form of the oscillators against its scalar twin, bit for bit, in each float
// mode a host may run its audio thread in: flush-to-zero, denormals-are-zero, both, and the
// three directed roundings beside the default. One table of forms, each run in every mode. A
// form's values sit at its corners, its wraps and the edges of its guards, a few floats either
// side, with zeros of both signs and subnormals (which the flushing modes change), and NaNs and
// infinities where the form takes them; each lane holds a different value.
//
// Every value reaches both forms at run time only (through a volatile): a value the compiler
// knew would have its scalar form folded at compile time, rounded to nearest whatever the mode.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "LaneChecks.h"
#include "modules/oscillators/dsp/CrossModTriangle.h"
#include "modules/oscillators/dsp/Dpw.h"
#include "modules/oscillators/dsp/HardSync.h"
#include "modules/oscillators/dsp/Noise.h"

using namespace osc;
using namespace lanecheck;

namespace {

constexpr float smallestNormal = std::numeric_limits<float>::min();
constexpr float smallestSubnormal = std::numeric_limits<float>::denorm_min();
const float largestSubnormal = fromBits(0x007FFFFFu);
// NaNs told apart by sign and payload, one of them signalling.
const float nanA = fromBits(0x7FC01234u);
const float nanB = fromBits(0xFFC00BBBu);
const float signallingNan = fromBits(0x7F800001u);

// x as the compiler cannot know it.
float opaque(float x)
{
    volatile float v = x;
    return v;
}

std::vector<float> opaque(std::vector<float> xs)
{
    for (float& x : xs)
        x = opaque(x);
    return xs;
}

// Zeros of both signs, the smallest and the largest subnormals and the smallest normals.
const std::vector<float> nearZero = {0.0f, -0.0f, smallestSubnormal, -smallestSubnormal, largestSubnormal, -largestSubnormal, smallestNormal, -smallestNormal};

// The values near zero, each edge and the steps floats on either side of it, then the extras.
std::vector<float> valuesAt(std::initializer_list<float> edges, int32_t steps, std::initializer_list<float> extras)
{
    std::vector<float> xs = nearZero;
    for (float edge : edges)
        for (float x : floatsBeside(edge, steps))
            xs.push_back(x);
    xs.insert(xs.end(), extras);
    return opaque(xs);
}

// Calls group(at) for every i below n, lane l of the group taking entry at[l] = (i + l * stride)
// % n: each entry is seen in every lane, beside other entries.
template <class Group>
void eachGroup(size_t n, Group group)
{
    const size_t stride = n / 4 + 1;
    for (size_t i = 0; i < n; ++i)
        group(std::array<size_t, 4>{i, (i + stride) % n, (i + 2 * stride) % n, (i + 3 * stride) % n});
}

// want against got, the description formed only where they differ.
template <class What>
void expectBits(LaneCount& count, float want, float got, What what)
{
    if (toBits(want) != toBits(got))
        count.expect(want, got, what());
}

// A form of one value a lane against its scalar form, over xs.
void compareEach(LaneCount& count, const char* name, const std::vector<float>& xs, __m128 (*lanes)(__m128), float (*scalar)(float))
{
    eachGroup(xs.size(), [&](const std::array<size_t, 4>& at) {
        const Four x = {xs[at[0]], xs[at[1]], xs[at[2]], xs[at[3]]};
        const Four got = store(lanes(load(x)));
        for (size_t l = 0; l < 4; ++l)
            expectBits(count, scalar(x[l]), got[l], [&] { return std::string(name) + "(" + describe(x[l]) + ")"; });
    });
}

// Sample rates whose derived values the increments take, the last one with a subnormal
// reciprocal.
std::vector<EnabledRate> rates()
{
    std::vector<EnabledRate> all;
    for (float rate : opaque({44100.0f, 96000.0f, 3e38f}))
        all.push_back({rate, 1.0f / rate, octaveLimit(rate)});
    return all;
}

// The wraps: whole numbers and the floats beside them up to where a float holds no fraction and
// an int32 no whole part, the negatives whose x + 1 rounds up to 1, and values that are not
// finite.
std::vector<float> wrapValues()
{
    return valuesAt({0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.99999994f, -2.9802322e-08f, 8388608.0f, -8388608.0f, 2147483648.0f, -2147483648.0f}, 3,
                    {inf, -inf, nanA, nanB, signallingNan, 1.5f, -1.5f, 2.75f, -2.75f, 1e-30f, -1e-30f, 3e38f, -3e38f, 0.3f, -0.3f});
}

void floorFracForm(LaneCount& count)
{
    compareEach(count, "floorFrac", wrapValues(), lanes::floorFrac, floorFrac<false>);
}

void floorFracWideForm(LaneCount& count)
{
    compareEach(count, "floorFracWide", wrapValues(), lanes::floorFracWide, floorFrac<false>);
}

void floorFracWithinOneForm(LaneCount& count)
{
    std::vector<float> within;
    for (float x : wrapValues())
        if (x >= -1.0f && x < 1.0f)
            within.push_back(x);
    compareEach(count, "floorFracWithinOne", within, lanes::floorFracWithinOne, floorFrac<false>);
}

void floorWholeForm(LaneCount& count)
{
    compareEach(count, "floorWhole", wrapValues(), lanes::floorWhole, floorWhole<false>);
}

// The guard of the short wrap: every lane within -1 .. 1.
void allWithinOneForm(LaneCount& count)
{
    const std::vector<float> xs = valuesAt({1.0f, -1.0f}, 2, {inf, -inf, nanA, 0.5f, -3.0f});
    eachGroup(xs.size(), [&](const std::array<size_t, 4>& at) {
        const Four x = {xs[at[0]], xs[at[1]], xs[at[2]], xs[at[3]]};
        bool all = true;
        for (float v : x)
            all = all && std::fabs(v) <= 1.0f;
        expectBits(count, all ? 1.0f : 0.0f, lanes::allWithinOne(load(x)) ? 1.0f : 0.0f,
                   [&] { return "allWithinOne(" + describe(x[0]) + ", " + describe(x[1]) + ", " + describe(x[2]) + ", " + describe(x[3]) + ")"; });
    });
}

// The held phase chain's wave phases against each sample's, the phase of a zero modulation:
// chains that meet 1 exactly, and increments down to the smallest one held.
void heldWavePhasesForm(LaneCount& count)
{
    const std::vector<float> starts = opaque({0.0f, 0.3f, 0.5f, 0.75f, 0.99999994f, 1.0f, 1e-30f, smallestSubnormal});
    const std::vector<float> increments = opaque({0.25f, 0.125f, 0.5f, 0.1f, 1.0f / 3.0f, 5.9604645e-08f, smallestNormal, 0.75f, 0.99999994f});
    const std::vector<float> zeros = opaque({0.0f, -0.0f});
    for (float start : starts)
        for (float increment : increments) {
            float chain = start, p = start;
            for (int32_t group = 0; group < 3; ++group) {
                const Four got = store(nextHeldWavePhases(chain, increment));
                for (size_t l = 0; l < 4; ++l) {
                    p = advancePhase(p, increment);
                    expectBits(count, modulatedPhase<true>(p, zeros[l % 2]), got[l],
                               [&] { return "held wave phase " + describe(p) + " (from " + describe(start) + " by " + describe(increment) + ")"; });
                }
            }
            expectBits(count, p, chain, [&] { return "held phase from " + describe(start) + " by " + describe(increment); });
        }
}

// The polyBLEP waves: wave phases beside every turn of a form (the wrap, the windows one
// increment from it, the triangle's corners, the pulse's second step), increments from the
// smallest held one to above 0.5, widths across -1 .. 1; each lane its own phase, width and
// increment.
struct BlepValues {
    std::vector<float> phases, widths, increments;
};

BlepValues blepValues()
{
    BlepValues v;
    v.increments = opaque({smallestNormal, 1e-6f, 0.0013f, 0.01834f, 0.0624999f, 0.1f, 0.5f, 0.61f, 0.97f});
    v.widths = opaque({-1.0f, -0.99999994f, -0.37f, -0.0f, 0.0f, smallestSubnormal, -smallestSubnormal, 0.25f, 0.999f, 0.99999994f, 1.0f});
    std::vector<float> turns = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float increment : v.increments) {
        BlepIncrement k;
        k.set(increment);
        for (float t : {k.increment, k.oneMinusIncrement, 0.5f * k.increment, 0.25f + 0.5f * k.increment, 0.75f - 0.5f * k.increment})
            turns.push_back(t);
        for (float w : v.widths) {
            const float secondStep = (1.0f - w) * 0.5f;
            for (float t : {secondStep, secondStep + k.increment, secondStep - k.increment})
                turns.push_back(t);
        }
    }
    for (int32_t i = 0; i < 32; ++i)
        turns.push_back(static_cast<float>(i) / 32.0f + 1.0f / 64.0f);
    for (float x : nearZero)
        turns.push_back(x);
    for (float t : turns)
        for (float x : floatsBeside(t, 2))
            if (x >= 0.0f && x < 1.0f)
                v.phases.push_back(x);
    v.phases = opaque(v.phases);
    return v;
}

BlepIncrementLanes lanesOf(const BlepIncrement (&k)[4])
{
    return {_mm_setr_ps(k[0].increment, k[1].increment, k[2].increment, k[3].increment),
            _mm_setr_ps(k[0].oneMinusIncrement, k[1].oneMinusIncrement, k[2].oneMinusIncrement, k[3].oneMinusIncrement),
            _mm_setr_ps(k[0].inverseIncrement, k[1].inverseIncrement, k[2].inverseIncrement, k[3].inverseIncrement)};
}

// lanes(e, w, k) against wave<Waveform, true> of each lane.
template <int Waveform>
void compareBlepWaves(LaneCount& count, const char* name, __m128 (*lanes)(__m128, __m128, const BlepIncrementLanes&))
{
    const BlepValues v = blepValues();
    eachGroup(v.phases.size(), [&](const std::array<size_t, 4>& at) {
        Four e, w;
        BlepIncrement k[4];
        for (size_t l = 0; l < 4; ++l) {
            e[l] = v.phases[at[l]];
            w[l] = v.widths[(at[l] + l) % v.widths.size()];
            k[l].set(v.increments[(at[l] / 3 + l) % v.increments.size()]);
        }
        const Four got = store(lanes(load(e), load(w), lanesOf(k)));
        for (size_t l = 0; l < 4; ++l)
            expectBits(count, BlepOscillator::wave<Waveform, true>(e[l], w[l], k[l]), got[l], [&] {
                return std::string(name) + " at " + describe(e[l]) + ", width " + describe(w[l]) + ", increment " + describe(k[l].increment);
            });
    });
}

template <int Waveform>
void blepWaveForm(LaneCount& count)
{
    compareBlepWaves<Waveform>(count, "polyBLEP wave", BlepOscillator::wave<Waveform>);
}

void blepPulseShortWrapForm(LaneCount& count)
{
    compareBlepWaves<1>(count, "polyBLEP pulse, short wrap", blepPulse<true>);
}

// The pulse that passes over groups no step reaches: one lane at each phase and width, the
// others (each its own) far from either ramp's step, so that the one lane decides whether the
// group is passed over; increments below the one that takes the test.
void blepPulsePassingOverForm(LaneCount& count)
{
    const BlepValues v = blepValues();
    const Four quietPhases = {opaque(0.3f), opaque(0.33f), opaque(0.36f), opaque(0.39f)};
    const Four quietWidths = {opaque(0.0f), opaque(0.04f), opaque(-0.04f), opaque(0.02f)};
    for (float increment : v.increments) {
        if (!(increment < rareStepIncrement))
            continue;
        BlepIncrement k;
        k.set(increment);
        for (size_t i = 0; i < v.phases.size(); ++i) {
            const size_t lane = i % 4;
            Four e = quietPhases, w = quietWidths;
            e[lane] = v.phases[i];
            w[lane] = v.widths[i % v.widths.size()];
            const Four got = store(unitWidthPulse(load(e), load(w), everyLane(k), true));
            for (size_t l = 0; l < 4; ++l)
                expectBits(count, BlepOscillator::wave<1, true>(e[l], w[l], k), got[l], [&] {
                    return "polyBLEP pulse passing over at " + describe(e[l]) + ", width " + describe(w[l]) + ", increment " + describe(increment);
                });
        }
    }
}

// Octave values about the limit of each rate and the clamps of fastPow2.
std::vector<float> octaveValues(const EnabledRate& rate)
{
    return valuesAt({rate.maxOctave, -126.0f, 127.0f, 1.0f}, 2, {inf, -inf, nanA, 5.0f, -40.0f, 300.0f, -1300.0f});
}

void fastPow2Form(LaneCount& count)
{
    compareEach(count, "fastPow2", valuesAt({-126.0f, 127.0f, 1.0f, -1.0f, 0.5f, 126.5f, -125.5f}, 3, {inf, -inf, nanA, nanB, 8.12f, -3.3f, 1e30f, -1e30f}),
                lanes::fastPow2, fastPow2);
}

// Increments formed four at a time against each sample's, field by field.
template <class Increments, class Fields>
void compareIncrements(LaneCount& count, const char* name, Fields fields)
{
    for (const EnabledRate& rate : rates()) {
        const std::vector<float> xs = octaveValues(rate);
        eachGroup(xs.size(), [&](const std::array<size_t, 4>& at) {
            const Four x = {xs[at[0]], xs[at[1]], xs[at[2]], xs[at[3]]};
            Increments lanes, scalar;
            lanes.form(0, load(x), rate);
            for (size_t l = 0; l < 4; ++l) {
                scalar.form(static_cast<int32_t>(l), x[l], rate);
                fields(lanes.at(static_cast<int32_t>(l)), scalar.at(static_cast<int32_t>(l)), [&](float got, float want, const char* field) {
                    expectBits(count, want, got, [&] { return std::string(name) + " " + field + " of " + describe(x[l]) + " at rate " + describe(rate.sampleRate); });
                });
            }
        });
    }
}

void blepIncrementsForm(LaneCount& count)
{
    compareIncrements<BlepIncrements>(count, "polyBLEP increment", [](const BlepIncrement& got, const BlepIncrement& want, auto expect) {
        expect(got.increment, want.increment, "increment");
        expect(got.oneMinusIncrement, want.oneMinusIncrement, "1 - increment");
        expect(got.inverseIncrement, want.inverseIncrement, "1 / increment");
    });
}

void dpwIncrementsForm(LaneCount& count)
{
    compareIncrements<DpwIncrements>(count, "DPW increment", [](const DpwIncrement& got, const DpwIncrement& want, auto expect) {
        expect(got.increment, want.increment, "increment");
        expect(got.dpwScale, want.dpwScale, "gain");
    });
}

// The DPW sync's steps against what the module's updateRatio forms from one pair of octave
// values (x and y, the last finite ones).
DpwSyncStep scalarSyncStep(float x, float y, const EnabledRate& rate)
{
    if (x > rate.maxOctave)
        x = rate.maxOctave;
    DpwIncrement step;
    step.set(fastPow2(x) * baseFrequency, rate);
    if (x + y > rate.maxOctave)
        y = rate.maxOctave - x;
    DpwSyncStep k;
    k.increment = step.increment;
    k.dpwScale = step.dpwScale;
    k.syncRatio = fastPow2(y);
    k.slaveScale = step.dpwScale / k.syncRatio;
    k.active = y > 0.0f ? 1.0f : 0.0f;
    return k;
}

void dpwSyncStepsForm(LaneCount& count)
{
    for (const EnabledRate& rate : rates()) {
        const std::vector<float> xs = valuesAt({rate.maxOctave, -126.0f}, 2, {5.0f, -40.0f, 300.0f});
        const std::vector<float> ys = valuesAt({rate.maxOctave - 5.0f, rate.maxOctave}, 2, {1.3219281f, -3.0f, 12.0f});
        eachGroup(xs.size() * ys.size(), [&](const std::array<size_t, 4>& at) {
            Four x, y;
            for (size_t l = 0; l < 4; ++l) {
                x[l] = xs[at[l] % xs.size()];
                y[l] = ys[at[l] / xs.size()];
            }
            DpwSyncSteps steps;
            steps.form(0, load(x), load(y), rate);
            for (size_t l = 0; l < 4; ++l) {
                const DpwSyncStep got = steps.at(static_cast<int32_t>(l)), want = scalarSyncStep(x[l], y[l], rate);
                auto what = [&] { return "DPW sync step of " + describe(x[l]) + ", " + describe(y[l]) + " at rate " + describe(rate.sampleRate); };
                for (auto field : {&DpwSyncStep::increment, &DpwSyncStep::dpwScale, &DpwSyncStep::syncRatio, &DpwSyncStep::slaveScale, &DpwSyncStep::active})
                    expectBits(count, want.*field, got.*field, what);
            }
        });
    }
}

void dpwSquareForm(LaneCount& count)
{
    compareEach(count, "dpwSquare", valuesAt({0.0f, 0.5f, 1.0f, -1.0f}, 3, {inf, -inf, nanA, 0.25f, 1e20f}), dpwSquare, dpwSquare);
}

// The DPW saw or pulse of a held span four samples at a time against the same ramps one sample
// at a time (a span of one sample takes the scalar loop), every mod sample a zero: the values,
// and the phase and the squares they leave.
template <int Waveform>
void dpwHeldRampsForm(LaneCount& count)
{
    const std::vector<float> starts = opaque({0.0f, 0.3f, 0.75f, 0.99999994f, 1.0f, smallestSubnormal});
    const std::vector<float> increments = opaque({0.25f, 0.1f, 1.0f / 3.0f, 5.9604645e-08f, smallestNormal, 0.5f, 0.99999994f});
    const std::vector<float> widths = opaque({0.0f, -0.0f, 0.5f, -1.0f, 1.0f, 0.999f, smallestSubnormal});
    std::vector<float> mods(13);
    for (size_t i = 0; i < mods.size(); ++i)
        mods[i] = opaque(i % 3 ? 0.0f : -0.0f);
    const int32_t frames = static_cast<int32_t>(mods.size());
    for (float start : starts)
        for (float increment : increments)
            for (float width : widths) {
                DpwOscillator four;
                four.phase = start;
                four.step.increment = increment;
                four.step.dpwScale = 0.125f / increment;
                four.lastWidth = width;
                four.ramp.previousSquare = opaque(0.3f);
                four.ramp.previousSquare2 = opaque(0.6f);
                four.ramp.primed = true;
                DpwOscillator one = four;
                std::vector<float> got(mods.size()), want(mods.size());
                four.renderRamps<Waveform>(mods.data(), got.data(), frames);
                for (int32_t i = 0; i < frames; ++i)
                    one.renderRamps<Waveform>(mods.data() + i, want.data() + i, 1);
                auto what = [&] { return "DPW held ramps from " + describe(start) + " by " + describe(increment) + ", width " + describe(width); };
                for (size_t i = 0; i < mods.size(); ++i)
                    expectBits(count, want[i], got[i], what);
                expectBits(count, one.phase, four.phase, what);
                expectBits(count, one.ramp.previousSquare, four.ramp.previousSquare, what);
                expectBits(count, one.ramp.previousSquare2, four.ramp.previousSquare2, what);
            }
}

// The hard-sync slave phases: x - floor(x) of doubles, rounded to floats. Subnormal doubles are
// left out: no slave phase is one (a product of two floats, less a float, is a multiple of
// 2^-298), and reading one as zero or not is the library floor's choice, not the mode's (glibc
// reads it as zero, mingw-w64 floors a negative one to -1).
void fractionsOfForm(LaneCount& count)
{
    std::vector<double> xs;
    for (double edge : {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.0, -3.25, 1e-40, -1e-40, -1e-9, 2147483647.0, 2147483647.75, -2147483647.75,
                        static_cast<double>(smallestNormal), -static_cast<double>(smallestNormal), static_cast<double>(smallestSubnormal)}) {
        volatile double opaqueEdge = edge;
        const double x = opaqueEdge;
        for (double y : {x, std::nextafter(x, 1e300), std::nextafter(x, -1e300)}) {
            uint64_t bits;
            std::memcpy(&bits, &y, sizeof bits);
            if ((bits & 0x7FF0000000000000u) != 0 || (bits & 0x000FFFFFFFFFFFFFu) == 0)
                xs.push_back(y);
        }
    }
    eachGroup(xs.size(), [&](const std::array<size_t, 4>& at) {
        const double low[2] = {xs[at[0]], xs[at[1]]}, high[2] = {xs[at[2]], xs[at[3]]};
        const Four got = store(fractionsOf(_mm_loadu_pd(low), _mm_loadu_pd(high)));
        for (size_t l = 0; l < 4; ++l) {
            const double x = xs[at[l]];
            expectBits(count, static_cast<float>(x - std::floor(x)), got[l], [&] {
                char text[40];
                std::snprintf(text, sizeof text, "%a", x);
                return std::string("fractionsOf(") + text + ")";
            });
        }
    });
}

// Hard-sync voices over ratios, pitches and widths, each as update leaves it.
std::vector<SyncBlepVoice> syncVoices(int32_t waveform)
{
    std::vector<SyncBlepVoice> voices;
    const EnabledRate rate = rates()[0];
    for (float pitch : opaque({-0.8f, 0.5f, 0.9f}))
        for (float sync : opaque({0.05f, 0.13219281f, 0.5f, 1.2f}))
            for (float width : opaque({0.3f, -0.4f, 1.7f})) {
                voices.emplace_back();
                voices.back().update(waveform, 10.0f * pitch, 10.0f * sync, width, rate);
            }
    return voices;
}

// The wave phases of a voice: a grid, and beside the master's wrap and reach and the slave's
// steps, corners and rising edges in the first cycles.
std::vector<float> syncPhases(const SyncBlepVoice& v)
{
    std::vector<float> turns = {0.0f, v.masterReach, 1.0f - v.masterReach, 1.0f, smallestSubnormal, largestSubnormal};
    for (int32_t i = 0; i < 48; ++i)
        turns.push_back(static_cast<float>(i) / 48.0f + 0.01f);
    for (float k = 1.0f; k <= 6.0f && k <= v.syncRatio + 1.0f; k += 1.0f)
        for (float at : {k, k - 0.75f, k - 0.25f, k - 1.0f + v.pulseWidth})
            for (float d : {0.0f, v.slaveReach, -v.slaveReach})
                turns.push_back((at + d) / v.syncRatio);
    std::vector<float> phases;
    for (float t : turns)
        for (float x : floatsBeside(t, 1))
            if (x >= 0.0f && x < 1.0f)
                phases.push_back(x);
    return opaque(phases);
}

// The values of four samples in lanes against each sample's value.
template <int Waveform>
void syncValuesForm(LaneCount& count)
{
    for (const SyncBlepVoice& voice : syncVoices(Waveform)) {
        if (!voice.formsInLanes<Waveform>())
            continue;
        const std::vector<float> phases = syncPhases(voice);
        for (bool dc : {false, true})
            eachGroup(phases.size(), [&](const std::array<size_t, 4>& at) {
                const Four e = {phases[at[0]], phases[at[1]], phases[at[2]], phases[at[3]]};
                const Four got = store(voice.values<Waveform>(load(e), dc));
                for (size_t l = 0; l < 4; ++l)
                    expectBits(count, voice.value<Waveform>(e[l], dc), got[l], [&] {
                        return "hard-sync value at " + describe(e[l]) + ", ratio " + describe(voice.syncRatio) + ", width " + describe(voice.pulseWidth) +
                               (dc ? ", less the mean" : "");
                    });
            });
    }
}

// What a hard-sync voice derives from its octave values x and y and width p, formed one sample
// at a time (the recomputation's order, which the chunk's lanes stand in for).
SyncShape scalarShape(int32_t waveform, float x, float y, float p, const EnabledRate& rate)
{
    SyncShape s;
    if (x > rate.maxOctave)
        x = rate.maxOctave;
    s.blep.set(fastPow2(x) * baseFrequency * rate.inverseSampleRate);
    if (x + y > rate.maxOctave)
        y = rate.maxOctave - x;
    const float r = s.syncRatio = fastPow2(y);
    s.toMaster = 1.0 / static_cast<double>(r);
    const float n = floorWhole(r);
    s.syncFraction = r - n;
    s.dcOffset = (s.syncFraction - s.syncFraction * s.syncFraction) * (1.0f / r);
    s.pulseWidth = p;
    s.pulseWrapCount = floorWhole(r + 1.0f - p);
    s.wrapCount = waveform == 2 ? floorWhole(2.0f * r + 0.5f) : n;
    s.masterReach = 2.0f * s.blep.increment + 1e-6f;
    s.slaveReach = s.masterReach * r + 1e-6f;
    return s;
}

void syncShapeForm(LaneCount& count)
{
    for (const EnabledRate& rate : rates()) {
        const std::vector<float> xs = valuesAt({rate.maxOctave}, 2, {5.0f, -3.0f, -300.0f});
        const std::vector<float> ys = valuesAt({rate.maxOctave - 5.0f, 1.0f}, 1, {1.3219281f, 0.5f, -5.0f, 12.0f});
        const std::vector<float> ps = valuesAt({1.0f, -1.0f}, 1, {0.3f, 1.7f, -3.2f});
        const size_t n = xs.size() * ys.size();
        for (int32_t waveform = 0; waveform < 3; ++waveform)
            eachGroup(n, [&](const std::array<size_t, 4>& at) {
                SyncShapeChunk chunk;
                for (size_t l = 0; l < 4; ++l) {
                    chunk.octave[l] = xs[at[l] % xs.size()];
                    chunk.syncOctave[l] = ys[at[l] / xs.size()];
                    chunk.pulseWidth()[l] = ps[(at[l] + l) % ps.size()];
                }
                chunk.form(0, waveform, rate);
                for (size_t l = 0; l < 4; ++l) {
                    SyncShape got;
                    chunk.load(static_cast<int32_t>(l), got);
                    const SyncShape want = scalarShape(waveform, chunk.octave[l], chunk.syncOctave[l], chunk.pulseWidth()[l], rate);
                    auto what = [&] {
                        return "hard-sync shape of " + describe(chunk.octave[l]) + ", " + describe(chunk.syncOctave[l]) + ", width " +
                               describe(chunk.pulseWidth()[l]) + ", waveform " + std::to_string(waveform);
                    };
                    for (float SyncShape::*field : std::initializer_list<float SyncShape::*>{&SyncShape::syncRatio, &SyncShape::wrapCount, &SyncShape::pulseWrapCount, &SyncShape::syncFraction,
                                       &SyncShape::pulseWidth, &SyncShape::dcOffset, &SyncShape::masterReach, &SyncShape::slaveReach})
                        expectBits(count, want.*field, got.*field, what);
                    for (auto field : {&BlepIncrement::increment, &BlepIncrement::oneMinusIncrement, &BlepIncrement::inverseIncrement})
                        expectBits(count, want.blep.*field, got.blep.*field, what);
                    if (std::memcmp(&want.toMaster, &got.toMaster, sizeof(double)) != 0)
                        count.expect(static_cast<float>(want.toMaster), static_cast<float>(got.toMaster), what() + ", 1 / r in double");
                }
            });
    }
}

void noiseForm(LaneCount& count)
{
    for (uint32_t seed : {1u, 0u, 0xFFFFFFFFu, 12345u, 0x80000000u}) {
        uint32_t lanesState = seed, scalarState = seed;
        float got[45];
        renderNoise(lanesState, got, 45);
        for (float x : got)
            expectBits(count, nextNoiseSample(scalarState), x, [&] { return "noise from " + std::to_string(seed); });
        expectBits(count, fromBits(scalarState), fromBits(lanesState), [&] { return "noise state from " + std::to_string(seed); });
    }
}

// X-Mod's increments: stopped, backward, forward to half the sample rate and just above it,
// with zeros of both signs and subnormals.
std::vector<float> crossModIncrements()
{
    return valuesAt({}, 0, {-inf, -0.3f, -1e-8f, 1e-10f, 1e-4f, 0.0091875f, 0.25f, 0.4999f, 0.5f, 0.50000006f, nanA});
}

// The rounded triangle: wave phases beside the fold's turns and beside the corners of every
// increment, each pair of phase and increment in every lane.
void crossModTriangleForm(LaneCount& count)
{
    const std::vector<float> increments = crossModIncrements();
    std::vector<float> turns = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float b : increments) {
        const float lo = b - 0.5f, hi = 0.5f - b;
        for (float t : {hi * 0.5f, (1.0f - hi) * 0.5f, (1.0f - lo) * 0.5f, (lo + 2.0f) * 0.5f})
            turns.push_back(t);
    }
    std::vector<float> phases = nearZero;
    for (float t : turns)
        for (float x : floatsBeside(t, 2))
            phases.push_back(x);
    phases.insert(phases.end(), {nanA, inf, -inf, -0.3f, 1.7f});
    phases = opaque(phases);
    eachGroup(phases.size() * increments.size(), [&](const std::array<size_t, 4>& at) {
        Four e, b;
        for (size_t l = 0; l < 4; ++l) {
            e[l] = phases[at[l] % phases.size()];
            b[l] = increments[at[l] / phases.size()];
        }
        const Four got = store(lanes::roundedCrossModTriangle(load(e), load(b)));
        for (size_t l = 0; l < 4; ++l)
            expectBits(count, roundedCrossModTriangle(e[l], b[l]), got[l], [&] { return "X-Mod triangle at " + describe(e[l]) + ", increment " + describe(b[l]); });
    });
}

// The wave of phases and offsets: the rounded triangle of floorFrac(offset + phase), a NaN
// offset coming out as itself quieted whatever the phase.
void crossModWaveForm(LaneCount& count)
{
    const std::vector<float> phases = valuesAt({1.0f}, 1, {0.3f, 0.7499999f, 1e-30f, nanA, fromBits(0xFFC00000u)});
    const std::vector<float> offsets = valuesAt({-1.0f}, 1, {0.25f, -0.3f, -0.75f, 1.25f, -1e-30f, 3e9f, -1e30f, 2147483648.0f, -2147483648.0f, inf, -inf, nanB, signallingNan});
    const std::vector<float> increments = opaque({-0.01f, 0.0f, smallestNormal, 0.0091875f, 0.5f});
    const size_t n = phases.size() * offsets.size();
    eachGroup(n * increments.size(), [&](const std::array<size_t, 4>& at) {
        Four phase, offset, b;
        for (size_t l = 0; l < 4; ++l) {
            phase[l] = phases[at[l] % phases.size()];
            offset[l] = offsets[at[l] / phases.size() % offsets.size()];
            b[l] = increments[at[l] / n];
        }
        const Four got = store(lanes::roundCrossModCorners(lanes::crossModTriangle(load(phase), load(offset)), load(b)));
        for (size_t l = 0; l < 4; ++l) {
            const float x = std::isnan(offset[l]) ? fromBits(toBits(offset[l]) | 0x00400000u) : offset[l] + phase[l];
            expectBits(count, roundedCrossModTriangle(floorFrac(x), b[l]), got[l], [&] {
                return "X-Mod wave of phase " + describe(phase[l]) + ", offset " + describe(offset[l]) + ", increment " + describe(b[l]);
            });
        }
    });
}

// A lane form and its check against its scalar twin; where the lanes are known to give other
// bits in a mode, that mode's bit (its place in hostFloatModes) in exceptions, and why.
struct LaneForm {
    const char* name;
    void (*check)(LaneCount&);
    unsigned exceptions = 0;
    const char* why = nullptr;
};

constexpr unsigned roundingDown = 1u << 4;

const LaneForm laneForms[] = {
    {"X-Mod rounded triangle (fold and corners)", crossModTriangleForm},
    {"X-Mod wave of phase and offset", crossModWaveForm},
    {"floorFrac", floorFracForm},
    {"floorFracWide", floorFracWideForm},
    {"floorFracWithinOne", floorFracWithinOneForm, roundingDown, "+0 comes out +0 where floorFrac gives -0: the pulse's second ramp never forms +0 rounding down, and the pulse rows check it"},
    {"allWithinOne", allWithinOneForm},
    {"floorWhole", floorWholeForm},
    {"held wave phases", heldWavePhasesForm, roundingDown, "a phase of 1 comes out +0 where floorFrac gives -0: its -0 costs 4 % and more"},
    {"polyBLEP saw", blepWaveForm<0>},
    {"polyBLEP pulse", blepWaveForm<1>},
    {"polyBLEP triangle", blepWaveForm<2>},
    {"polyBLEP sine", blepWaveForm<3>},
    {"polyBLEP pulse, short wrap", blepPulseShortWrapForm},
    {"polyBLEP pulse passing over bends", blepPulsePassingOverForm},
    {"fastPow2", fastPow2Form},
    {"polyBLEP increments", blepIncrementsForm},
    {"DPW increments", dpwIncrementsForm},
    {"DPW sync steps", dpwSyncStepsForm},
    {"DPW square", dpwSquareForm},
    {"DPW held saw", dpwHeldRampsForm<0>},
    {"DPW held pulse", dpwHeldRampsForm<1>},
    {"hard-sync slave phases (fractionsOf)", fractionsOfForm},
    {"hard-sync saw values", syncValuesForm<0>},
    {"hard-sync pulse values", syncValuesForm<1>},
    {"hard-sync triangle values", syncValuesForm<2>},
    {"hard-sync ratio and increment values", syncShapeForm},
    {"noise", noiseForm},
};

// The mode the arithmetic shows, as control register bits: which way 1 + 0.75 ulp and its
// negative round, whether a subnormal product is flushed, whether a subnormal compares as zero.
unsigned observedMode()
{
    volatile float one = 1.0f, threeQuartersUlp = 0x1.8p-24f, tiny = smallestNormal, third = 0.3f, subnormal = smallestSubnormal, zero = 0.0f;
    const float up = one + threeQuartersUlp, down = -one - threeQuartersUlp, product = tiny * third;
    const bool awayUp = up > 1.0f, awayDown = down < -1.0f;
    unsigned bits = awayUp ? (awayDown ? 0u : 0x4000u) : (awayDown ? 0x2000u : 0x6000u);
    if (toBits(product) == 0)
        bits |= flushToZero;
    if (!(subnormal > zero))
        bits |= denormalsAreZero;
    return bits;
}

} // namespace

// Each lane form gives its scalar twin's bits in each host float mode, but for the exceptions
// the table names. The mode is checked to be in effect first: where it did not reach the code (a
// runtime that kept its own), every case would pass in the default mode alone.
TEST(LaneForms, GiveTheScalarBitsInEveryHostFloatMode)
{
    static_assert(hostFloatModes[4].bits == 0x2000u, "roundingDown names the mode that rounds down");
    for (size_t m = 0; m < sizeof hostFloatModes / sizeof hostFloatModes[0]; ++m)
        for (const LaneForm& form : laneForms) {
            const FloatMode& mode = hostFloatModes[m];
            if (form.exceptions >> m & 1u)
                continue;
            SCOPED_TRACE(std::string(form.name) + " in " + mode.name);
            LaneCount count;
            {
                const InFloatMode in(mode);
                ASSERT_EQ(mode.bits, observedMode());
                form.check(count);
            }
            EXPECT_EQ(0, count.differing);
        }
}
