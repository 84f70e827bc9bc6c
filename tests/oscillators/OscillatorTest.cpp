// "Velna-Oscillator" through its loaded file: waveforms, pulse width, reset, phase modulation,
// enabling with its streaming reports, hostile pitches and rates, and aliasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GeneratorRun.h"
#include "host/AudioObject.h"
#include "host/Spectrum.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t pinEnable = 0, pinWave = 1, pinPitch = 2, pinWidth = 3, pinReset = 4, pinMod = 5, pinOutput = 6;
constexpr int32_t saw = 0, pulse = 1, triangle = 2, sine = 3;
const std::vector<PinInfo>& oscillatorPins = tablePins(u"Velna-Oscillator");
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Phase increment of a 440 Hz pitch (0.5) at 48 kHz.
constexpr double inc440 = 440.0 / 48000.0;

// Per-sample inputs for a run of an oscillator enabled at frame 0; the output in blocks.
struct OscillatorRun {
    explicit OscillatorRun(int32_t frames, float pitchValue = 0.5f)
        : pitch(static_cast<size_t>(frames), pitchValue), width(static_cast<size_t>(frames), 0.0f),
          reset(static_cast<size_t>(frames), 0.0f), mod(static_cast<size_t>(frames), 0.0f)
    {
    }

    std::vector<float> pitch, width, reset, mod;
    float sampleRate = 48000.0f;
    int32_t block = 64;
    AudioTestHost host;

    // First block: wave (unless negative) and enable at time 0.
    std::vector<float> render(int32_t wave)
    {
        host.sampleRate = sampleRate;
        AudioObject object("Velna-Oscillator", u"Velna-Oscillator", host);
        EXPECT_TRUE(object.ok());
        if (!object.ok())
            return {};
        object.setupBuffers(oscillatorPins, block);
        const int32_t frames = static_cast<int32_t>(pitch.size());
        std::vector<float> out;
        for (int32_t start = 0; start < frames; start += block) {
            const int32_t n = std::min(block, frames - start);
            for (auto* input : {&pitch, &width, &reset, &mod}) {
                const int32_t pin = input == &pitch ? pinPitch : input == &width ? pinWidth : input == &reset ? pinReset : pinMod;
                std::memcpy(object.buffer(pin), input->data() + start, sizeof(float) * static_cast<size_t>(n));
            }
            EventList events;
            if (start == 0) {
                if (wave >= 0)
                    events.value(0, pinWave, wave);
                events.boolValue(0, pinEnable, true);
            }
            object.process(n, events);
            out.insert(out.end(), object.buffer(pinOutput), object.buffer(pinOutput) + n);
        }
        EXPECT_EQ("", object.guardDamage());
        return out;
    }
};

// The ideal waveforms at a phase in cycles.
double idealSaw(double p) { return p - std::floor(p) - 0.5; }
double idealSquare(double p) { return p - std::floor(p) < 0.5 ? 0.5 : -0.5; }
double idealTriangle(double p)
{
    const double u = p - std::floor(p);
    return u < 0.25 ? 2.0 * u : u < 0.75 ? 1.0 - 2.0 * u : 2.0 * u - 2.0;
}
double idealSine(double p) { return 0.5 * std::sin(2.0 * pi * p); }

