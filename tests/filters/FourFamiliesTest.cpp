// What the ladder, diode, Butterworth and crossover modules share around their maths: settling
// on quiet inputs and reporting every output static, the enable switch, unusable sample rates,
// spoiled samples and empty blocks.
#include "ResponseRig.h"

#include <functional>
#include <limits>

using namespace kvtest;
using namespace kvtest::response;

namespace {

// NaN and infinity serve below as unusable sample rates, spoiled input samples and spoiled control
// values.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Each module with settings that give a lively but well-damped filter.
struct Module {
    // Pin ids by role: selectors, signal inputs, controls carried as audio, and outputs.
    Layout layout;
    // The selector values sent at enable, and the control levels in the same order as the layout's
    // controls; setControls reads one value per layout control.
    Settings settings;
};

std::vector<Module> modules()
{
    // One selector value and three control levels, shared by the four driven modules.
    const Settings drivenSettings{{0}, {0.9f, 0.3f, 0.8f}};
    // Tests index this list by position (mono before stereo in each family), so reordering it
    // breaks the cases and pairs tables below.
    return {
        {driven(u"Velna-Ladder Filter", false), drivenSettings},
        {driven(u"Velna-Ladder Filter Stereo", true), drivenSettings},
        {driven(u"Velna-Diode Filter", false), drivenSettings},
        {driven(u"Velna-Diode Filter Stereo", true), drivenSettings},
        {{u"Velna-Butterworth Filter", {1, 2}, {3}, {4, 5}, {6}}, {{0, 2}, {0.9f, 0.3f}}},
        {{u"Velna-Butterworth Filter Stereo", {1, 2}, {3, 4}, {5, 6}, {7, 8}}, {{0, 2}, {0.9f, 0.3f}}},
        {{u"Velna-Crossover Filter", {1}, {2}, {3}, {4, 5}}, {{2}, {0.9f}}},
        {{u"Velna-Crossover Filter Stereo", {1}, {2, 3}, {4}, {5, 6, 7, 8}}, {{2}, {0.9f}}},
    };
}

// Casts each UTF-16 unit to a char, for trace messages only.
std::string nameOf(const Module& m)
{
    std::string s;
    for (char16_t c : std::u16string(m.layout.identifier))
        s += static_cast<char>(c);
    return s;
}

// Fills each control pin's whole buffer once; sineBlocks never refills them, so later blocks keep
// the value unless a test fills the pin again.
void setControls(FilterRig& rig, const Module& m)
{
    for (size_t i = 0; i < m.layout.controls.size(); ++i)
        rig.fill(m.layout.controls[i], m.settings.controls[i]);
}

// An ASSERT failure here returns from this helper only, so the calling test goes on to its later
// checks.
void expectReports(const std::vector<HostCall>& reports, const Layout& l, bool streaming, int32_t position)
{
    ASSERT_EQ(l.outputs.size(), reports.size());
    for (size_t o = 0; o < reports.size(); ++o) {
        EXPECT_EQ(l.outputs[o], reports[o].pinId);
        EXPECT_EQ(streaming, reports[o].streaming);
        EXPECT_EQ(position, reports[o].position);
    }
}

// Every output of blocks of a sine per channel (enabled, everything streaming), with disturb
// called before block 2.
std::vector<float> sineBlocks(const Module& m, const std::function<void(FilterRig&)>& disturb)
{
    // Runs at the settings' rate and returns six 64-frame blocks, 384 frames per output.
    FilterRig rig(m.layout.identifier, m.settings.rate);
    EXPECT_TRUE(rig.ok());
    std::vector<float> out;
    if (!rig.ok())
        return out;
    setControls(rig, m);
    for (int32_t block = 0; block < 6; ++block) {
        // Runs between the processing of blocks 1 and 2, before block 2's input is written, so it
        // can change the rate, a control or push empty blocks.
        if (block == 2)
            disturb(rig);
        // The phase advances 0.1 rad per frame counted across blocks, so the sine is continuous;
        // channel c is shifted by c radians so the channels differ.
        for (size_t c = 0; c < m.layout.inputs.size(); ++c)
            for (int32_t i = 0; i < 64; ++i)
                rig.buffer(m.layout.inputs[c])[i] = std::sin(0.1f * static_cast<float>(block * 64 + i) + static_cast<float>(c));
        rig.process(64, block == 0 ? enableStreaming(m.layout, m.settings.selectors) : EventList());
        // Appends block by block, all outputs per block, so comparing two results compares every
        // sample of every output.
        for (int32_t o : m.layout.outputs)
            out.insert(out.end(), rig.buffer(o), rig.buffer(o) + 64);
    }
    return out;
}

TEST(DrivenAndSectionFilters, QuietInputsSettleThenEveryOutputIsReportedStatic)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(nameOf(m));
        FilterRig rig(m.layout.identifier);
        ASSERT_TRUE(rig.ok());
        setControls(rig, m);
        for (int32_t in : m.layout.inputs)
            rig.fill(in, 0.25f);
        // Enables and sets the selectors but sends no stream-on, so the constant inputs stay
        // non-streaming.
        EventList enable;
        enable.boolValue(0, 0, true);
        for (size_t i = 0; i < m.layout.selectors.size(); ++i)
            enable.value(0, m.layout.selectors[i], m.settings.selectors[i]);
        rig.process(64, enable);
        // The first block reports every output streaming, at frame 0.
        expectReports(rig.reports(), m.layout, true, 0);

