// What the band-limited oscillators share, through the loaded file: registration, and for the
// enable-switched ones streaming reports and silence when disabled, the sleep by the
// framework's default rule, unusable sample rates, the wave selector's range, and non-finite
// input samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "GeneratorRun.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct Generator {
    const char16_t* id;
    int32_t pitch;
    int32_t reset;
    std::vector<int32_t> controls; // the other audio inputs: sync, width, reset, modulation
    std::vector<std::pair<int32_t, int32_t>> setup; // further control values (pin, value)
};

constexpr int32_t pinEnable = 0, pinWave = 1;

const Generator generators[] = {
    {u"Velna-Oscillator DPW", 2, 3, {3, 4, 5}, {}},
    {u"Velna-Oscillator DPW Sync", 2, 4, {3, 4, 5, 6}, {}},
    {u"Velna-Oscillator polyBLEP", 2, 5, {3, 4, 5, 6}, {}},
    {u"Velna-Oscillator Unison polyBLEP", 3, 7, {4, 5, 6, 7, 8}, {{2, 3}}},
};

int32_t outputOf(const Generator& g) { return static_cast<int32_t>(tablePins(g.id).size()) - 1; }

std::string nameOf(const Generator& g) { return std::string(g.id, g.id + std::char_traits<char16_t>::length(g.id)); }

// The streaming reports of the host's log, one line each.
std::string streamingReports(const AudioTestHost& host)
{
    std::string text;
    for (const HostCall& c : host.calls(HostCall::ReportStreaming))
        text += expect::line(c);
    return text;
}

// An enabled generator at 440 Hz with moderate values on its other inputs.
GeneratorRun enabledRun(const Generator& g, int32_t frames, int32_t wave)
{
    GeneratorRun run(g.id, tablePins(g.id), frames);
    run.fill(g.pitch, 0.5f);
    float level = 0.05f;
    for (int32_t pin : g.controls) {
        run.fill(pin, level);
        level += 0.1f;
    }
    for (const auto& v : g.setup)
        run.set(v.first, v.second);
    run.set(pinWave, wave).set(pinEnable, 1);
    return run;
}

} // namespace

TEST(BandLimitedOscillators, EachIdentifierCreatesItsObjectWithItsPinsAndNoGuiSide)
{
    const struct {
        const char16_t* id;
        int32_t pins;
    } cases[] = {{u"Velna-Oscillator DPW", 7}, {u"Velna-Oscillator DPW Sync", 8}, {u"Velna-Oscillator polyBLEP", 8},
                 {u"Velna-Oscillator Alpha", 8}, {u"Velna-Oscillator Unison polyBLEP", 10}, {u"Velna-Unison", 4}};
    kv::IMpFactory2* factory = sharedModule("Velna-Oscillator").factory();
    ASSERT_NE(nullptr, factory);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pins);
        AudioTestHost host;
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(kv::MP_NOSUPPORT, factory->createWithHost(c.id, kv::kindGui, host.unknown(), &out));
        AudioObject object("Velna-Oscillator", c.id, host);
        ASSERT_TRUE(object.ok());
        float buffer[4] = {};
        for (int32_t id = 0; id < c.pins; ++id)
            EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(id, buffer)) << id;
        EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(c.pins, buffer));
    }
}

TEST(BandLimitedOscillators, EnableReportsStreamingAndDisabledOutputIsSilentUntilSleep)
{
    for (const Generator& g : generators) {
        SCOPED_TRACE(testing::Message() << nameOf(g));
        AudioTestHost host;
        AudioObject object("Velna-Oscillator", g.id, host);
        ASSERT_TRUE(object.ok());
        object.setupBuffers(tablePins(g.id), 64);
        object.fill(g.pitch, 0.5f);
        const int32_t out = outputOf(g);
        for (int32_t pin : g.controls)
            object.fill(pin, 0.0f);

        object.process(64, EventList().boolValue(0, pinEnable, true));
        EXPECT_EQ(expect::streaming(0, out, true), streamingReports(host));
        EXPECT_EQ(1, host.count(HostCall::QuerySampleRate));
        EXPECT_NE(0.0f, object.buffer(out)[40]);

        host.clear();
        host.sleepCountdownValue = 100;
        object.process(64, EventList().boolValue(32, pinEnable, false));
        EXPECT_EQ(expect::streaming(32, out, false), streamingReports(host));
        for (int i = 32; i < 64; ++i)
            ASSERT_EQ(0.0f, object.buffer(out)[i]) << i;
        object.process(64);
        EXPECT_EQ(0, host.count(HostCall::RequestSleep));
        object.process(64);
        EXPECT_EQ(1, host.count(HostCall::RequestSleep)); // no pin streams: the default rule

        host.clear();
        object.process(64, EventList().boolValue(16, pinEnable, true));
        EXPECT_EQ(expect::streaming(16, out, true), streamingReports(host));
        EXPECT_EQ(0.0f, object.buffer(out)[15]);
        EXPECT_NE(0.0f, object.buffer(out)[40]);
        EXPECT_EQ("", object.guardDamage());
    }
}