bool bitEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(Oscillator, RegisteredUnderItsExactIdentifierWithSevenPins)
{
    AudioTestHost host;
    kv::IMpFactory2* factory = sharedModule("Velna-Oscillator").factory();
    ASSERT_NE(nullptr, factory);
    void* out = reinterpret_cast<void*>(0x1);
    for (const char16_t* name : {u"Velna-Oscillator D", u"Velna-Oscillator poly", u"Velna-Oscillato", u"velna-oscillator"}) {
        EXPECT_EQ(kv::MP_NOSUPPORT, factory->createWithHost(name, kv::kindAudio, host.unknown(), &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(kv::MP_NOSUPPORT, factory->createWithHost(u"Velna-Oscillator", kv::kindGui, host.unknown(), &out));

    AudioObject object("Velna-Oscillator", u"Velna-Oscillator", host);
    ASSERT_TRUE(object.ok());
    float buffer[4] = {};
    for (int32_t id = 0; id < 7; ++id)
        EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(id, buffer)) << id;
    EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(7, buffer));
}

TEST(Oscillator, EachWaveformStartsOnItsShapeAndSpansUnitHeightAt440Hz)
{
    const struct {
        int32_t wave;
        double (*ideal)(double);
        double minPeakToPeak;
    } cases[] = {
        {saw, idealSaw, 0.98}, {pulse, idealSquare, 1.0}, {triangle, idealTriangle, 0.99}, {sine, idealSine, 0.999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wave);
        OscillatorRun run(48000);
        const std::vector<float> out = run.render(c.wave);
        ASSERT_EQ(48000u, out.size());
        // The phase is stepped before the first sample is computed: sample k is at (k + 1) inc.
        for (int k = 0; k < 20; ++k)
            EXPECT_NEAR(c.ideal((k + 1) * inc440), out[static_cast<size_t>(k)], 1e-4) << "sample " << k;

        double low = 1.0, high = -1.0, sum = 0.0;
        int rising = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i]));
            low = std::min(low, static_cast<double>(out[i]));
            high = std::max(high, static_cast<double>(out[i]));
            sum += out[i];
            rising += i > 0 && out[i - 1] < 0.0f && out[i] >= 0.0f;
        }
        EXPECT_LE(high, 0.5);
        EXPECT_GE(low, -0.5);
        EXPECT_GE(high - low, c.minPeakToPeak);
        EXPECT_NEAR(0.0, sum / 48000.0, 1e-3);
        EXPECT_NEAR(440, rising, 1); // one rising zero crossing per cycle
    }
}

