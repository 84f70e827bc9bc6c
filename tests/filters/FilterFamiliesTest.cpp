// What the Sallen-Key, state-variable, EQ and phaser filters share around their maths, checked
// on every one of them: settling to static on every output, the enable switch keeping the
// state, the first span ramping from zero, the stereo channels, unusable sample rates,
// non-finite samples and coefficients, and blocks of 0 frames.
#include "FamilyRig.h"

#include <limits>

using namespace kvtest;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct Module {
    FamilyPins pins;
    int32_t selector;
    std::vector<float> controls; // mild settings under which a constant input settles
    float firstSample;           // the first output sample for an input of 1 (ramps from 0)
    int32_t badControl;          // index of a control whose value below spoils a coefficient (-1: none
                                 // can): an infinite damping or feedback, or a subnormal drive gain
    float badValue;
};

// Mono and stereo form of each family, in pairs.
std::vector<Module> modules()
{
    return {
        {phaserMono(), 4, {0.6f, 0.2f, 0.5f}, 0.0f, 1, -1.0f},
        {phaserStereo(), 4, {0.6f, 0.6f, 0.2f, 0.5f}, 0.0f, 2, -1.0f},
        {monoLayout(u"Velna-EQ Filter"), 1, {0.6f, 0.1f, 0.1f}, 1.0f, -1, 0.0f},
        {stereoLayout(u"Velna-EQ Filter Stereo"), 1, {0.6f, 0.1f, 0.1f}, 1.0f, -1, 0.0f},
        {monoLayout(u"Velna-EQ Filter"), 2, {0.6f, 0.1f, 0.1f}, 0.0f, -1, 0.0f},
        {stereoLayout(u"Velna-EQ Filter Stereo"), 2, {0.6f, 0.1f, 0.1f}, 0.0f, -1, 0.0f},
        {monoLayout(u"Velna-EQ Filter"), 0, {0.6f, 0.1f, 0.1f}, 1.0f, -1, 0.0f},
        {stereoLayout(u"Velna-EQ Filter Stereo"), 0, {0.6f, 0.1f, 0.1f}, 1.0f, -1, 0.0f},
        {monoLayout(u"Velna-Sallen-Key Filter"), 0, {0.6f, 0.2f, 0.8f}, 0.0f, 2, -30.0f},
        {stereoLayout(u"Velna-Sallen-Key Filter Stereo"), 0, {0.6f, 0.2f, 0.8f}, 0.0f, 1, -1000.0f},
        {monoLayout(u"Velna-SV Filter"), 0, {0.6f, 0.2f, 0.8f}, 0.0f, 2, -40.0f},
        {stereoLayout(u"Velna-SV Filter Stereo"), 0, {0.6f, 0.2f, 0.8f}, 0.0f, 2, -30.0f},
    };
}

std::string name(const Module& m)
{
    std::string s;
    for (const char16_t* c = m.pins.identifier; *c; ++c)
        s += static_cast<char>(*c);
    return s + ", selector " + std::to_string(m.selector);
}

// The module at a rate with its controls held.
struct FamilyRun {
    FamilyRun(const Module& module, float rate = 48000.0f) : m(module), rig(module.pins.identifier, rate)
    {
        EXPECT_TRUE(rig.ok());
        for (size_t k = 0; k < m.controls.size(); ++k)
            rig.fill(m.pins.controls[k], m.controls[k]);
    }
    // Every signal input from x.
    void input(const std::function<float(int32_t)>& x, int32_t frames = 64)
    {
        for (int32_t in : m.pins.inputs)
            for (int32_t i = 0; i < frames; ++i)
                rig.buffer(in)[i] = x(i);
    }
    // One block of a sine (phase from the block count); the first block enables with streaming.
    std::vector<float> sineBlock(const EventList& extra = EventList())
    {
        const int32_t b = blocks++;
        input([b](int32_t i) { return std::sin(0.07f * static_cast<float>(b * 64 + i)); });
        rig.process(64, b == 0 ? enableStreaming(m.pins, m.selector) : extra);
        return outputs();
    }
    // Every output of the last block, in pin order.
    std::vector<float> outputs()
    {
        std::vector<float> out;
        for (int32_t o : m.pins.outputs)
            out.insert(out.end(), rig.buffer(o), rig.buffer(o) + 64);
        return out;
    }
    const Module& m;
    FilterRig rig;
    int32_t blocks = 0;
};

