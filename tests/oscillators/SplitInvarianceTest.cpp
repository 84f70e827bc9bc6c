// Generators whose output does not depend on where the host splits a block: the same inputs
// rendered as one long block of many internal chunks, in blocks of a few hundred frames, in
// one-frame blocks and in blocks of random sizes give the same bits on every output. Each input
// is held, moves every sample, or steps (holds a few samples, then jumps, wherever the jump
// falls within a chunk), alone while the others hold and all together.
#include "GeneratorRun.h"

#include <cstdio>

using namespace kvtest;

namespace {

// What an audio input of a generator carries, by the letter of its pin in Generator::roles:
// P pitch (0.1 per octave), Z through-zero linear frequency (1 = 10 kHz), K frequency
// multiplier, S sync distance, W pulse width, D detune, R reset, M phase modulation or offset,
// E a factor of a modulation product, F feedback; '.' marks the control pins and the outputs.
struct Role {
    float held;   // the value held
    float spread; // how far a moving or stepping value leaves it
};

Role roleOf(char role)
{
    switch (role) {
    case 'P': return {0.5f, 0.1f};
    case 'Z': return {0.02f, 0.05f}; // crosses 0: the phase runs backward for a while
    case 'K': return {0.1f, 0.12f};  // reaches 0 and below, where the multiplier is fixed
    case 'S': return {0.08f, 0.1f};  // crosses 0, where the sync switches off
    case 'W': return {0.3f, 0.4f};
    case 'D': return {1.0f, 0.8f};
    case 'M': return {0.0f, 0.7f};   // held at 0, the path of an unmodulated phase
    case 'E': return {0.4f, 0.3f};
    case 'F': return {0.3f, 0.3f};
    default: return {0.0f, 1.0f};    // reset: the values around 0 give rising edges
    }
}

// A control pin and the values tried on it, each sent at time 0 only, so that no event splits
// a span.
struct Control {
    int32_t pin;
    const char* name;
    std::vector<int32_t> values;
};

struct Generator {
    const char16_t* id;
    const char* roles; // one letter per pin
    std::vector<Control> controls;
};

const Control waveforms{1, "waveform", {0, 1, 2, 3}};

const Generator generators[] = {
    {u"Velna-Oscillator", "..PWRM.", {waveforms}},
    {u"Velna-Oscillator DPW", "..PRMW.", {waveforms}},
    {u"Velna-Oscillator DPW Sync", "..PSRMW.", {waveforms}},
    {u"Velna-Oscillator polyBLEP", "..PSWRM.", {waveforms}},
    {u"Velna-Oscillator Unison polyBLEP", "...PDSWRM.", {waveforms, {2, "voices", {1, 9}}}},
    {u"Velna-Sine", ".PKRMEEF.", {}},
    {u"Velna-Unison", "P.D.", {{1, "voices", {1, 9}}}},
    {u"Velna-X-Mod", ".ZRM.", {}},
    {u"Velna-Phasor", ".PRM...", {}},
    {u"Velna-LFO Saw", ".PRM.", {}},
    {u"Velna-LFO Triangle", ".PRM..", {}},
    {u"Velna-LFO Stereo", ".PRMM...", {}},
};

enum Drive { held, moving, stepping };
const char* driveNames[] = {"held", "moving", "stepping"};

// A fixed-seed source of numbers in [0, 1).
struct Random {
    uint32_t state;
    float operator()()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    int32_t below(int32_t n) { return static_cast<int32_t>((*this)() * static_cast<float>(n)); }
};

constexpr int32_t frames = 4093; // 63 chunks and a part

// One input's samples. Moving: a slow sine and a little noise, a new value every sample (a reset
// this way rises every 15 to 40 samples). Stepping: runs of 1 to 40 equal samples, the next
// run's value new or, one time in four, the same again (a reset alternates between above and
// below 0, so that every run but the low ones starts with an edge).
std::vector<float> signal(char role, Drive drive, int32_t pin)
{
    const Role r = roleOf(role);
    std::vector<float> s(frames, r.held);
    Random random{977u * static_cast<uint32_t>(pin) + 31u};
    if (drive == moving) {
        const float rate = (0.004f + 0.003f * static_cast<float>(pin)) * (role == 'R' ? 16.0f : 1.0f);
        for (int32_t i = 0; i < frames; ++i)
            s[static_cast<size_t>(i)] = r.held + r.spread * (0.9f * std::sin(static_cast<float>(i) * rate) + 0.1f * (random() - 0.5f));
    }
    float value = r.held;
    for (int32_t i = 0; drive == stepping && i < frames;) {
        const int32_t run = 1 + random.below(40);
        if (role == 'R')
            value = value > 0.0f ? -0.25f * random() : 0.2f + random();
        else if (random() < 0.75f)
            value = r.held + r.spread * (2.0f * random() - 1.0f);
        for (int32_t j = 0; j < run && i < frames; ++j)
            s[static_cast<size_t>(i++)] = value;
    }
    return s;
}

// The ways of splitting the frames into host blocks, each a list of block sizes taken in turn.
struct Split {
    const char* name;
    std::vector<int32_t> blocks;
};

std::vector<Split> splits(uint32_t seed)
{
    Random random{seed};
    std::vector<int32_t> sizes;
    for (int32_t total = 0; total < frames;) {
        // Mostly short blocks, every fourth up to 700 frames.
        const int32_t n = 1 + (random() < 0.25f ? random.below(700) : random.below(90));
        sizes.push_back(n);
        total += n;
    }
    return {{"whole", {frames}}, {"257, 1000, 771", {257, 1000, 771}}, {"one frame", {1}}, {"random", sizes}};
}

// Empty when a and b hold the same bits, otherwise where and how they first differ.
std::string firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    int32_t count = 0, first = -1;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], 4) != 0) {
            first = first < 0 ? static_cast<int32_t>(i) : first;
            ++count;
        }
    if (count == 0)
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "%d frames differ, the first at frame %d (chunk %d, frame %d of it): %.9g against %.9g", count, first, first / 64,
                  first % 64, static_cast<double>(a[static_cast<size_t>(first)]), static_cast<double>(b[static_cast<size_t>(first)]));
    return text;
}