TEST(BandLimitedOscillators, UnusableSampleRateRendersSilenceUntilAUsableOneArrives)
{
    for (const Generator& g : generators) {
        for (float rate : {0.0f, -48000.0f, qnan, inf, 1e-45f}) {
            SCOPED_TRACE(testing::Message() << nameOf(g) << " rate " << rate);
            AudioTestHost host;
            host.sampleRate = rate;
            host.sleepCountdownValue = 1000; // silence is rendered, not slept through
            AudioObject object("Velna-Oscillator", g.id, host);
            ASSERT_TRUE(object.ok());
            object.setupBuffers(tablePins(g.id), 64);
            object.fill(g.pitch, 0.5f);
            for (int32_t pin : g.controls)
                object.fill(pin, 0.0f);
            const int32_t out = outputOf(g);
            object.process(64, EventList().boolValue(0, pinEnable, true));
            EXPECT_EQ(expect::streaming(0, out, false), streamingReports(host));
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(0.0f, object.buffer(out)[i]) << i;

            host.sampleRate = 48000.0f;
            host.clear();
            object.process(64, EventList().boolValue(0, pinEnable, true));
            EXPECT_EQ(expect::streaming(0, out, true), streamingReports(host));
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE(std::isfinite(object.buffer(out)[i]) && std::fabs(object.buffer(out)[i]) <= 5.0f) << i; // up to five unison voices
            EXPECT_NE(0.0f, object.buffer(out)[40]);
        }
    }
}

TEST(BandLimitedOscillators, WaveSelectorTakesZeroToThreeAndIgnoresOtherValues)
{
    for (const Generator& g : generators) {
        for (int32_t wave : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << nameOf(g) << " wave " << wave);
            const std::vector<float> expected = enabledRun(g, 256, wave).render();
            GeneratorRun run = enabledRun(g, 256, wave);
            run.set(pinWave, 4, 1).set(pinWave, -1, 100).set(pinWave, 1 << 30, 130);
            EXPECT_EQ(expected, run.render());
        }
        GeneratorRun unset(g.id, tablePins(g.id), 256); // no wave value ever: the saw
        unset.fill(g.pitch, 0.5f).set(pinEnable, 1);
        GeneratorRun saw(g.id, tablePins(g.id), 256);
        saw.fill(g.pitch, 0.5f).set(pinWave, 0).set(pinEnable, 1);
        EXPECT_EQ(saw.render(), unset.render());
    }
}

TEST(BandLimitedOscillators, NonFiniteInputSamplesLeaveTheOutputAsIfTheyHadNotCome)
{
    // A NaN or infinite pitch keeps the increment in use, a reset sample of either never
    // resets, and the other inputs hold their last finite value: the output is unchanged.
    for (const Generator& g : generators) {
        std::vector<int32_t> inputs = g.controls;
        inputs.push_back(g.pitch);
        for (int32_t wave : {0, 1, 2, 3}) {
            const std::vector<float> expected = enabledRun(g, 256, wave).render();
            for (int32_t pin : inputs) {
                SCOPED_TRACE(testing::Message() << nameOf(g) << " wave " << wave << " pin " << pin);
                GeneratorRun run = enabledRun(g, 256, wave);
                run.inputs.at(pin)[50] = qnan;
                run.inputs.at(pin)[51] = inf;
                if (pin != g.reset) // from minus infinity the next sample above 0 is an edge
                    run.inputs.at(pin)[120] = -inf;
                const std::vector<float> out = run.render();
                ASSERT_EQ(expected.size(), out.size());
                for (size_t k = 0; k < out.size(); ++k)
                    ASSERT_EQ(expected[k], out[k]) << "sample " << k;
            }
        }
    }
}