TEST(FilterFamilies, EveryOutputSettlesThenAllGoStaticTogether)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        FamilyRun run(m);
        run.input([](int32_t) { return 0.25f; });
        run.rig.process(64, enableStreaming(m.pins, m.selector));
        run.rig.process(64);
        EventList stop;
        for (int32_t in : m.pins.inputs)
            stop.streamOff(0, in);
        for (int32_t in : m.pins.controls)
            stop.streamOff(0, in);
        run.rig.process(64, stop);

        std::vector<float> last;
        int32_t block = 0;
        for (; block < 400; ++block) {
            last.clear();
            for (int32_t o : m.pins.outputs)
                last.push_back(run.rig.buffer(o)[63]);
            run.rig.host.clear();
            run.rig.process(64);
            if (!run.rig.reports().empty())
                break;
        }
        ASSERT_LT(block, 400) << "never went static";
        const std::vector<HostCall> reports = run.rig.reports();
        ASSERT_EQ(m.pins.outputs.size(), reports.size());
        for (size_t o = 0; o < reports.size(); ++o) {
            EXPECT_EQ(m.pins.outputs[o], reports[o].pinId);
            EXPECT_FALSE(reports[o].streaming);
            EXPECT_EQ(0, reports[o].position);
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(last[o], run.rig.buffer(m.pins.outputs[o])[i]);
        }
        // A control event brings the filter back, every output streaming at the event.
        run.rig.host.clear();
        run.rig.process(64, EventList().value(10, m.pins.selector, m.selector));
        const std::vector<HostCall> again = run.rig.reports();
        ASSERT_EQ(m.pins.outputs.size(), again.size());
        for (const HostCall& r : again) {
            EXPECT_TRUE(r.streaming);
            EXPECT_EQ(10, r.position);
        }
    }
}

TEST(FilterFamilies, DisablingSilencesAndReenablingContinuesFromTheKeptState)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        FamilyRun paused(m), straight(m);
        paused.sineBlock();
        straight.sineBlock();
        paused.rig.host.clear();
        paused.rig.process(64, EventList().boolValue(0, m.pins.enable, false));
        for (float v : paused.outputs()) // silence, unless the disabled module slept
            ASSERT_TRUE(v == 0.0f || isSentinel(v));
        const std::vector<HostCall> reports = paused.rig.reports();
        ASSERT_EQ(m.pins.outputs.size(), reports.size());
        for (const HostCall& r : reports)
            EXPECT_FALSE(r.streaming);
        // The next block of the one that paused equals the next block of the one that did not.
        EXPECT_EQ(straight.sineBlock(), paused.sineBlock(EventList().boolValue(0, m.pins.enable, true)));
    }
}

TEST(FilterFamilies, FirstSpanAfterConstructionRampsFromZero)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        FamilyRun run(m);
        run.input([](int32_t) { return 1.0f; });
        run.rig.process(64, enableStreaming(m.pins, m.selector));
        for (int32_t o : m.pins.outputs)
            EXPECT_EQ(m.firstSample, run.rig.buffer(o)[0]);
    }
}

TEST(FilterFamilies, StereoLeftMatchesMonoAndASilentRightStaysSilent)
{
    const std::vector<Module> all = modules();
    for (size_t k = 0; k + 1 < all.size(); k += 2) {
        const Module& mono = all[k];
        const Module& stereo = all[k + 1];
        SCOPED_TRACE(name(stereo));
        FamilyRun monoRun(mono), stereoRun(stereo);
        for (int32_t block = 0; block < 6; ++block) {
            const int32_t b = block;
            auto sine = [b](int32_t i) { return std::sin(0.07f * static_cast<float>(b * 64 + i)); };
            monoRun.input(sine);
            stereoRun.input(sine);
            for (int32_t i = 0; i < 64; ++i)
                stereoRun.rig.buffer(stereo.pins.inputs[1])[i] = 0.0f;
            monoRun.rig.process(64, block == 0 ? enableStreaming(mono.pins, mono.selector) : EventList());
            stereoRun.rig.process(64, block == 0 ? enableStreaming(stereo.pins, stereo.selector) : EventList());
            for (int32_t i = 0; i < 64; ++i) {
                ASSERT_EQ(monoRun.rig.buffer(mono.pins.outputs[0])[i], stereoRun.rig.buffer(stereo.pins.outputs[0])[i])
                    << "block " << block << ", frame " << i;
                ASSERT_EQ(0.0f, stereoRun.rig.buffer(stereo.pins.outputs[1])[i]);
            }
        }
    }
}

