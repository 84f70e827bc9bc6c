// The state-variable pair: measured responses of the eight modes against the second-order
// prototypes, damping from resonance and pitch together, drive that cancels, the saturated
// integrators, and modes read at the span of their event.
#include "FilterTestHost.h"

using namespace kvtest;

namespace {

// The bit-pattern exponential's 2^0 (0.971344), so at damping argument 0 the input compensation
// is 0.971344 and the damping 32/15 * 0.971344 - 2/15; at argument 1 they are 2^-0.5 and 2^-2
// as that exponential reads them (0.721311 and 32/15 * 0.242836 - 2/15).
struct Damping {
    double c, k;
};
const Damping dampingAt0{0.971344, 2.1333334 * 0.971344 - 0.1333333};
const Damping dampingAt1{0.721311, 2.1333334 * 0.242836 - 0.1333333};

// |c N(s) / (s^2 + k s + 1)| at s = j w for the numerator of each mode.
std::complex<double> designGain(int32_t mode, Damping d, double w)
{
    const std::complex<double> s(0.0, w);
    std::complex<double> n;
    switch (mode) {
    case 1: n = 1.0 + s; break;
    case 2: n = s; break;
    case 3: n = s + s * s; break;
    case 4: n = s * s; break;
    case 5: n = 1.0 + s * s; break;
    case 6: n = 1.0 - s * s; break;
    case 7: n = s * s - d.k * s + 1.0; break;
    default: n = 1.0; break;
    }
    return d.c * n / (s * s + d.k * s + 1.0);
}

TEST(StateVariable, ModesFollowTheSecondOrderPrototypes)
{
    // {pitch, resonance, damping}: the damping argument is (pitch + 0.95) * resonance, so the
    // last two rows reach argument 1 from different pitches.
    struct Case {
        float pitch, resonance;
        Damping damping;
    };
    const Case cases[] = {{0.5f, 0.0f, dampingAt0}, {0.5f, 1.0f / 1.45f, dampingAt1}, {0.6f, 1.0f / 1.55f, dampingAt1}};
    for (const Case& c : cases) {
        const double cutoff = cutoffOfPitch(c.pitch);
        for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, -1, 8}) {
            SineRun run{layoutOf(u"Velna-SV Filter"), mode, {c.pitch, c.resonance, 0.8f}};
            for (double ratio : {0.5, 1.0, 2.0}) {
                const double hz = cutoff * ratio;
                const std::complex<double> expected = designGain(mode, c.damping, warped(hz, cutoff, 48000.0));
                EXPECT_TRUE(gainNear(expected, run.response(hz), 0.015 * std::abs(expected) + 0.002))
                    << "pitch " << c.pitch << ", resonance " << c.resonance << ", mode " << mode << ", at "
                    << ratio << " x cutoff";
            }
        }
    }
}

TEST(StateVariable, DriveCancelsWhileTheIntegratorsStayNearLinear)
{
    // A resonant low-pass at its cutoff: every drive scales in and out again.
    for (float drive : {0.2f, 0.8f, 1.2f}) {
        SineRun run{layoutOf(u"Velna-SV Filter"), 0, {0.5f, 1.0f / 1.45f, drive}};
        run.amplitude = 0.002;
        EXPECT_NEAR(dampingAt1.c / dampingAt1.k, run.gain(cutoffOfPitch(0.5)), 0.02) << "drive " << drive;
    }
}

// Largest output of the mono filter in a mode over blocks of amplitude * sin(step * n), with
// pitch (of each block), resonance and drive held.
double peakOutput(int32_t mode, int32_t blocks, float amplitude, float step,
                  const std::function<float(int32_t)>& pitch, float resonance, float drive)
{
    FilterRig rig(u"Velna-SV Filter");
    EXPECT_TRUE(rig.ok());
    rig.fill(4, resonance);
    rig.fill(5, drive);
    double peak = 0.0;
    for (int32_t block = 0; block < blocks; ++block) {
        rig.fill(3, pitch(block));
        for (int32_t i = 0; i < 64; ++i)
            rig.buffer(2)[i] = amplitude * std::sin(step * static_cast<float>(block * 64 + i));
        rig.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-SV Filter"), mode) : EventList());
        for (int32_t i = 0; i < 64; ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(rig.buffer(6)[i])));
    }
    return peak;
}

TEST(StateVariable, SaturatedIntegratorsBoundTheLowAndBandPass)
{
    // A loud input at the highest damping argument: lp and bp never pass 1 before the drive's
    // 1/a (about 1.03 at drive 0.8); hp is not bounded.
    const auto one = [](int32_t) { return 1.0f; };
    EXPECT_LE(peakOutput(0, 40, 50.0f, 0.3f, one, 1.0f, 0.8f), 1.0 / 0.971344 + 1e-5);
    EXPECT_LE(peakOutput(2, 40, 50.0f, 0.3f, one, 1.0f, 0.8f), 1.0 / 0.971344 + 1e-5);
    EXPECT_GT(peakOutput(4, 40, 50.0f, 0.3f, one, 1.0f, 0.8f), 2.0);
}