        int32_t staticBlock = 0;
        std::vector<float> last(m.layout.outputs.size());
        // Stops at the first block that brings any report, at most 199 blocks; staticBlock stays 0
        // if none comes.
        for (int32_t block = 1; block < 200 && staticBlock == 0; ++block) {
            // The previous block's last sample of each output, so the static block can be checked
            // to hold exactly that value.
            for (size_t o = 0; o < last.size(); ++o)
                last[o] = rig.buffer(m.layout.outputs[o])[63];
            // Clearing first leaves reports() with this block's calls only.
            rig.host.clear();
            rig.process(64);
            if (!rig.reports().empty())
                staticBlock = block;
        }
        // Fails both when no report ever came (0) and when the filter went static in the very
        // first block after enabling.
        ASSERT_GT(staticBlock, 1) << "never settled, or went static at once";
        expectReports(rig.reports(), m.layout, false, 0);
        for (size_t o = 0; o < last.size(); ++o)
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(last[o], rig.buffer(m.layout.outputs[o])[i]) << "output " << o << ", frame " << i;
        // Enabled filters never ask to sleep.
        EXPECT_EQ(0, rig.host.count(HostCall::RequestSleep));
    }
}

TEST(DrivenAndSectionFilters, DisablingWritesSilenceReportsStaticAndAllowsSleep)
{
    for (const Module& m : modules()) {
        SCOPED_TRACE(nameOf(m));
        FilterRig rig(m.layout.identifier);
        ASSERT_TRUE(rig.ok());
        rig.host.sleepCountdownValue = 1000;
        setControls(rig, m);
        for (size_t c = 0; c < m.layout.inputs.size(); ++c)
            for (int32_t i = 0; i < 64; ++i)
                rig.buffer(m.layout.inputs[c])[i] = std::sin(0.3f * static_cast<float>(i) + static_cast<float>(c));
        rig.process(64, enableStreaming(m.layout, m.settings.selectors));
        rig.process(64);
        rig.host.clear();
        // Disables at frame 10 of this block; the filter has run two enabled blocks of sine
        // before.
        rig.process(64, EventList().boolValue(10, 0, false));
        expectReports(rig.reports(), m.layout, false, 10);
        for (int32_t out : m.layout.outputs) {
            // Frame 9 still carries filtered signal, so the switch takes effect exactly at frame
            // 10.
            EXPECT_NE(0.0f, rig.buffer(out)[9]);
            for (int32_t i = 10; i < 64; ++i)
                ASSERT_EQ(0.0f, rig.buffer(out)[i]) << "frame " << i;
        }
        // Twenty further disabled blocks, 1280 frames, within which at least one sleep request
        // must come.
        for (int block = 0; block < 20; ++block)
            rig.process(64);
        EXPECT_GE(rig.host.count(HostCall::RequestSleep), 1);
    }
}