TEST(FilterFamilies, SilentUntilAUsableRateThenUnusableRatesKeepTheConstants)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        FamilyRun reference(m);
        std::vector<std::vector<float>> expected;
        for (int32_t block = 0; block < 4; ++block)
            expected.push_back(reference.sineBlock());

        for (float rate : {0.0f, -48000.0f, nan, inf}) {
            // Unusable from the start: silence.
            FamilyRun late(m, rate);
            for (float v : late.sineBlock())
                ASSERT_EQ(0.0f, v) << "rate " << rate;
            // Unusable later: the constants of the usable rate stay.
            FamilyRun kept(m);
            for (int32_t block = 0; block < 4; ++block) {
                if (block == 2) {
                    kept.rig.host.sampleRate = rate;
                    kept.rig.object->prepare();
                }
                ASSERT_EQ(expected[static_cast<size_t>(block)], kept.sineBlock()) << "rate " << rate;
            }
        }
    }
}

TEST(FilterFamilies, NonFiniteCoefficientKeepsThePreviousSpansValues)
{
    for (const Module& m : modules()) {
        if (m.badControl < 0)
            continue;
        SCOPED_TRACE(name(m));
        FamilyRun reference(m), spoiled(m);
        for (int32_t block = 0; block < 4; ++block) {
            if (block == 2)
                spoiled.rig.fill(m.pins.controls[static_cast<size_t>(m.badControl)], m.badValue);
            ASSERT_EQ(reference.sineBlock(), spoiled.sineBlock()) << "block " << block;
        }
    }
}

TEST(FilterFamilies, PitchAboveTheCutoffLimitActsAsTheLimit)
{
    // At 48 kHz a pitch of 9 is far past every family's cutoff limit, and takes the
    // state-variable damping argument (pitch + 0.95) x resonance to its own limit as well;
    // larger and infinite pitches give the same samples.
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        const size_t pitches = m.pins.controls.size() == 4 ? 2 : 1; // the stereo phaser has two
        auto run = [&](float pitch) {
            FamilyRun r(m);
            for (size_t k = 0; k < pitches; ++k)
                r.rig.fill(m.pins.controls[k], pitch);
            std::vector<float> out;
            for (int32_t block = 0; block < 3; ++block) {
                const std::vector<float> b = r.sineBlock();
                out.insert(out.end(), b.begin(), b.end());
            }
            return out;
        };
        const std::vector<float> atLimit = run(9.0f);
        EXPECT_EQ(atLimit, run(40.0f));
        EXPECT_EQ(atLimit, run(inf));
        EXPECT_NE(atLimit, run(0.9f));
    }
}

TEST(FilterFamilies, NonFiniteInputSampleSpoilsOnlyItsOwnSpan)
{
    for (const Module& m : modules()) {
        for (float bad : {nan, inf, -inf}) {
            SCOPED_TRACE(name(m));
            FamilyRun run(m);
            run.sineBlock();
            run.input([bad](int32_t i) { return i == 10 ? bad : 0.5f; });
            run.rig.process(64);
            for (int32_t block = 0; block < 3; ++block) {
                for (float v : run.sineBlock())
                    ASSERT_TRUE(std::isfinite(v)) << "input " << bad << ", block " << block;
            }
        }
    }
}

TEST(FilterFamilies, ZeroFrameBlocksChangeNothing)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(name(m));
        FamilyRun reference(m), interrupted(m);
        for (int32_t block = 0; block < 4; ++block) {
            if (block == 2) {
                interrupted.rig.process(0);
                interrupted.rig.process(0, EventList().value(0, m.pins.selector, m.selector));
            }
            ASSERT_EQ(reference.sineBlock(), interrupted.sineBlock()) << "block " << block;
        }
    }
}

} // namespace
