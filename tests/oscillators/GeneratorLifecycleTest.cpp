// The enable switch of the LFOs, noise, phasor, sine and cross-modulation oscillator through the
// loaded file: streaming reports on every output, sleep forbidden while enabled and allowed
// while disabled, the state standing still while disabled, and silence at unusable rates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "GeneratorRun.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

struct Generator {
    const char16_t* id;
    std::vector<int32_t> outputs;
    std::map<int32_t, float> inputs; // constant audio inputs
    bool readsRateOnEnable = false;  // reads the rate when a pin changes, not per span
    bool readsRateInPrepare = false;
};

const std::vector<Generator>& generators()
{
    static const std::vector<Generator> list = {
        {u"Velna-LFO Saw", {4}, {{1, 0.5f}}, true},
        {u"Velna-LFO Simple", {6}, {{2, 0.5f}}},
        {u"Velna-LFO Stereo", {6, 7}, {{1, 0.5f}, {4, 0.25f}}},
        {u"Velna-LFO Triangle", {5}, {{1, 0.5f}}},
        {u"Velna-LFO", {7}, {{2, 0.5f}, {3, 0.3f}}},
        {u"Velna-Noise", {1}, {}},
        {u"Velna-Phasor", {5, 6}, {{1, 0.5f}}},
        {u"Velna-Sine", {8}, {{1, 0.5f}, {2, 0.1f}, {7, 0.3f}}},
        {u"Velna-X-Mod", {4}, {{1, 0.044f}}, false, true},
    };
    return list;
}

std::string name(const Generator& g) { return std::string(g.id, g.id + std::char_traits<char16_t>::length(g.id)); }

// An object of g with its constant inputs, prepared, buffers of 64 frames.
struct GeneratorObject {
    GeneratorObject(const Generator& g, AudioTestHost& host) : object("Velna-Oscillator", g.id, host)
    {
        if (!object.ok())
            return;
        object.setupBuffers(tablePins(g.id), 64);
        for (int32_t pin = 0; pin < static_cast<int32_t>(tablePins(g.id).size()); ++pin) {
            if (tablePins(g.id)[static_cast<size_t>(pin)].type == kv::pinTypeAudio && !object.isOutput(pin))
                object.fill(pin, g.inputs.count(pin) ? g.inputs.at(pin) : 0.0f);
        }
        object.prepare();
    }
    // Outputs of the last block, one after the other.
    std::vector<float> outputs(const Generator& g, int32_t from = 0, int32_t to = 64)
    {
        std::vector<float> v;
        for (int32_t pin : g.outputs)
            v.insert(v.end(), object.buffer(pin) + from, object.buffer(pin) + to);
        return v;
    }
    AudioObject object;
};

// Output samples of an object enabled at 0 and left running, per output, frames [0, frames).
std::map<int32_t, std::vector<float>> continuousRun(const Generator& g, int32_t blocks)
{
    AudioTestHost host;
    GeneratorObject o(g, host);
    std::map<int32_t, std::vector<float>> out;
    for (int32_t b = 0; b < blocks; ++b) {
        o.object.process(64, b == 0 ? EventList().boolValue(0, 0, true) : EventList());
        for (int32_t pin : g.outputs)
            out[pin].insert(out[pin].end(), o.object.buffer(pin), o.object.buffer(pin) + 64);
    }
    return out;
}

// The host calls of the log, less the sample-rate queries (when each reads it is tested apart).
std::string reportsAndCountdowns(const AudioTestHost& host)
{
    std::string text;
    for (const HostCall& c : host.log)
        if (c.kind != HostCall::QuerySampleRate)
            text += expect::line(c);
    return text;
}

bool anyNonZero(const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return true;
    return false;
}

} // namespace

TEST(GeneratorLifecycle, EnabledStreamsWithoutSleepDisabledIsSilentSleepsAndResumesWhereItStopped)
{
    for (const Generator& g : generators()) {
        SCOPED_TRACE(name(g));
        const auto reference = continuousRun(g, 8);
        AudioTestHost host;
        host.sleepCountdownValue = 100;
        GeneratorObject o(g, host);
        ASSERT_TRUE(o.object.ok());

        // Enabled at 0: every output reported streaming from 0, in pin order.
        host.clear();
        o.object.process(64, EventList().boolValue(0, 0, true));
        std::string expected;
        for (int32_t pin : g.outputs)
            expected += expect::streaming(0, pin, true);
        EXPECT_EQ(expected, reportsAndCountdowns(host));
        EXPECT_TRUE(anyNonZero(o.outputs(g)));

        // No input streams, yet an enabled generator never asks to sleep.
        for (int b = 1; b < 4; ++b) {
            o.object.process(64);
            EXPECT_TRUE(anyNonZero(o.outputs(g)));
        }
        EXPECT_EQ(0, host.count(HostCall::RequestSleep));

        // Disabled at 32: reported static there, zeros from there, then asleep once the
        // host's countdown of 100 frames has run out.
        host.clear();
        o.object.process(64, EventList().boolValue(32, 0, false));
        expected.clear();
        for (int32_t pin : g.outputs)
            expected += expect::countdown(100) + expect::streaming(32, pin, false);
        EXPECT_EQ(expected, reportsAndCountdowns(host));
        for (int32_t pin : g.outputs)
            for (int32_t i = 0; i < 32; ++i)
                ASSERT_EQ(reference.at(pin)[static_cast<size_t>(4 * 64 + i)], o.object.buffer(pin)[i]) << i;
        EXPECT_FALSE(anyNonZero(o.outputs(g, 32, 64)));
        o.object.process(64);
        EXPECT_FALSE(anyNonZero(o.outputs(g)));
        EXPECT_EQ(0, host.count(HostCall::RequestSleep));
        o.object.process(64);
        EXPECT_EQ(1, host.count(HostCall::RequestSleep));

        // Enabled again: the output continues from the sample where it stopped.
        o.object.process(64, EventList().boolValue(0, 0, true));
        for (int32_t pin : g.outputs)
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(reference.at(pin)[static_cast<size_t>(4 * 64 + 32 + i)], o.object.buffer(pin)[i]) << i;
        EXPECT_EQ("", o.object.guardDamage());
    }
}

TEST(GeneratorLifecycle, UnusableSampleRateRendersSilenceUntilAUsableOneArrives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Generator& g : generators()) {
        if (std::u16string(g.id) == u"Velna-Noise")
            continue; // needs no rate
        const auto reference = continuousRun(g, 1);
        for (float rate : {0.0f, -48000.0f, nan, inf, 1e-45f}) {
            SCOPED_TRACE(testing::Message() << name(g) << " rate " << rate);
            AudioTestHost host;
            host.sampleRate = rate;
            host.sleepCountdownValue = 1000; // a silenced saw allows sleep; keep it rendering
            GeneratorObject o(g, host);
            ASSERT_TRUE(o.object.ok());
            o.object.process(64, EventList().boolValue(0, 0, true));
            EXPECT_FALSE(anyNonZero(o.outputs(g)));

            // The rate arrives where each generator reads it; nothing moved while silent.
            host.sampleRate = 48000.0f;
            if (g.readsRateInPrepare)
                o.object.prepare();
            o.object.process(64, g.readsRateOnEnable ? EventList().boolValue(0, 0, true) : EventList());
            for (int32_t pin : g.outputs)
                for (int32_t i = 0; i < 64; ++i)
                    ASSERT_EQ(reference.at(pin)[static_cast<size_t>(i)], o.object.buffer(pin)[i]) << i;
        }
    }
}