TEST(Oscillator, PulseWidthSetsDutyAndLevelsWithZeroMean)
{
    const struct {
        float width;
        double high, low, duty;
    } cases[] = {
        {0.0f, 0.5, -0.5, 0.5}, {0.5f, 0.75, -0.25, 0.25}, {-0.5f, 0.25, -0.75, 0.75},
        {1.0f, 0.0, 0.0, 0.5},  {-1.0f, 0.0, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        OscillatorRun run(48000);
        std::fill(run.width.begin(), run.width.end(), c.width);
        const std::vector<float> out = run.render(pulse);
        ASSERT_EQ(48000u, out.size());
        // Two cycles, skipping the samples whose polyBLEP corrections reach the edges.
        for (int k = 0; k < 218; ++k) {
            const double p = std::fmod((k + 1) * inc440, 1.0);
            if (std::fabs(p - c.duty) < 2.0 * inc440 || p < 2.0 * inc440 || p > 1.0 - 2.0 * inc440)
                continue;
            EXPECT_NEAR(p < c.duty ? c.high : c.low, out[static_cast<size_t>(k)], 1e-5) << "sample " << k;
        }
        double sum = 0.0;
        for (float v : out)
            sum += v;
        EXPECT_NEAR(0.0, sum / 48000.0, 1e-3);
    }
}

// The second ramp's offset (w - 1) / 2 is a phase, so a width beyond -1 .. 1 gives the pulse of
// the width two away.
TEST(Oscillator, PulseWidthBeyondPlusMinusOneActsAsTheWidthTwoAway)
{
    const struct {
        float width, twin;
    } cases[] = {{1.5f, -0.5f}, {-1.5f, 0.5f}, {1.25f, -0.75f}, {-1.75f, 0.25f}, {3.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        OscillatorRun beyond(4801, 0.8f), within(4801, 0.8f);
        std::fill(beyond.width.begin(), beyond.width.end(), c.width);
        std::fill(within.width.begin(), within.width.end(), c.twin);
        beyond.block = within.block = 4801;
        const std::vector<float> a = beyond.render(pulse), b = within.render(pulse);
        ASSERT_EQ(4801u, a.size());
        ASSERT_EQ(4801u, b.size());
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR(b[k], a[k], 1e-4) << "sample " << k;
    }
}

// Widths at -1 and 1, just beyond them, far beyond, infinite and NaN, held or jumping across -1
// and 1 from sample to sample (each value in every place of a group of four): a long block,
// whose samples go four at a time, gives the bits of one-frame blocks, whose samples go one by
// one.
TEST(Oscillator, PulseOfWidthsAtAndBeyondPlusMinusOneIsTheSameInOneFrameBlocks)
{
    const float jumping[] = {0.9f, 1.5f, -1.0f, -1.7f, 1.0f, std::nextafter(1.0f, 2.0f), -0.3f};
    const std::vector<float> held = {-1.0f, 1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 1.5f, -1.5f, 1e30f, inf, -inf, qnan};
    for (float pitch : {0.5f, 0.9f}) {
        for (size_t c = 0; c <= held.size(); ++c) {
            OscillatorRun run(1001, pitch);
            for (size_t k = 0; k < run.width.size(); ++k)
                run.width[k] = c < held.size() ? held[c] : jumping[k % 7];
            SCOPED_TRACE(c < held.size() ? ::testing::PrintToString(held[c]) : "jumping");
            SCOPED_TRACE(pitch);
            run.block = 1001;
            const std::vector<float> whole = run.render(pulse);
            run.block = 1;
            const std::vector<float> single = run.render(pulse);
            ASSERT_EQ(1001u, whole.size());
            EXPECT_TRUE(bitEqual(single, whole));
        }
    }
}

// Held spans (a steady pitch, reset and phase modulation all zeros: the four-at-once path) whose
// width lies within -1 .. 1 up to a place and beyond from there on, or the other way round: the
// pulse chooses the wrap of its second ramp group by group, so each group's own four widths must
// decide it. Block b of a run switches at the b-th place: within the first group, then in each
// later group at each of its four places in turn. Spans of one chunk and longer ones with tails
// of 3, 2 and 1 frames, at pitches below and above the increment of 1/16 from which the pulse
// stops passing over bends; the blocks must give the bits of one-frame blocks, whose samples go
// one by one.
TEST(Oscillator, PulseWidthsCrossingPlusMinusOneWithinAHeldSpanAreTheSameInOneFrameBlocks)
{
    const float beyond[] = {1.5f, -1e30f, inf, -inf, qnan};
    for (int32_t span : {64, 67, 130, 257}) {
        std::vector<int32_t> switches = {1, 2, 3};
        for (int32_t group = 1; 4 * group < span; ++group)
            switches.push_back(std::min(span - 1, 4 * group + group % 4));
        const int32_t frames = span * static_cast<int32_t>(switches.size());
        for (float pitch : {0.5f, 0.9f}) {
            for (float bad : beyond) {
                for (bool badFirst : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "spans of " << span << ", pitch " << pitch << ", width " << bad << (badFirst ? " first" : " last"));
                    GeneratorRun run(u"Velna-Oscillator", oscillatorPins, frames);
                    run.fill(pinPitch, pitch).set(pinWave, pulse).set(pinEnable, 1);
                    for (int32_t k = 0; k < frames; ++k)
                        run.inputs.at(pinWidth)[static_cast<size_t>(k)] = (k % span < switches[static_cast<size_t>(k / span)]) == badFirst ? bad : 0.25f;
                    run.block = span;
                    const std::vector<float> blocks = run.render();
                    run.block = 1;
                    const std::vector<float> single = run.render();
                    ASSERT_EQ(static_cast<size_t>(frames), blocks.size());
                    EXPECT_TRUE(bitEqual(single, blocks));
                }
            }
        }
    }
}

// A span whose first and last samples hold the pitch and the reset with a zero mod, but which
// moves in between: one sample of another pitch, a rising reset, a mod, or a mod of -0 (which
// changes nothing), at every place of spans with and without samples past their last group of
// four. Block b of each run carries its sample at place b, so every place is tried; the blocks
// must give the bits of one-frame blocks.
TEST(Oscillator, ASpanThatMovesBetweenHeldEndsIsTheSameInOneFrameBlocks)
{
    const struct {
        const char* name;
        std::vector<float> OscillatorRun::*input;
        float value;
    } moves[] = {{"pitch", &OscillatorRun::pitch, 0.6f},
                 {"reset", &OscillatorRun::reset, 1.0f},
                 {"mod", &OscillatorRun::mod, 0.25f},
                 {"mod -0", &OscillatorRun::mod, -0.0f}};
    for (int32_t span : {2, 3, 5, 6, 8, 64, 65, 67}) {
        for (const auto& move : moves) {
            OscillatorRun run(span * span);
            std::fill(run.width.begin(), run.width.end(), 0.25f);
            for (int32_t b = 0; b < span; ++b)
                (run.*move.input)[static_cast<size_t>(b * span + b)] = move.value;
            for (int32_t wave : {saw, pulse, triangle, sine}) {
                SCOPED_TRACE(::testing::Message() << move.name << ", spans of " << span << ", waveform " << wave);
                run.block = span;
                const std::vector<float> blocks = run.render(wave);
                run.block = 1;
                const std::vector<float> single = run.render(wave);
                ASSERT_EQ(static_cast<size_t>(span * span), blocks.size());
                EXPECT_TRUE(bitEqual(single, blocks));
            }
        }
    }
}

TEST(Oscillator, WaveSelectorTakesZeroToThreeAndIgnoresOtherValues)
{
    const struct {
        std::vector<int32_t> values; // sent at times 0, 1, 2, ...
        int32_t rendered;
    } cases[] = {{{}, saw}, {{sine, 4}, sine}, {{pulse, -1}, pulse}, {{triangle, 7, 100000}, triangle}};
    for (const auto& c : cases) {
        OscillatorRun expected(64);
        const std::vector<float> reference = expected.render(c.rendered);

        AudioTestHost host;
        AudioObject object("Velna-Oscillator", u"Velna-Oscillator", host);
        ASSERT_TRUE(object.ok());
        object.setupBuffers(oscillatorPins, 64);
        object.fill(pinPitch, 0.5f);
        EventList events;
        events.boolValue(0, pinEnable, true);
        for (size_t i = 0; i < c.values.size(); ++i)
            events.value(static_cast<int32_t>(i), pinWave, c.values[i]);
        object.process(64, events);
        for (int32_t i = static_cast<int32_t>(c.values.size()); i < 64; ++i)
            EXPECT_EQ(reference[static_cast<size_t>(i)], object.buffer(pinOutput)[i]) << "case " << c.rendered << " sample " << i;
    }
}

TEST(Oscillator, ResetRestartsThePhaseOnRisingEdgesOnly)
{
    OscillatorRun free(600);
    const std::vector<float> expected = free.render(saw);
    OscillatorRun run(600);
    std::fill(run.reset.begin() + 100, run.reset.begin() + 300, 1.0f); // held high: one restart
    std::fill(run.reset.begin() + 350, run.reset.end(), 0.5f);
    const std::vector<float> out = run.render(saw);
    ASSERT_EQ(600u, out.size());
    // The restart sample is computed from phase = increment, exactly as the first sample was,
    // and the phase then runs on as from the start.
    for (size_t k = 0; k < 250; ++k) {
        ASSERT_EQ(expected[k], out[100 + k]) << k;
        if (k + 350 < out.size()) {
            ASSERT_EQ(expected[k], out[350 + k]) << k;
        }
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 100, out.begin()));
}

