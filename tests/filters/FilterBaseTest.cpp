// What every filter does around its maths, shown through the 1-pole pair: the enable switch,
// settling once no input streams, static outputs, and the host's float mode left alone.
#include "FilterTestHost.h"

#include <limits>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

using namespace kvtest;

namespace {

const FilterLayout monoPins = layoutOf(u"Velna-1-Pole Eco");
const FilterLayout stereoPins = layoutOf(u"Velna-1-Pole Eco Stereo");

struct Module {
    const char16_t* identifier;
    const FilterLayout& pins;
};
const Module modules[] = {{u"Velna-1-Pole Eco", monoPins}, {u"Velna-1-Pole Eco Stereo", stereoPins}};

// Enabled, every input streaming; the host grants a long sleep countdown.
EventList enableStreaming(const FilterLayout& pins)
{
    EventList e;
    e.boolValue(0, pins.enable, true);
    for (int32_t in : pins.inputs)
        e.streamOn(0, in);
    e.streamOn(0, pins.controls[0]);
    return e;
}

TEST(FilterBase, QuietInputsSettleForThirtyTwoSamplesThenGoStatic)
{
    // {block frames, time at which the input stops streaming, blocks until the static report}.
    struct Case {
        int32_t frames, stopAt, blocksToStatic;
    };
    const Case cases[] = {{64, 0, 1}, {64, 40, 2}, {64, 63, 2}, {16, 0, 2}, {16, 8, 3}, {32, 0, 1}};
    for (const Module& m : modules) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << m.pins.outputs.size() << " outputs, blocks of " << c.frames
                                              << ", input stops at " << c.stopAt);
            FilterRig rig(m.identifier);
            ASSERT_TRUE(rig.ok());
            for (int32_t in : m.pins.inputs)
                rig.fill(in, 0.25f);
            rig.fill(m.pins.controls[0], 2.0f); // cutoff at its limit: the output is the constant input
            rig.process(c.frames, enableStreaming(m.pins));
            rig.process(c.frames);
            rig.host.clear();

            EventList stop;
            for (int32_t in : m.pins.inputs)
                stop.streamOff(c.stopAt, in);
            stop.streamOff(c.stopAt, m.pins.controls[0]);
            rig.process(c.frames, stop);
            // Each stream event re-reports the outputs streaming at its time.
            expectReports(rig.reports(), m.pins, true, c.stopAt);

            for (int32_t block = 1; block < c.blocksToStatic; ++block) {
                rig.host.clear();
                rig.process(c.frames);
                EXPECT_TRUE(rig.reports().empty()) << "static too early, block " << block;
            }
            std::vector<float> last;
            for (int32_t out : m.pins.outputs)
                last.push_back(rig.buffer(out)[c.frames - 1]);

            rig.host.clear();
            rig.process(c.frames);
            expectReports(rig.reports(), m.pins, false, 0);
            // Static outputs hold the last sample the filter rendered, in every frame.
            for (size_t o = 0; o < last.size(); ++o)
                for (int32_t i = 0; i < c.frames; ++i)
                    ASSERT_EQ(last[o], rig.buffer(m.pins.outputs[o])[i]) << "frame " << i;
        }
    }
}

TEST(FilterBase, OutputStillMovingKeepsTheFilterSettling)
{
    // Input held at 1 without streaming, cutoff low: the low-pass creeps towards 1 for hundreds
    // of samples; the filter goes static only once its output has stopped moving.
    FilterRig rig(u"Velna-1-Pole Eco");
    ASSERT_TRUE(rig.ok());
    rig.fill(2, 1.0f);
    rig.fill(3, 0.3f);
    EventList enable;
    enable.boolValue(0, 0, true);
    rig.process(64, enable);

    std::vector<float> previous(rig.buffer(4), rig.buffer(4) + 64);
    int32_t staticBlock = 0;
    for (int32_t block = 1; block < 400 && staticBlock == 0; ++block) {
        rig.host.clear();
        rig.process(64);
        if (rig.reports().empty()) {
            previous.assign(rig.buffer(4), rig.buffer(4) + 64);
            continue;
        }
        staticBlock = block;
        expectReports(rig.reports(), monoPins, false, 0);
        EXPECT_LE(std::fabs(previous[63] - previous[62]), 0.000001f);
        EXPECT_EQ(previous[63], rig.buffer(4)[0]);
        EXPECT_EQ(previous[63], rig.buffer(4)[63]);
    }
    EXPECT_GT(staticBlock, 5) << "went static while the output still moved";
    EXPECT_NEAR(1.0f, rig.buffer(4)[0], 0.00005f);
}