TEST(BandLimitedOscillators, NonFiniteSamplesOfMovingInputsHoldTheLastFiniteOne)
{
    // The same where the inputs move (every one but the reset a slow ramp, so every span takes
    // the moving paths): a NaN or infinite sample acts as the finite sample before it. One is
    // the first sample of a block after a block of finite samples only, so the value it holds
    // is that block's last.
    for (const Generator& g : generators) {
        // Unison's detune and pitch form each voice's octave value together, so a NaN in either
        // holds that whole value: its detune is held, and not made NaN, here.
        const int32_t detune = nameOf(g) == "Velna-Oscillator Unison polyBLEP" ? 4 : -1;
        auto ramps = [&](GeneratorRun& run) {
            for (size_t k = 0; k < 256; ++k)
                run.inputs.at(g.pitch)[k] = 0.5f + 0.0002f * static_cast<float>(k);
            float level = 0.05f;
            for (int32_t pin : g.controls) {
                for (size_t k = 0; k < 256; ++k)
                    run.inputs.at(pin)[k] = pin == g.reset || pin == detune ? level : level + 0.0005f * static_cast<float>(k);
                level += 0.1f;
            }
        };
        std::vector<int32_t> inputs = g.controls;
        inputs.push_back(g.pitch);
        for (int32_t wave : {0, 1, 2, 3}) {
            for (int32_t pin : inputs) {
                if (pin == detune)
                    continue;
                SCOPED_TRACE(testing::Message() << nameOf(g) << " wave " << wave << " pin " << pin);
                const std::vector<size_t> at = pin == g.reset ? std::vector<size_t>{50, 51, 192} : std::vector<size_t>{50, 51, 120, 192};
                const float bad[] = {qnan, inf, -inf, qnan};
                GeneratorRun held = enabledRun(g, 256, wave), run = enabledRun(g, 256, wave);
                ramps(held);
                ramps(run);
                for (size_t j = 0; j < at.size(); ++j) {
                    held.inputs.at(pin)[at[j]] = held.inputs.at(pin)[at[j] - 1];
                    run.inputs.at(pin)[at[j]] = pin == g.reset ? bad[j == 2 ? 3 : j] : bad[j];
                }
                const std::vector<float> expected = held.render();
                const std::vector<float> out = run.render();
                ASSERT_EQ(expected.size(), out.size());
                for (size_t k = 0; k < out.size(); ++k)
                    ASSERT_EQ(expected[k], out[k]) << "sample " << k;
            }
        }
    }
}

TEST(BandLimitedOscillators, NewRateReachesTheIncrementOnlyWhenThePitchNextChangesInMovingSpansToo)
{
    // Enabled again at a new rate, a generator keeps the increment of the old one until the
    // pitch sample next changes, also where the span moves (its later samples differ): the
    // first samples, equal to the last one taken, render as at the old rate.
    std::vector<Generator> all(std::begin(generators), std::end(generators));
    all.push_back({u"Velna-Oscillator", 2, 4, {3, 4, 5}, {}});
    for (const Generator& g : all) {
        SCOPED_TRACE(nameOf(g));
        AudioTestHost moved, kept;
        moved.sampleRate = kept.sampleRate = 48000.0f;
        AudioObject a("Velna-Oscillator", g.id, moved), b("Velna-Oscillator", g.id, kept);
        ASSERT_TRUE(a.ok() && b.ok());
        std::vector<float> first(64), second(64);
        for (int32_t i = 0; i < 64; ++i)
            first[static_cast<size_t>(i)] = 0.5f + 0.001f * static_cast<float>(i);
        for (int32_t i = 0; i < 64; ++i)
            second[static_cast<size_t>(i)] = i < 21 ? first[63] : 0.4f + 0.001f * static_cast<float>(i);
        EventList setup;
        setup.boolValue(0, pinEnable, true);
        for (const auto& v : g.setup)
            setup.value(0, v.first, v.second);
        setup.streamOn(0, g.pitch);
        for (int32_t pin : g.controls)
            setup.streamOn(0, pin);
        for (AudioObject* o : {&a, &b}) {
            o->setupBuffers(tablePins(g.id), 64);
            o->prepare();
            float level = 0.05f;
            for (int32_t pin : g.controls) {
                o->fill(pin, pin == g.reset ? 0.0f : level);
                level += 0.1f;
            }
            std::copy(first.begin(), first.end(), o->buffer(g.pitch));
            o->process(64, setup);
            std::copy(second.begin(), second.end(), o->buffer(g.pitch));
        }
        moved.sampleRate = 96000.0f;
        a.process(64, EventList().boolValue(0, pinEnable, true));
        b.process(64, EventList().boolValue(0, pinEnable, true));
        const int32_t out = outputOf(g);
        for (int32_t i = 0; i < 21; ++i)
            ASSERT_EQ(b.buffer(out)[i], a.buffer(out)[i]) << "sample " << i;
        int32_t differing = 0;
        for (int32_t i = 21; i < 64; ++i)
            differing += a.buffer(out)[i] != b.buffer(out)[i];
        EXPECT_GT(differing, 30);
    }
}