TEST(Oscillator, PhaseModulationShiftsTheWaveInCycles)
{
    const struct {
        float mod;
        double shift;
    } cases[] = {{0.25f, 0.25}, {-0.75f, 0.25}, {1.0f, 0.0}, {-1.0f, 0.0}, {0.5f, 0.5}};
    for (const auto& c : cases) {
        OscillatorRun run(256);
        std::fill(run.mod.begin(), run.mod.end(), c.mod);
        const std::vector<float> out = run.render(sine);
        ASSERT_EQ(256u, out.size());
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_NEAR(idealSine((k + 1) * inc440 + c.shift), out[k], 1e-4) << "mod " << c.mod << " sample " << k;
    }
}

TEST(Oscillator, EnableReportsStreamingAndDisabledOutputIsZeroUntilSleep)
{
    OscillatorRun reference(256);
    const std::vector<float> continuous = reference.render(saw);

    AudioTestHost host;
    AudioObject object("Velna-Oscillator", u"Velna-Oscillator", host);
    ASSERT_TRUE(object.ok());
    object.setupBuffers(oscillatorPins, 64);
    object.fill(pinPitch, 0.5f);
    float* out = object.buffer(pinOutput);

    // Block 1: enabled at 0: the rate is read, the output reported streaming from 0.
    object.process(64, EventList().boolValue(0, pinEnable, true));
    ASSERT_EQ(1, host.count(HostCall::QuerySampleRate));
    auto reports = host.calls(HostCall::ReportStreaming);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0, reports[0].position);
    EXPECT_EQ(pinOutput, reports[0].pinId);
    EXPECT_TRUE(reports[0].streaming);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(continuous[static_cast<size_t>(i)], out[i]);

    // Block 2: disabled at 32: reported static from 32, zeros after; the host's countdown of
    // 100 frames keeps the module rendering them.
    host.clear();
    host.sleepCountdownValue = 100;
    object.process(64, EventList().boolValue(32, pinEnable, false));
    reports = host.calls(HostCall::ReportStreaming);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(32, reports[0].position);
    EXPECT_FALSE(reports[0].streaming);
    EXPECT_EQ(1, host.count(HostCall::SetSleepCountdown));
    EXPECT_EQ(0, host.count(HostCall::QuerySampleRate));
    for (int i = 32; i < 64; ++i)
        ASSERT_EQ(0.0f, out[i]) << i;

    // Blocks 3 and 4: zeros while the countdown lasts (68 frames), then a sleep request.
    object.process(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0.0f, out[i]) << i;
    EXPECT_EQ(0, host.count(HostCall::RequestSleep));
    object.process(64);
    EXPECT_EQ(1, host.count(HostCall::RequestSleep));
    EXPECT_EQ(0, object.unwrittenFrames(pinOutput, 0, 4));
    EXPECT_EQ(60, object.unwrittenFrames(pinOutput, 4, 64));

    // Block 5: enabled again at 16: zeros before, then the phase continues where it stopped
    // (after 64 + 32 samples).
    host.clear();
    object.process(64, EventList().boolValue(16, pinEnable, true));
    reports = host.calls(HostCall::ReportStreaming);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(16, reports[0].position);
    EXPECT_TRUE(reports[0].streaming);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(0.0f, out[i]) << i;
    for (int i = 16; i < 64; ++i)
        ASSERT_EQ(continuous[static_cast<size_t>(96 + i - 16)], out[i]) << i;
    EXPECT_EQ("", object.guardDamage());
}