TEST(FilterBase, OnlyTheRemainingCountdownOfASpanIsWatched)
{
    // The input stops streaming at 40 of a 64-frame block: 8 samples of the countdown remain.
    // The next block steps its (static) input at stepAt; the output follows it at once.
    const struct {
        int32_t stepAt, blocksToStatic;
    } cases[] = {{40, 1}, {56, 1}, {57, 2}, {63, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step at " << c.stepAt);
        FilterRig rig(u"Velna-1-Pole Eco");
        ASSERT_TRUE(rig.ok());
        rig.fill(2, 0.25f);
        rig.fill(3, 2.0f);
        rig.process(64, enableStreaming(monoPins));
        rig.process(64);
        rig.process(64, EventList().streamOff(40, 2).streamOff(40, 3));
        for (int32_t i = c.stepAt; i < 64; ++i)
            rig.buffer(2)[i] = 0.5f;
        rig.host.clear();
        rig.process(64);
        EXPECT_EQ(0.5f, rig.buffer(4)[c.stepAt]);
        rig.fill(2, 0.5f);
        for (int32_t block = 1; block < c.blocksToStatic; ++block)
            rig.process(64);
        EXPECT_TRUE(rig.reports().empty());
        rig.process(64);
        expectReports(rig.reports(), monoPins, false, 0);
        EXPECT_EQ(0.5f, rig.buffer(4)[0]);
    }
}

TEST(FilterBase, MovingMeansMoreThanTheThresholdAndNeverNaN)
{
    // The settling block holds `before` up to frame 47 and `after` from 48 on; the output
    // follows the input exactly. Moving there delays the static report by one block.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float before, after;
        bool moves;
    } cases[] = {
        {0.000001f, 0.000002f, false}, // exactly the threshold apart
        {0.0f, 0.000002f, true},
        {0.25f, 0.2500011f, true},
        {nan, 0.5f, false}, // the output is NaN from frame 0 on, and is held
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " then " << c.after);
        FilterRig rig(u"Velna-1-Pole Eco");
        ASSERT_TRUE(rig.ok());
        rig.fill(3, 2.0f);
        rig.process(64, enableStreaming(monoPins));
        rig.process(64);
        for (int32_t i = 0; i < 64; ++i)
            rig.buffer(2)[i] = i < 48 ? c.before : c.after;
        rig.process(64, EventList().streamOff(0, 2).streamOff(0, 3));
        rig.host.clear();
        rig.process(64);
        EXPECT_EQ(c.moves, rig.reports().empty());
        if (!c.moves) {
            const float held = rig.buffer(4)[10];
            EXPECT_TRUE(held == c.after || (std::isnan(c.before) && std::isnan(held))) << held;
        }
    }
}

TEST(FilterBase, PinEventWhileStaticRestartsTheWorkingRoutine)
{
    FilterRig rig(u"Velna-1-Pole Eco Stereo");
    ASSERT_TRUE(rig.ok());
    rig.fill(2, 0.5f);
    rig.fill(4, 2.0f); // cutoff at its limit: the low-pass follows the input at once
    EventList enable;
    enable.boolValue(0, 0, true);
    rig.process(64, enable);
    rig.process(64);
    rig.process(64);
    EXPECT_EQ(0.5f, rig.buffer(5)[63]);
    EXPECT_EQ(0.0f, rig.buffer(6)[63]);

    // High-pass from frame 20: the left output drops to 0 there, both outputs stream again.
    rig.host.clear();
    EventList mode;
    mode.value(20, 1, 1);
    rig.process(64, mode);
    expectReports(rig.reports(), stereoPins, true, 20);
    EXPECT_EQ(0.5f, rig.buffer(5)[19]);
    EXPECT_EQ(0.0f, rig.buffer(5)[20]);
    EXPECT_EQ(0, rig.object->unwrittenFrames(5, 0, 64));

    // 44 frames rendered after the event use up the countdown: static at the next block start.
    rig.host.clear();
    rig.process(64);
    expectReports(rig.reports(), stereoPins, false, 0);
    EXPECT_EQ(0.0f, rig.buffer(5)[0]);
}

TEST(FilterBase, StreamingInputsNeverGoStatic)
{
    FilterRig rig(u"Velna-1-Pole Eco");
    ASSERT_TRUE(rig.ok());
    EventList on;
    on.boolValue(0, 0, true).streamOn(0, 2); // only the signal input streams; its samples stay 0
    rig.process(64, on);
    rig.host.clear();
    for (int block = 0; block < 20; ++block)
        rig.process(64);
    EXPECT_TRUE(rig.reports().empty());
    EXPECT_EQ(0, rig.host.count(HostCall::RequestSleep));
}

