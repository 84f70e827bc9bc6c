// What every filter module of the module table does around its maths, with each family's
// settings listed once for its mono and stereo modules: settling on quiet inputs and reporting
// every output static together, a pin event bringing the working routine back, the enable switch
// keeping the state and allowing sleep, the first span ramping from the previous (zero) values,
// stereo left as the mono filter with the right kept apart, unusable sample rates, a pitch past
// the cutoff limit, non-finite samples and controls, and blocks of 0 frames.
#include "FilterTestHost.h"

#include <functional>
#include <limits>

using namespace kvtest;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// A control value that would spoil a coefficient: the span keeps the previous span's values.
struct BadControl {
    size_t control; // index among the family's controls
    float value;
};

// Selector values, and the first output sample they give for an input of 1 (NaN: not ramped
// from 0).
struct Setting {
    std::vector<int32_t> selectors;
    float firstSample;
};

// Settings under which the family's filters are lively but well damped and settle on a constant
// input. The controls are the mono module's, pitch first; a stereo module with more controls
// has further pitches in front (the phaser's right channel), which take the first one's value.
struct Family {
    const char16_t* mono; // the mono module's identifier; the stereo one adds " Stereo"
    std::vector<Setting> settings;
    std::vector<float> controls;
    bool linear; // a NaN input sample shows in the outputs of its span
    std::vector<BadControl> badControls;
};

const std::vector<Family>& families()
{
    const std::vector<float> driven{0.6f, 0.2f, 0.8f}, fourStage{0.9f, 0.3f, 0.8f}, eq{0.6f, 0.1f, 0.1f};
    const std::vector<BadControl> fourStageBad{{1, nan}, {1, inf}, {1, -inf}, {2, nan}, {2, -inf}};
    static const std::vector<Family> all{
        {u"Velna-1-Pole Eco", {{{0}, 0.0f}, {{1}, 1.0f}}, {0.6f}, true, {}},
        {u"Velna-Butterworth Filter", {{{0, 2}, nan}, {{3, 3}, nan}}, {0.9f, 0.3f}, true, {{1, nan}}},
        {u"Velna-Crossover Filter", {{{2}, nan}, {{3}, nan}}, {0.9f}, true, {}},
        {u"Velna-Diode Filter", {{{0}, nan}, {{4}, nan}}, fourStage, false, fourStageBad},
        {u"Velna-EQ Filter", {{{1}, 1.0f}, {{2}, 0.0f}, {{0}, 1.0f}}, eq, true, {}},
        {u"Velna-Ladder Filter", {{{0}, nan}, {{6}, nan}}, fourStage, false, fourStageBad},
        {u"Velna-Phaser", {{{4}, 0.0f}}, {0.6f, 0.2f, 0.5f}, true, {{1, -1.0f}}},
        {u"Velna-Sallen-Key Filter", {{{0}, 0.0f}}, driven, false, {{2, -30.0f}, {1, -1000.0f}}},
        {u"Velna-SV Filter", {{{0}, 0.0f}}, driven, false, {{2, -30.0f}}},
    };
    return all;
}

// A filter module of the table under one setting of its family.
struct Case {
    const char16_t* identifier;
    const Family* family;
    std::vector<int32_t> selectors;
    float firstSample;
    std::vector<float> controls; // a value for each control of the module
    size_t pitches;              // the leading controls that are pitches
    std::vector<BadControl> badControls; // indices among the module's controls
};

// Every filter module of the table under every setting of its family.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const ModuleInfo& row : moduleTable()) {
        if (row.deliverable != "Velna-Filters")
            continue;
        const Family* family = nullptr;
        for (const Family& f : families())
            if (row.identifier == f.mono || row.identifier == std::u16string(f.mono) + u" Stereo")
                family = &f;
        if (!family) {
            ADD_FAILURE() << row.name() << " has no family here";
            continue;
        }
        const size_t extra = layoutOf(row.identifier.c_str()).controls.size() - family->controls.size();
        std::vector<float> controls(extra, family->controls[0]);
        controls.insert(controls.end(), family->controls.begin(), family->controls.end());
        std::vector<BadControl> bad = family->badControls;
        for (BadControl& b : bad)
            b.control += extra;
        for (const Setting& s : family->settings)
            all.push_back({row.identifier.c_str(), family, s.selectors, s.firstSample, controls, 1 + extra, bad});
    }
    return all;
}