std::string nameOf(const std::u16string& id)
{
    std::string s;
    for (char16_t c : id.substr(std::u16string(u"Velna-").size()))
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            s += static_cast<char>(c);
    return s;
}

void PrintTo(const Generator& g, std::ostream* os) { *os << nameOf(g.id); }

class SplitInvariance : public ::testing::TestWithParam<Generator> {};

TEST_P(SplitInvariance, OutputBitsDoNotDependOnWhereTheHostSplitsTheBlock)
{
    const Generator& g = GetParam();
    const std::vector<PinInfo>& pins = tablePins(g.id);
    ASSERT_EQ(pins.size(), std::string(g.roles).size());
    std::vector<int32_t> audioInputs;
    for (int32_t pin = 0; pin < static_cast<int32_t>(pins.size()); ++pin)
        if (g.roles[pin] != '.')
            audioInputs.push_back(pin);

    // Every combination of the control values.
    std::vector<std::vector<std::pair<const Control*, int32_t>>> settings(1);
    for (const Control& control : g.controls) {
        std::vector<std::vector<std::pair<const Control*, int32_t>>> next;
        for (const auto& s : settings)
            for (int32_t v : control.values) {
                next.push_back(s);
                next.back().push_back({&control, v});
            }
        settings = next;
    }
    // Drives: every input held; each input moving, then stepping, while the others hold; all
    // moving; all stepping.
    struct Case {
        std::string name;
        std::vector<Drive> drives; // one per audio input
    };
    std::vector<Case> cases = {{"all held", std::vector<Drive>(audioInputs.size(), held)}};
    for (size_t k = 0; k < audioInputs.size(); ++k)
        for (Drive d : {moving, stepping}) {
            Case c{std::string(1, g.roles[audioInputs[k]]) + " (pin " + std::to_string(audioInputs[k]) + ") " + driveNames[d] + ", others held",
                   std::vector<Drive>(audioInputs.size(), held)};
            c.drives[k] = d;
            cases.push_back(c);
        }
    cases.push_back({"all moving", std::vector<Drive>(audioInputs.size(), moving)});
    cases.push_back({"all stepping", std::vector<Drive>(audioInputs.size(), stepping)});

    uint32_t seed = 1;
    for (const auto& setting : settings)
        for (const Case& c : cases) {
            std::string controls;
            for (const auto& v : setting)
                controls += std::string(v.first->name) + " " + std::to_string(v.second) + ", ";
            SCOPED_TRACE(nameOf(g.id) + ": " + controls + c.name);
            GeneratorRun run(g.id, pins, frames);
            for (int32_t pin = 0; pin < static_cast<int32_t>(pins.size()); ++pin)
                if (pins[static_cast<size_t>(pin)].type == kv::pinTypeBool)
                    run.set(pin, 1); // enable on, LFOs bipolar
            for (const auto& v : setting)
                run.set(v.first->pin, v.second);
            for (size_t k = 0; k < audioInputs.size(); ++k)
                run.inputs.at(audioInputs[k]) = signal(g.roles[audioInputs[k]], c.drives[k], audioInputs[k]);

            std::map<int32_t, std::vector<float>> reference;
            for (const Split& split : splits(seed++)) {
                run.blocks = split.blocks;
                const std::map<int32_t, std::vector<float>> out = run.renderOutputs();
                if (reference.empty()) {
                    reference = out;
                    bool moves = false; // a run that never starts would pass for nothing
                    for (const auto& o : out) {
                        EXPECT_TRUE(allFinite(o.second)) << "output pin " << o.first;
                        moves = moves || std::any_of(o.second.begin(), o.second.end(), [&o](float v) { return v != o.second.front(); });
                    }
                    EXPECT_TRUE(moves) << "every output stands still";
                    continue;
                }
                ASSERT_EQ(reference.size(), out.size());
                for (const auto& o : out)
                    EXPECT_EQ("", firstDifference(reference[o.first], o.second)) << "output pin " << o.first << ", split " << split.name << " against the whole block";
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Generators, SplitInvariance, ::testing::ValuesIn(generators),
                         [](const ::testing::TestParamInfo<Generator>& param) { return nameOf(param.param.id); });

} // namespace