TEST(StateVariable, ModeTakesEffectWithTheSpanOfItsEvent)
{
    // Same input and state: switching to high-pass at frame 20 changes the output from there on.
    FilterRig low(u"Velna-SV Filter"), switched(u"Velna-SV Filter");
    ASSERT_TRUE(low.ok() && switched.ok());
    const FilterLayout pins = layoutOf(u"Velna-SV Filter");
    for (FilterRig* rig : {&low, &switched}) {
        for (int32_t i = 0; i < 64; ++i)
            rig->buffer(2)[i] = std::sin(0.1f * static_cast<float>(i));
        rig->fill(3, 0.6f);
        rig->fill(5, 0.8f);
        rig->process(64, enableStreaming(pins, 0));
    }
    low.process(64);
    switched.process(64, EventList().value(20, pins.selector, 4));
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_EQ(low.buffer(6)[i], switched.buffer(6)[i]) << i;
    for (int32_t i = 20; i < 64; ++i)
        ASSERT_NE(low.buffer(6)[i], switched.buffer(6)[i]) << i;
}

TEST(StateVariable, LargePitchJumpsBetweenSpansStayStable)
{
    // The pitch leaps between its extremes at every span start while a plain sine streams in:
    // through each ramp the core must stay a stable filter, so no mode's output ever runs away.
    for (int32_t mode : {0, 4, 7}) {
        const auto leaping = [](int32_t block) { return block % 2 ? 1.2f : -0.5f; };
        EXPECT_LT(peakOutput(mode, 64, 1.0f, 0.05f, leaping, 0.5f, 0.8f), 10.0) << "mode " << mode;
    }
}

const FilterLayout bothForms[] = {layoutOf(u"Velna-SV Filter"), layoutOf(u"Velna-SV Filter Stereo")};

// Output of every channel over blocks of a sine, controls (pitch, resonance, drive) held.
std::vector<float> svRun(const FilterLayout& pins, int32_t mode, float pitch, float resonance, float drive)
{
    FilterRig rig(pins.identifier);
    EXPECT_TRUE(rig.ok());
    std::vector<float> out;
    if (!rig.ok())
        return out;
    rig.fill(pins.controls[0], pitch);
    rig.fill(pins.controls[1], resonance);
    rig.fill(pins.controls[2], drive);
    for (int32_t block = 0; block < 8; ++block) {
        for (int32_t in : pins.inputs)
            for (int32_t i = 0; i < 64; ++i)
                rig.buffer(in)[i] = std::sin(0.05f * static_cast<float>(block * 64 + i));
        rig.process(64, block == 0 ? enableStreaming(pins, mode) : EventList());
        for (int32_t o : pins.outputs)
            out.insert(out.end(), rig.buffer(o), rig.buffer(o) + 64);
    }
    return out;
}

TEST(StateVariable, DampingArgumentStopsAtMinusSix)
{
    // At pitch 0.05 the damping argument is the resonance itself. Down to -6 every value counts;
    // below, the filter runs as at -6 (damping about 8.5e3, input compensation about 7.8).
    for (const FilterLayout& pins : bothForms) {
        for (int32_t mode : {0, 4, 7}) {
            const std::vector<float> atBound = svRun(pins, mode, 0.05f, -6.0f, 0.8f);
            for (float resonance : {-6.5f, -1000.0f, -std::numeric_limits<float>::infinity()})
                EXPECT_EQ(atBound, svRun(pins, mode, 0.05f, resonance, 0.8f)) << "mode " << mode << ", resonance " << resonance;
            EXPECT_NE(atBound, svRun(pins, mode, 0.05f, -5.9f, 0.8f)) << "mode " << mode;
        }
    }
}

TEST(StateVariable, HighDriveSpanFollowedByAHugeDampingStaysFinite)
{
    // A span at drive 10 leaves a large integrator state; the next span ramps towards pitch -10 and
    // resonance 5 (damping argument -45 as asked for) at drive 1. Every sample stays finite.
    for (const FilterLayout& pins : bothForms) {
        FilterRig rig(pins.identifier);
        ASSERT_TRUE(rig.ok());
        for (int32_t in : pins.inputs)
            rig.fill(in, -10.0f);
        const float spans[2][3] = {{0.5f, 0.0f, 10.0f}, {-10.0f, 5.0f, 1.0f}};
        for (int32_t block = 0; block < 4; ++block) {
            for (int32_t k = 0; k < 3; ++k)
                rig.fill(pins.controls[static_cast<size_t>(k)], spans[block == 0 ? 0 : 1][k]);
            rig.process(64, block == 0 ? enableStreaming(pins, 5) : EventList());
            for (int32_t o : pins.outputs)
                for (int32_t i = 0; i < 64; ++i)
                    ASSERT_TRUE(std::isfinite(rig.buffer(o)[i])) << "block " << block << ", frame " << i;
        }
    }
}

} // namespace