TEST(Oscillator, NonFinitePitchKeepsTheIncrementInUse)
{
    OscillatorRun steady(256);
    const std::vector<float> expected = steady.render(saw);
    OscillatorRun hostile(256);
    hostile.pitch[50] = qnan;
    hostile.pitch[60] = inf;
    hostile.pitch[70] = -inf;
    hostile.pitch[80] = 1e38f; // times 10 leaves the float range
    hostile.pitch[0] = qnan;   // before any pitch: the phase stands still for one sample
    const std::vector<float> out = hostile.render(saw);
    ASSERT_EQ(256u, out.size());
    EXPECT_EQ(-0.5f, out[0]);
    // From sample 1 on the whole output runs one sample behind the steady one.
    EXPECT_TRUE(bitEqual(std::vector<float>(expected.begin(), expected.end() - 1), std::vector<float>(out.begin() + 1, out.end())));
}

TEST(Oscillator, ExtremeFiniteInputsKeepTheOutputFinite)
{
    // A pitch far below hearing makes the increment vanish; whole-number modulation then puts
    // the wave phase right on the wrap, where the polyBLEP divides by the increment.
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        for (float pitch : {-1e30f, -20.0f, 1e30f}) {
            OscillatorRun run(256, pitch);
            for (size_t k = 0; k < run.mod.size(); ++k) {
                run.mod[k] = (k % 3 == 0) ? 1.0f : (k % 3 == 1) ? -1e30f : 0.0f;
                run.width[k] = (k % 2 == 0) ? 1e30f : -3.0f;
                run.reset[k] = (k % 5 == 0) ? 1.0f : -1e30f;
            }
            const std::vector<float> out = run.render(wave);
            ASSERT_EQ(256u, out.size());
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_TRUE(std::isfinite(out[k]) && std::fabs(out[k]) <= 2.0f)
                    << "wave " << wave << " pitch " << pitch << " sample " << k << ": " << out[k];
        }
    }
}

TEST(Oscillator, WavePhaseOneStepAboveANegativeWholeNumberWrapsBelowOne)
{
    // A reset leaves the phase at a tiny increment and modulation -2 (or the pulse's second ramp
    // at width -3) puts the wave phase one float step above -2. Its wrap must stay below 1: at
    // pitch -9.434 the inverse increment is about 1e32, and the polyBLEP would square the excess.
    const struct {
        int32_t wave;
        float width, mod;
    } cases[] = {{saw, 0.0f, -2.0f}, {pulse, 0.0f, -2.0f}, {pulse, -3.0f, 0.0f}};
    for (const auto& c : cases) {
        OscillatorRun run(2);
        run.pitch = {-1.0707874f, -9.434f};
        run.reset = {1.0f, 1.0f};
        run.mod = {c.mod, c.mod};
        run.width = {c.width, c.width};
        const std::vector<float> out = run.render(c.wave);
        ASSERT_EQ(2u, out.size());
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_TRUE(std::isfinite(out[k]) && std::fabs(out[k]) <= 0.5f) << "wave " << c.wave << " width " << c.width << " sample " << k << ": " << out[k];
    }
}