TEST(DrivenAndSectionFilters, SilentUntilTheFirstUsableSampleRate)
{
    for (const Module& m : modules()) {
        // Zero, negative, NaN and infinite rates each give a rig that is still ok but must write
        // only zeros though every input is held at 1.
        for (float rate : {0.0f, -1.0f, nan, inf}) {
            SCOPED_TRACE(::testing::Message() << nameOf(m) << ", rate " << rate);
            FilterRig rig(m.layout.identifier, rate);
            ASSERT_TRUE(rig.ok());
            setControls(rig, m);
            for (int32_t in : m.layout.inputs)
                rig.fill(in, 1.0f);
            rig.process(64, enableStreaming(m.layout, m.settings.selectors));
            for (int32_t out : m.layout.outputs)
                for (int32_t i = 0; i < 64; ++i)
                    ASSERT_EQ(0.0f, rig.buffer(out)[i]) << "frame " << i;
            // A usable rate and a second prepare; the enable and the held inputs carry over, so
            // after two blocks some output's last frame must be non-zero.
            rig.host.sampleRate = 48000.0f;
            rig.object->prepare();
            rig.process(64);
            rig.process(64);
            bool sounds = false;
            for (int32_t out : m.layout.outputs)
                sounds = sounds || rig.buffer(out)[63] != 0.0f;
            EXPECT_TRUE(sounds);
        }
    }
}

TEST(DrivenAndSectionFilters, UnusableSampleRateKeepsThePreviousConstants)
{
    for (const Module& m : modules()) {
        const std::vector<float> reference = sineBlocks(m, [](FilterRig&) {});
        // 1e-40 passes as a rate but gives non-finite coefficients: the span before's stay.
        for (float rate : {0.0f, -48000.0f, nan, inf, 1e-40f}) {
            const std::vector<float> out = sineBlocks(m, [rate](FilterRig& rig) {
                rig.host.sampleRate = rate;
                rig.object->prepare();
            });
            EXPECT_EQ(reference, out) << nameOf(m) << ", rate " << rate;
        }
    }
}

TEST(DrivenAndSectionFilters, NonFiniteInputSampleSpoilsOnlyItsOwnSpan)
{
    // A constant input, one bad sample in the second block; afterwards the filter converges on
    // the constant again, restarted from zero where its state was spoiled.
    auto run = [](const Module& m, float bad) {
        FilterRig rig(m.layout.identifier);
        EXPECT_TRUE(rig.ok());
        std::vector<float> last;
        if (!rig.ok())
            return last;
        setControls(rig, m);
        for (int32_t in : m.layout.inputs)
            rig.fill(in, 0.5f);
        rig.process(64, enableStreaming(m.layout, m.settings.selectors));
        for (int32_t in : m.layout.inputs)
            rig.buffer(in)[10] = bad;
        rig.process(64);
        for (int32_t in : m.layout.inputs)
            rig.buffer(in)[10] = 0.5f;
        for (int block = 0; block < 200; ++block)
            rig.process(64);
        for (int32_t o : m.layout.outputs)
            last.push_back(rig.buffer(o)[63]);
        return last;
    };
    for (const Module& m : modules()) {
        // Running with 0.5 as the "bad" sample gives the unspoiled reference.
        const std::vector<float> clean = run(m, 0.5f);
        // 1e30 is finite but large enough to wreck the filter state like the non-finite values.
        for (float bad : {nan, inf, -inf, 1e30f}) {
            const std::vector<float> last = run(m, bad);
            ASSERT_EQ(clean.size(), last.size());
            for (size_t o = 0; o < last.size(); ++o)
                EXPECT_NEAR(clean[o], last[o], 1e-4f) << nameOf(m) << ", " << bad << ", output " << o;
        }
    }
}