// The module with its controls held, a sine per channel block by block.
struct FilterRun {
    explicit FilterRun(const Case& c, float rate = 48000.0f) : k(c), l(layoutOf(c.identifier)), rig(c.identifier, rate)
    {
        EXPECT_TRUE(rig.ok());
        for (size_t i = 0; i < l.controls.size(); ++i)
            rig.fill(l.controls[i], k.controls[i]);
    }
    std::string name() const { return l.name() + ", selector " + std::to_string(k.selectors[0]); }
    void input(const std::function<float(size_t, int32_t)>& x)
    {
        for (size_t c = 0; c < l.inputs.size(); ++c)
            for (int32_t i = 0; i < 64; ++i)
                rig.buffer(l.inputs[c])[i] = x(c, i);
    }
    // One block of a sine per channel (phase from the block count); the first block enables
    // with everything streaming, later ones take extra events.
    std::vector<float> sineBlock(const EventList& extra = EventList())
    {
        const int32_t b = blocks++;
        input([b](size_t c, int32_t i) { return std::sin(0.1f * static_cast<float>(b * 64 + i) + static_cast<float>(c)); });
        rig.process(64, b == 0 ? enableStreaming(l, k.selectors) : extra);
        return outputs();
    }
    // Six blocks of every output, with disturb called before block 2.
    std::vector<float> sineBlocks(const std::function<void(FilterRun&)>& disturb)
    {
        std::vector<float> out;
        for (int32_t block = 0; block < 6; ++block) {
            if (block == 2)
                disturb(*this);
            const std::vector<float> b = sineBlock();
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    std::vector<float> outputs()
    {
        std::vector<float> out;
        for (int32_t o : l.outputs)
            out.insert(out.end(), rig.buffer(o), rig.buffer(o) + 64);
        return out;
    }
    EventList quiet() const
    {
        EventList e;
        for (int32_t in : l.inputs)
            e.streamOff(0, in);
        for (int32_t in : l.controls)
            e.streamOff(0, in);
        return e;
    }

    const Case& k;
    const FilterLayout l;
    FilterRig rig;
    int32_t blocks = 0;
};

TEST(FilterModules, QuietInputsSettleThenEveryOutputGoesStaticTogetherUntilAPinEvent)
{
    for (const Case& c : cases()) {
        for (bool startStreaming : {false, true}) {
            FilterRun run(c);
            SCOPED_TRACE(run.name() + (startStreaming ? ", streaming first" : ""));
            run.input([](size_t, int32_t) { return 0.25f; });
            EventList enable;
            enable.boolValue(0, run.l.enable, true);
            for (size_t s = 0; s < run.l.selectors.size(); ++s)
                enable.value(0, run.l.selectors[s], c.selectors[s]);
            run.rig.process(64, startStreaming ? enableStreaming(run.l, c.selectors) : enable);
            expectReports(run.rig.reports(), run.l, true, 0);
            if (startStreaming) {
                run.rig.process(64);
                run.rig.process(64, run.quiet());
            }
            int32_t staticBlock = 0;
            std::vector<float> last(run.l.outputs.size());
            for (int32_t block = 1; block < 400 && staticBlock == 0; ++block) {
                for (size_t o = 0; o < last.size(); ++o)
                    last[o] = run.rig.buffer(run.l.outputs[o])[63];
                run.rig.host.clear();
                run.rig.process(64);
                if (!run.rig.reports().empty())
                    staticBlock = block;
            }
            ASSERT_GT(staticBlock, startStreaming ? 0 : 1) << "never settled, or went static at once";
            expectReports(run.rig.reports(), run.l, false, 0);
            for (size_t o = 0; o < last.size(); ++o)
                for (int32_t i = 0; i < 64; ++i)
                    ASSERT_EQ(last[o], run.rig.buffer(run.l.outputs[o])[i]) << "output " << o << ", frame " << i;
            EXPECT_EQ(0, run.rig.host.count(HostCall::RequestSleep)); // enabled filters never ask to sleep
            // A selector event brings the filter back, every output streaming at the event.
            run.rig.host.clear();
            run.rig.process(64, EventList().value(10, run.l.selector, c.selectors[0]));
            expectReports(run.rig.reports(), run.l, true, 10);
        }
    }
}

TEST(FilterModules, DisablingSilencesReportsStaticKeepsTheStateAndAllowsSleep)
{
    for (const Case& c : cases()) {
        FilterRun paused(c), straight(c);
        SCOPED_TRACE(paused.name());
        paused.rig.host.sleepCountdownValue = 1000;
        paused.sineBlock();
        straight.sineBlock();
        paused.rig.host.clear();
        paused.rig.process(64, EventList().boolValue(0, paused.l.enable, false));
        for (float v : paused.outputs()) // silence, unless the disabled module slept
            ASSERT_TRUE(v == 0.0f || isSentinel(v));
        expectReports(paused.rig.reports(), paused.l, false, 0);
        // Re-enabled, the next block equals the next block of the filter that never paused; the
        // section chains (Butterworth, crossover) restart at rest instead.
        const std::vector<float> resumed = paused.sineBlock(EventList().boolValue(0, paused.l.enable, true));
        const std::string name = paused.l.name();
        if (name.find("Butterworth") == std::string::npos && name.find("Crossover") == std::string::npos) {
            ASSERT_EQ(straight.sineBlock(), resumed);
        }
        // Disabled within a block: silence from the event on.
        paused.rig.host.clear();
        paused.sineBlock(EventList().boolValue(10, paused.l.enable, false));
        expectReports(paused.rig.reports(), paused.l, false, 10);
        for (int32_t out : paused.l.outputs) {
            EXPECT_NE(0.0f, paused.rig.buffer(out)[9]);
            for (int32_t i = 10; i < 64; ++i)
                ASSERT_EQ(0.0f, paused.rig.buffer(out)[i]) << "frame " << i;
        }
        for (int block = 0; block < 20; ++block)
            paused.rig.process(64);
        EXPECT_GE(paused.rig.host.count(HostCall::RequestSleep), 1);
    }
}

TEST(FilterModules, FirstSpanAfterConstructionRampsFromZero)
{
    for (const Case& c : cases()) {
        if (std::isnan(c.firstSample))
            continue;
        FilterRun run(c);
        SCOPED_TRACE(run.name());
        run.input([](size_t, int32_t) { return 1.0f; });
        run.rig.process(64, enableStreaming(run.l, c.selectors));
        for (int32_t o : run.l.outputs)
            EXPECT_EQ(c.firstSample, run.rig.buffer(o)[0]);
    }
}

TEST(FilterModules, StereoLeftIsTheMonoFilterAndASilentRightStaysSilent)
{
    const std::vector<Case> all = cases();
    for (const Case& stereo : all) {
        const std::u16string monoId = stereo.family->mono;
        if (stereo.identifier == monoId)
            continue;
        const Case* mono = nullptr;
        for (const Case& m : all)
            if (m.identifier == monoId && m.selectors == stereo.selectors)
                mono = &m;
        ASSERT_NE(nullptr, mono);
        FilterRun one(*mono), two(stereo);
        SCOPED_TRACE(two.name());
        const std::vector<int32_t> selectors = stereo.selectors;
        for (int32_t block = 0; block < 6; ++block) {
            const int32_t b = block;
            auto x = [b](size_t, int32_t i) { return 0.8f * std::sin(0.07f * static_cast<float>(b * 64 + i)) + 0.3f; };
            one.input(x);
            two.input([&x](size_t c, int32_t i) { return c == 0 ? x(0, i) : 0.0f; });
            // The controls move from block to block; a stereo filter's extra pitch (the phaser's
            // right channel) follows the left one.
            const size_t extra = two.l.controls.size() - one.l.controls.size();
            auto value = [&](size_t m) { return mono->controls[m] - 0.05f * static_cast<float>(b); };
            for (size_t m = 0; m < one.l.controls.size(); ++m)
                one.rig.fill(one.l.controls[m], value(m));
            for (size_t k = 0; k < two.l.controls.size(); ++k)
                two.rig.fill(two.l.controls[k], value(k <= extra ? 0 : k - extra));
            one.rig.process(64, block == 0 ? enableStreaming(one.l, selectors) : EventList());
            two.rig.process(64, block == 0 ? enableStreaming(two.l, selectors) : EventList());
            for (size_t o = 0; o < one.l.outputs.size(); ++o)
                for (int32_t i = 0; i < 64; ++i) {
                    ASSERT_EQ(one.rig.buffer(one.l.output(0, o))[i], two.rig.buffer(two.l.output(0, o))[i])
                        << "block " << block << ", output " << o << ", frame " << i;
                    ASSERT_EQ(0.0f, two.rig.buffer(two.l.output(1, o))[i]);
                }
        }
    }
}

TEST(FilterModules, SilentUntilAUsableRateThenUnusableRatesKeepTheConstants)
{
    for (const Case& c : cases()) {
        for (float rate : {0.0f, -1.0f, nan, inf}) {
            FilterRun run(c, rate);
            SCOPED_TRACE(::testing::Message() << run.name() << ", rate " << rate);
            run.input([](size_t, int32_t) { return 1.0f; });
            run.rig.process(64, enableStreaming(run.l, c.selectors));
            for (float v : run.outputs())
                ASSERT_EQ(0.0f, v);
            run.rig.host.sampleRate = 48000.0f;
            run.rig.object->prepare();
            run.rig.process(64);
            run.rig.process(64);
            bool sounds = false;
            for (int32_t out : run.l.outputs)
                sounds = sounds || run.rig.buffer(out)[63] != 0.0f;
            EXPECT_TRUE(sounds);
        }
        const std::vector<float> reference = FilterRun(c).sineBlocks([](FilterRun&) {});
        // 1e-40 passes as a rate but gives non-finite constants: the span before's stay.
        for (float rate : {0.0f, -48000.0f, nan, inf, 1e-40f}) {
            FilterRun run(c);
            const std::vector<float> out = run.sineBlocks([rate](FilterRun& r) {
                r.rig.host.sampleRate = rate;
                r.rig.object->prepare();
            });
            EXPECT_EQ(reference, out) << run.name() << ", rate " << rate;
        }
    }
}

TEST(FilterModules, PitchAboveTheCutoffLimitActsAsTheLimit)
{
    // At 48 kHz a pitch of 9 is far past every filter's cutoff limit, and takes the
    // state-variable damping argument (pitch + 0.95) x resonance to its own limit as well;
    // larger and infinite pitches give the same samples, an ordinary one others.
    for (const Case& c : cases()) {
        auto run = [&c](float pitch) {
            FilterRun r(c);
            for (size_t k = 0; k < c.pitches; ++k)
                r.rig.fill(r.l.controls[k], pitch);
            return r.sineBlocks([](FilterRun&) {});
        };
        const std::vector<float> atLimit = run(9.0f);
        EXPECT_EQ(atLimit, run(40.0f)) << layoutOf(c.identifier).name();
        EXPECT_EQ(atLimit, run(inf)) << layoutOf(c.identifier).name();
        EXPECT_NE(atLimit, run(0.5f)) << layoutOf(c.identifier).name();
    }
}

TEST(FilterModules, NonFiniteInputSampleSpoilsOnlyItsOwnSpan)
{
    // A constant input, one bad sample in the second block; afterwards the filter converges on
    // the constant again, restarted from zero where its state was spoiled.
    for (const Case& c : cases()) {
        auto run = [&c](float bad, bool* spoiled) {
            FilterRun r(c);
            r.input([](size_t, int32_t) { return 0.5f; });
            r.rig.process(64, enableStreaming(r.l, c.selectors));
            for (int32_t in : r.l.inputs)
                r.rig.buffer(in)[10] = bad;
            r.rig.process(64);
            if (spoiled) {
                *spoiled = false;
                for (float v : r.outputs())
                    *spoiled = *spoiled || !std::isfinite(v);
            }
            for (int32_t in : r.l.inputs)
                r.rig.buffer(in)[10] = 0.5f;
            for (int block = 0; block < 200; ++block)
                r.rig.process(64);
            std::vector<float> last;
            for (int32_t o : r.l.outputs)
                last.push_back(r.rig.buffer(o)[63]);
            return last;
        };
        const std::vector<float> clean = run(0.5f, nullptr);
        for (float bad : {nan, inf, -inf, 1e30f}) {
            SCOPED_TRACE(::testing::Message() << layoutOf(c.identifier).name() << ", input " << bad);
            bool spoiled = false;
            const std::vector<float> last = run(bad, &spoiled);
            if (c.family->linear && bad != 1e30f) {
                EXPECT_TRUE(spoiled);
            }
            ASSERT_EQ(clean.size(), last.size());
            for (size_t o = 0; o < last.size(); ++o)
                EXPECT_NEAR(clean[o], last[o], 1e-4f) << "output " << o;
        }
    }
}

TEST(FilterModules, NonFiniteControlKeepsThePreviousSpansValues)
{
    // From block 2 on, a control that would make a coefficient non-finite: the filter runs on the
    // values of the block before, exactly as if the control had not moved.
    for (const Case& c : cases()) {
        const std::vector<float> reference = FilterRun(c).sineBlocks([](FilterRun&) {});
        for (const BadControl& bad : c.badControls) {
            FilterRun run(c);
            const std::vector<float> out =
                run.sineBlocks([&bad](FilterRun& r) { r.rig.fill(r.l.controls[bad.control], bad.value); });
            EXPECT_EQ(reference, out) << run.name() << ", control " << bad.control << " " << bad.value;
        }
    }
}

TEST(FilterModules, ZeroFrameBlocksChangeNothing)
{
    for (const Case& c : cases()) {
        const std::vector<float> reference = FilterRun(c).sineBlocks([](FilterRun&) {});
        FilterRun run(c);
        const std::vector<float> out = run.sineBlocks([&c](FilterRun& r) {
            r.rig.process(0);
            r.rig.process(0, EventList().value(0, r.l.selector, c.selectors[0]));
            r.rig.process(0);
        });
        EXPECT_EQ(reference, out) << run.name();
    }
}

} // namespace