TEST(Oscillator, PitchAboveHalfTheSampleRateIsHeldThere)
{
    OscillatorRun atLimit(256, 2.0f);
    const std::vector<float> limited = atLimit.render(saw);
    for (float p : {5.0f, 1e30f}) {
        OscillatorRun run(256, p);
        EXPECT_TRUE(bitEqual(limited, run.render(saw))) << p;
    }
    OscillatorRun below(256, 1.07f);
    EXPECT_FALSE(bitEqual(limited, below.render(saw)));
    // Near half the rate the saw alternates between two levels.
    for (size_t k = 2; k < limited.size(); ++k)
        EXPECT_NEAR(limited[k - 2], limited[k], 1e-2) << k;
}

TEST(Oscillator, UnusableSampleRateRendersSilenceUntilAUsableOneArrives)
{
    for (float rate : {0.0f, -48000.0f, qnan, inf, -inf, 1e-45f}) {
        SCOPED_TRACE(rate);
        AudioTestHost host;
        host.sampleRate = rate;
        host.sleepCountdownValue = 1000;
        AudioObject object("Velna-Oscillator", u"Velna-Oscillator", host);
        ASSERT_TRUE(object.ok());
        object.setupBuffers(oscillatorPins, 64);
        object.fill(pinPitch, 0.5f);
        object.process(64, EventList().boolValue(0, pinEnable, true));
        auto reports = host.calls(HostCall::ReportStreaming);
        ASSERT_EQ(1u, reports.size());
        EXPECT_FALSE(reports[0].streaming);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0.0f, object.buffer(pinOutput)[i]) << i;

        // The next enable reads the rate again.
        host.sampleRate = 48000.0f;
        host.clear();
        object.process(64, EventList().boolValue(0, pinEnable, true));
        reports = host.calls(HostCall::ReportStreaming);
        ASSERT_EQ(1u, reports.size());
        EXPECT_TRUE(reports[0].streaming);
        EXPECT_NEAR(idealSaw(inc440), object.buffer(pinOutput)[0], 1e-4);
        EXPECT_NEAR(idealSaw(20 * inc440), object.buffer(pinOutput)[19], 1e-4);
    }
}

TEST(Oscillator, SawAt3520HzKeepsAliasesBelow5kHz55dBUnderTheFundamental)
{
    constexpr size_t size = 16384;
    OscillatorRun run(static_cast<int32_t>(size), 0.8f); // 13.75 Hz times 2^8
    const std::vector<float> out = run.render(saw);
    ASSERT_EQ(size, out.size());

    const Spectrum spectrum(out, 48000.0);
    const Spectrum::Peak peak = spectrum.strongest(3400.0, 3650.0);
    EXPECT_NEAR(3520.0, peak.frequency, 2.0 * spectrum.binWidth());
    const double fundamental = spectrum.toneLevelDb(peak.frequency);
    EXPECT_NEAR(20.0 * std::log10(1.0 / pi), fundamental, 0.3); // a saw's first harmonic
    const Spectrum::Peak alias = spectrum.strongest(20.0, 5000.0, {peak.frequency}, 8.0 * spectrum.binWidth());
    EXPECT_LE(spectrum.toneLevelDb(alias.frequency), fundamental - 55.0) << "alias at " << alias.frequency << " Hz";

    // The measurement sees what a saw without correction folds down (near 22 dB under).
    std::vector<float> naive(size);
    for (size_t i = 0; i < size; ++i)
        naive[i] = static_cast<float>(idealSaw((i + 1) * 3520.0 / 48000.0));
    const Spectrum naiveSpectrum(naive, 48000.0);
    const Spectrum::Peak naiveAlias = naiveSpectrum.strongest(20.0, 5000.0, {3520.0}, 8.0 * spectrum.binWidth());
    EXPECT_GT(naiveSpectrum.toneLevelDb(naiveAlias.frequency), fundamental - 30.0);
}