TEST(DrivenAndSectionFilters, NonFiniteControlKeepsThePreviousSpansValues)
{
    // From block 2 on, a control that would make a coefficient non-finite: the filter runs on the
    // values of the block before, exactly as if the control had not moved.
    const struct {
        // Index into modules(): 0 and 1 ladder, 2 and 3 diode, 4 and 5 Butterworth.
        size_t module;
        size_t control; // index into the layout's controls
        float bad;
    } cases[] = {
        {0, 1, nan}, {0, 1, inf}, {0, 1, -inf}, {0, 2, nan}, {1, 2, -inf}, // ladder resonance, drive
        {2, 1, nan}, {2, 1, inf}, {2, 2, nan}, {3, 2, -inf},                // diode resonance, drive
        {4, 1, nan}, {5, 1, nan},                                            // Butterworth: no new design
    };
    const std::vector<Module> all = modules();
    for (const auto& c : cases) {
        const Module& m = all[c.module];
        const std::vector<float> reference = sineBlocks(m, [](FilterRig&) {});
        const int32_t pin = m.layout.controls[c.control];
        // Set before block 2 and never refilled, so the bad value holds for blocks 2 to 5 and the
        // whole run must still match the reference exactly.
        const std::vector<float> out = sineBlocks(m, [&](FilterRig& rig) { rig.fill(pin, c.bad); });
        ASSERT_EQ(reference.size(), out.size());
        EXPECT_EQ(reference, out) << nameOf(m) << ", control " << c.control << " " << c.bad;
    }
}

TEST(DrivenAndSectionFilters, StereoLeftIsTheMonoFilterAndRightStaysApart)
{
    // Mono and stereo module of each family, the stereo outputs of the left channel (in the
    // mono output order) and of the right channel.
    const struct {
        Module mono, stereo;
        std::vector<int32_t> left, right;
    } pairs[] = {
        {modules()[2], modules()[3], {7}, {8}},
        {modules()[4], modules()[5], {7}, {8}},
        {modules()[6], modules()[7], {5, 7}, {6, 8}},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(nameOf(p.stereo));
        FilterRig one(p.mono.layout.identifier), two(p.stereo.layout.identifier);
        ASSERT_TRUE(one.ok() && two.ok());
        for (int32_t block = 0; block < 6; ++block) {
            for (int32_t i = 0; i < 64; ++i) {
                // A sine of amplitude 0.8 around 0.3 on the left channel, silence on the right.
                const float x = 0.8f * std::sin(0.07f * static_cast<float>(block * 64 + i)) + 0.3f;
                one.buffer(p.mono.layout.inputs[0])[i] = x;
                two.buffer(p.stereo.layout.inputs[0])[i] = x;
                two.buffer(p.stereo.layout.inputs[1])[i] = 0.0f;
            }
            for (size_t c = 0; c < p.mono.layout.controls.size(); ++c) {
                // Controls fall by 0.05 per block (0.9 to 0.65 for the first), so both modules
                // must track the same moving controls.
                const float v = p.mono.settings.controls[c] - 0.05f * static_cast<float>(block);
                one.fill(p.mono.layout.controls[c], v);
                two.fill(p.stereo.layout.controls[c], v);
            }
            one.process(64, block == 0 ? enableStreaming(p.mono.layout, p.mono.settings.selectors) : EventList());
            two.process(64, block == 0 ? enableStreaming(p.stereo.layout, p.stereo.settings.selectors) : EventList());
            for (size_t o = 0; o < p.left.size(); ++o)
                for (int32_t i = 0; i < 64; ++i) {
                    // Exact equality: the stereo left channel must compute the very same samples
                    // as the mono module.
                    ASSERT_EQ(one.buffer(p.mono.layout.outputs[o])[i], two.buffer(p.left[o])[i]) << "block " << block << ", frame " << i;
                    // A silent right input must leave the right outputs at exactly zero.
                    ASSERT_EQ(0.0f, two.buffer(p.right[o])[i]);
                }
        }
    }
}

TEST(DrivenAndSectionFilters, EmptyBlocksChangeNothing)
{
    for (const Module& m : modules()) {
        const std::vector<float> reference = sineBlocks(m, [](FilterRig&) {});
        const std::vector<float> out = sineBlocks(m, [&m](FilterRig& rig) {
            // Three zero-frame blocks, one carrying a selector event equal to the current setting;
            // reads selectors[0], so every module here must have a selector.
            rig.process(0);
            rig.process(0, EventList().value(0, m.layout.selectors[0], m.settings.selectors[0]));
            rig.process(0);
        });
        EXPECT_EQ(reference, out) << nameOf(m);
    }
}

} // namespace