TEST(FilterBase, DisablingSilencesReportsStaticAndAllowsSleep)
{
    for (const Module& m : modules) {
        FilterRig rig(m.identifier);
        ASSERT_TRUE(rig.ok());
        rig.host.sleepCountdownValue = 1000;
        for (size_t c = 0; c < m.pins.inputs.size(); ++c)
            for (int32_t i = 0; i < 64; ++i)
                rig.buffer(m.pins.inputs[c])[i] = std::sin(0.3f * i + static_cast<float>(c));
        rig.fill(m.pins.controls[0], 0.8f);
        rig.process(64, enableStreaming(m.pins));
        rig.host.clear();

        EventList off;
        off.boolValue(10, m.pins.enable, false);
        rig.process(64, off);
        expectReports(rig.reports(), m.pins, false, 10);
        for (int32_t out : m.pins.outputs) {
            EXPECT_NE(0.0f, rig.buffer(out)[9]);
            for (int32_t i = 10; i < 64; ++i)
                ASSERT_EQ(0.0f, rig.buffer(out)[i]) << "frame " << i;
        }
        // Disabled, the object may sleep although its inputs stream: the countdown runs out.
        for (int block = 0; block < 20; ++block)
            rig.process(64);
        EXPECT_GE(rig.host.count(HostCall::RequestSleep), 1);
    }
}

TEST(FilterBase, DisabledFilterKeepsItsStateAndModeWaitsForEnable)
{
    FilterRig rig(u"Velna-1-Pole Eco");
    ASSERT_TRUE(rig.ok());
    rig.host.sleepCountdownValue = 1 << 20;
    rig.fill(2, 1.0f);
    rig.fill(3, 0.5f); // about 270 Hz: the low-pass takes a few hundred samples to reach 1
    rig.process(64, enableStreaming(monoPins));
    rig.process(64);
    const float before = rig.buffer(4)[63];
    ASSERT_GT(before, 0.5f);
    ASSERT_LT(before, 0.999f);

    EventList off;
    off.boolValue(0, 0, false).value(0, 1, 1); // high-pass chosen while disabled: not applied
    rig.process(64, off);
    EXPECT_EQ(0.0f, rig.buffer(4)[0]);
    EXPECT_EQ(0.0f, rig.buffer(4)[63]);

    EventList on;
    on.boolValue(0, 0, true);
    rig.process(64, on);
    // High-pass now, continuing from the low-pass state of before the pause (not from 0).
    EXPECT_NEAR(1.0f - before, rig.buffer(4)[0], 0.05f);
}

TEST(FilterBase, DisabledFilterWithQuietInputsSettlesOnSilence)
{
    FilterRig rig(u"Velna-1-Pole Eco Stereo");
    ASSERT_TRUE(rig.ok());
    rig.host.sleepCountdownValue = 1 << 20;
    EventList off;
    off.boolValue(0, 0, false);
    rig.process(64, off);
    expectReports(rig.reports(), stereoPins, false, 0);
    EXPECT_EQ(0, rig.object->unwrittenFrames(5, 0, 64));
    rig.host.clear();
    rig.process(64);
    expectReports(rig.reports(), stereoPins, false, 0); // settled after 32 samples of silence
    EXPECT_EQ(0.0f, rig.buffer(6)[63]);
}

#if defined(__SSE__) || defined(_M_X64)
// Every filter sets flush-to-zero and denormals-are-zero for its maths; the host finds its own
// mode again after each block, whether it ran with both flags off or both on. Each block starts
// from a mode set here, so a mode that an earlier test left behind cannot hide one left changed.
TEST(FilterBase, ProcessingLeavesTheHostFloatModeAlone)
{
    struct ProcessMode {
        const unsigned int saved = _mm_getcsr();
        ~ProcessMode() { _mm_setcsr(saved); }
    } restoredAtTheEnd;
    constexpr unsigned int masked = 0x1F80u; // every exception masked, round to nearest
    constexpr unsigned int flushing = masked | 0x8040u; // and FTZ (bit 15) and DAZ (bit 6)
    // The mode without the exception flags (bits 0 to 5), which arithmetic sets as it goes.
    auto hostMode = [] { return _mm_getcsr() & ~0x3Fu; };
    int32_t filters = 0;
    for (const ModuleInfo& row : moduleTable()) {
        if (row.deliverable != "Velna-Filters")
            continue;
        ++filters;
        const FilterLayout pins = layoutOf(row.identifier.c_str());
        for (unsigned int mode : {masked, flushing}) {
            SCOPED_TRACE(::testing::Message() << pins.name() << ", host mode 0x" << std::hex << mode);
            _mm_setcsr(mode);
            FilterRig rig(row.identifier);
            ASSERT_TRUE(rig.ok());
            for (int32_t in : pins.inputs)
                rig.fill(in, 0.25f);
            for (int32_t control : pins.controls)
                rig.fill(control, 0.5f);
            for (int32_t block = 0; block < 2; ++block) {
                _mm_setcsr(mode);
                rig.process(64, block == 0 ? kvtest::enableStreaming(pins, std::vector<int32_t>{}) : EventList());
                EXPECT_EQ(mode, hostMode()) << "after block " << block;
            }
        }
    }
    EXPECT_EQ(18, filters);
}
#endif

} // namespace
