// Prints one hash per case of every Velna-Oscillator generator's output: each waveform and
// variant, steady and moving inputs, pitches and sync inputs that jump across the clamps,
// resets, phase modulation, sync ratios up to 200, voice counts, block sizes and sample rates.
// Two module files render the same signal when every line matches. KV_MODULE_DIR chooses the
// file; the cases run in a fixed order in one thread, so the generators that draw random
// numbers repeat too.
// Every case runs 600 frames in blocks of 1, 17 and 64 at three rates; then, on a thread of
// its own (the per-thread random generators start anew), each generator, selector value and
// scenario runs 5000 frames in host-sized blocks of 257, 1000 and 4093 at 48 kHz, with
// events that split those blocks into spans longer than a chunk starting inside one.
//
// Usage: oscillator_fingerprint [--compare FILE]
//   --compare FILE compare with the lines of FILE, list every line that differs, exit 1 if any
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fingerprint/GoldenLines.h"
#include "host/AudioObject.h"

namespace {

using kvtest::ModuleInfo;

// One character per pin: P pitch, S sync, W width, R reset, M phase mod, D detune,
// K multiplier, O offset, E depth, F feedback, X any other audio input, '.' not an audio input.
const std::map<std::u16string, std::string> roles = {
    {u"Velna-Oscillator", "..PWRM."},
    {u"Velna-Oscillator DPW", "..PRMW."},
    {u"Velna-Oscillator DPW Sync", "..PSRMW."},
    {u"Velna-Oscillator polyBLEP", "..PSWRM."},
    {u"Velna-Oscillator Alpha", "..PSWXX."},
    {u"Velna-Oscillator Unison polyBLEP", "...PDSWRM."},
    {u"Velna-Unison", "P.D."},
    {u"Velna-Sine", ".PKROEXF."},
};

enum Scenario { steady, steadyStatic, movingPitch, steppedInputs, resets, phaseMod, everythingMoves, hostile, jumpingPitch, movingSync,
               // the synced generators' own
               syncSteps, scenarioCount };
const char* scenarioNames[] = {"steady", "static", "moving_pitch", "stepped", "resets", "phase_mod", "all_moving", "hostile", "jumping_pitch", "moving_sync", "sync_steps"};

constexpr int32_t frames = 600;

// The long-block cases: host block sizes longer than a chunk and not multiples of 4, over
// frames enough for a few blocks of each.
constexpr int32_t longFrames = 5000;
const int32_t longBlocks[] = {257, 1000, 4093};
// Frames at which the host restates the stream state of every audio input (at 2050 the pin
// values instead): in each long block size they start spans, most of them longer than a chunk,
// at places inside a chunk, mostly not multiples of 4 (3, 14, 73, 299, 333, 517, 1299 within
// their blocks), and 2050 leaves a span of one frame.
const std::vector<int32_t> splits = {517, 1299, 2050, 2051, 3333, 4442};
constexpr int32_t valueSplit = 2050;

float steadyValue(char role, float syncValue)
{
    switch (role) {
    case 'P': return 0.5f;
    case 'S': return syncValue;
    case 'W': return 0.3f;
    case 'D': return 1.0f;
    case 'K': return 0.1f;
    case 'O': return 0.25f;
    case 'E': return 0.5f;
    case 'F': return 0.3f;
    case 'X': return 0.4f;
    default: return 0.0f; // reset, phase mod
    }
}

// A pitch that moves every sample for the first half and jumps: across the octave limit, far
// below (a pitch whose increment is held at the smallest normal, and one far beyond the
// exponential's range), NaN and infinities at the start and inside the spans, signed zeros and
// runs of a value equal to the last one. The second half sweeps across the octave limit, with
// NaN and infinities every 19 samples, alone in spans where every other sample changes.
template <class Random>
float jumpingPitchValue(int32_t i, const std::vector<float>& s, Random& random)
{
    const float jumps[] = {0.5f, 1.3f, 0.2f, -1e30f, 1e30f, NAN, -13.0f, 0.9f, INFINITY, 1.07f, -INFINITY, 0.0f, -0.0f, 3.0f, -3.0f, 1e-40f, 1.0651f, -20.0f};
    const float r = random();
    if (i < 2)
        return i == 0 ? NAN : INFINITY;
    if (i < 300) {
        if (i % 11 >= 8)
            return s[static_cast<size_t>(i - 1)]; // equal to the last sample, NaN included
        if (i % 5 == 2)
            return 0.4f + r; // a small jump
        return jumps[static_cast<size_t>((r + 0.5f) * 17.99f)];
    }
    if (i % 19 == 0) {
        const float bad[] = {NAN, INFINITY, -INFINITY};
        return bad[static_cast<size_t>((i / 19) % 3)]; // at every place of a span of 17 or 4
    }
    return 0.95f + 0.2f * std::sin(static_cast<float>(i) * 0.05f) + 0.001f * r;
}

// Input pin's samples over length frames; the first 600 are the same at every length.
std::vector<float> signal(char role, Scenario scenario, float syncValue, int32_t pin, int32_t length)
{
    std::vector<float> s(static_cast<size_t>(length), steadyValue(role, syncValue));
    uint32_t noise = 12345u + static_cast<uint32_t>(pin) * 7919u;
    auto random = [&noise]() {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) * (1.0f / 16777216.0f) - 0.5f;
    };
    for (int32_t i = 0; i < length; ++i) {
        float& v = s[static_cast<size_t>(i)];
        const float t = static_cast<float>(i);
        if (scenario == movingPitch && role == 'P')
            v = 0.5f + 0.05f * std::sin(t * 0.01f) + 0.01f * random();
        if (scenario == steppedInputs && role != 'R' && role != 'M')
            v = v + 0.07f * static_cast<float>((i / 37 + pin) % 5) - 0.1f;
        if (scenario == steppedInputs && role == 'W')
            v = (i / 150) % 2 ? 1.3f : -0.4f;
        if ((scenario == resets || scenario == everythingMoves || scenario == steppedInputs) && role == 'R')
            v = (i % 97) < 3 ? 1.0f : (i % 97 == 50 ? -0.5f : 0.0f);
        if ((scenario == phaseMod || scenario == everythingMoves) && role == 'M')
            v = 0.7f * std::sin(t * 0.03f);
        if (scenario == phaseMod && role == 'X')
            v = 0.7f * std::sin(t * 0.021f);
        if ((scenario == phaseMod || scenario == steadyStatic) && role == 'F')
            v = 0.0f; // the sine without feedback
        if (scenario == movingPitch && role == 'F' && i >= frames / 2)
            v = i % 7 ? 0.0f : -0.0f; // and with a moving pitch, after spans with feedback
        if (scenario == phaseMod && role == 'M' && i > 400)
            v = -1.0f; // a held negative whole number
        if (scenario == everythingMoves && role != 'R' && role != 'M')
            v = v * (1.0f + 0.2f * std::sin(t * 0.005f + static_cast<float>(pin))) + 0.002f * random();
        if (scenario == jumpingPitch && role == 'P')
            v = jumpingPitchValue(i, s, random);
        if (scenario == movingSync && role == 'S') {
            // The sync input alone moves, the pitch held: a sweep across the octave limit with
            // jumps far out of range, bad samples and runs of a repeated value.
            v = syncValue + 0.6f * std::sin(t * 0.013f) + 0.01f * random();
            const float jumps[] = {NAN, 3.0f, -1e30f, INFINITY, 1e30f, -2.0f, -INFINITY};
            if (i % 29 == 5)
                v = jumps[static_cast<size_t>((i / 29) % 7)];
            if (i % 23 >= 19 && i > 0)
                v = s[static_cast<size_t>(i - 1)];
        }
        if (scenario == syncSteps && role != 'R' && role != 'M') {
            // The pitch moves every sample (the detune too) while the sync and width step
            // between zeros of either sign, values past the octave limit and widths outside
            // 0 .. 1, each held a few samples, so that recomputations come in every pattern
            // within a group of four samples.
            const float syncValues[] = {0.0f, -0.0f, 0.13f, 0.5f, 1.4f, -0.3f};
            const float widthValues[] = {0.3f, -0.0f, 0.0f, 1.3f, -0.4f, 0.5f};
            const size_t k = static_cast<size_t>((i / (1 + (i / 7 + pin) % 5) + pin) % 6);
            if (role == 'P' || role == 'D')
                v = v + 0.02f * std::sin(t * 0.02f) + 0.001f * random();
            else if (role == 'S')
                v = syncValues[k];
            else if (role == 'W')
                v = widthValues[k];
        }
        if (scenario == syncSteps && role == 'R')
            v = (i % 31) < 2 ? 1.0f : 0.0f;
        if (scenario == hostile && i % 53 == 7 + pin) {
            const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-40f};
            v = bad[static_cast<size_t>((i / 53 + pin) % 6)];
        }
    }
    return s;
}

uint64_t hashOf(const std::vector<float>& v, uint64_t h)
{
    for (float x : v) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// A case: its values, sync level, scenario, rate and block; length frames, with the events
// of splits (none in the short cases).
struct Case {
    std::vector<std::pair<int32_t, int32_t>> values;
    float syncValue;
    Scenario scenario;
    float sampleRate;
    int32_t block;
    int32_t length;
    const std::vector<int32_t>* splits;
};

// Adds the value events of the case's non-audio pins at time.
void addValues(kvtest::EventList& events, const ModuleInfo& info, const Case& c, int32_t time)
{
    for (const auto& v : c.values) {
        if (info.pins[static_cast<size_t>(v.first)].type == kv::pinTypeBool)
            events.boolValue(time, v.first, v.second != 0);
        else
            events.value(time, v.first, v.second);
    }
}

// Renders one case; returns the hash of every output, or 0 when the object cannot be made.
uint64_t render(const ModuleInfo& info, const std::string& role, const Case& c)
{
    kvtest::AudioTestHost host;
    host.sampleRate = c.sampleRate;
    kvtest::AudioObject object(info, host);
    if (!object.ok())
        return 0;
    object.setupBuffers(info.pins, c.block);
    object.prepare();
    std::map<int32_t, std::vector<float>> inputs;
    std::vector<int32_t> outputs;
    for (int32_t pin = 0; pin < static_cast<int32_t>(info.pins.size()); ++pin) {
        const kvtest::PinInfo& p = info.pins[static_cast<size_t>(pin)];
        if (p.type != kv::pinTypeAudio)
            continue;
        if (p.direction == kv::pinOut)
            outputs.push_back(pin);
        else
            inputs[pin] = signal(pin < static_cast<int32_t>(role.size()) ? role[static_cast<size_t>(pin)] : 'X', c.scenario, c.syncValue, pin, c.length);
    }
    auto addStreamStates = [&](kvtest::EventList& events, int32_t time) {
        for (const auto& input : inputs) {
            if (c.scenario == steadyStatic)
                events.streamOff(time, input.first);
            else
                events.streamOn(time, input.first);
        }
    };
    uint64_t h = 14695981039346656037ull;
    for (int32_t start = 0; start < c.length; start += c.block) {
        const int32_t n = c.block < c.length - start ? c.block : c.length - start;
        kvtest::EventList events;
        if (start == 0) {
            addValues(events, info, c, 0);
            addStreamStates(events, 0);
        }
        for (int32_t split : *c.splits)
            if (split > start && split < start + n) {
                if (split == valueSplit)
                    addValues(events, info, c, split - start);
                else
                    addStreamStates(events, split - start);
            }
        for (auto& input : inputs)
            std::memcpy(object.buffer(input.first), input.second.data() + start, sizeof(float) * static_cast<size_t>(n));
        object.process(n, events);
        for (int32_t out : outputs) {
            std::vector<float> part(object.buffer(out), object.buffer(out) + n);
            h = hashOf(part, h);
        }
    }
    return h;
}

// The lines of every generator's cases: the short ones, or the long-block ones (where the sync
// level goes round its values from one scenario to the next).
std::vector<std::string> fingerprints(bool longCases)
{
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const int32_t blocks[] = {1, 17, 64};
    const std::vector<int32_t> noSplits;
    std::vector<std::string> lines;
    for (const ModuleInfo& info : kvtest::moduleTable()) {
        if (info.deliverable != "Velna-Oscillator" || info.kind != kv::kindAudio)
            continue;
        const auto found = roles.find(info.identifier);
        const std::string role = found != roles.end() ? found->second : std::string();
        bool hasSync = role.find('S') != std::string::npos;
        // Selector pins take each of their values; int pins (voice counts) 1, 9 and 128; bools on.
        std::vector<std::vector<std::pair<int32_t, int32_t>>> settings(1);
        for (int32_t pin = 0; pin < static_cast<int32_t>(info.pins.size()); ++pin) {
            const kvtest::PinInfo& p = info.pins[static_cast<size_t>(pin)];
            if (p.direction != kv::pinIn || p.type == kv::pinTypeAudio)
                continue;
            using Choices = std::vector<int32_t>;
            const Choices choices = p.type == kv::pinTypeBool ? Choices{1}
                : p.type == kv::pinTypeInt                    ? Choices{1, 9, 128}
                : info.identifier == u"Velna-Oscillator Unison polyBLEP" && pin == 2 ? Choices{1, 9}
                                                                                    : Choices{0, 1, 2, 3, 4, 5};
            std::vector<std::vector<std::pair<int32_t, int32_t>>> next;
            for (const auto& s : settings)
                for (int32_t c : choices) {
                    next.push_back(s);
                    next.back().push_back({pin, c});
                }
            settings = next;
        }
        const std::vector<float> syncs = hasSync ? std::vector<float>{0.0f, 0.13f, 0.5f, 0.7644f} : std::vector<float>{0.0f};
        for (const auto& setting : settings)
            for (float sync : syncs)
                for (int s = 0; s < scenarioCount; ++s) {
                    if ((s == movingSync || s == syncSteps) && !hasSync)
                        continue; // cases of the sync input, for the generators that have one
                    std::string values;
                    for (const auto& v : setting)
                        values += std::to_string(v.first) + "=" + std::to_string(v.second) + ",";
                    auto add = [&](float rate, int32_t block, int32_t length, const std::vector<int32_t>& at) {
                        const uint64_t h = render(info, role, {setting, sync, static_cast<Scenario>(s), rate, block, length, &at});
                        const std::string more = length == frames ? "" : " frames=" + std::to_string(length);
                        char line[512];
                        std::snprintf(line, sizeof line, "%s %s sync=%g %s rate=%g block=%d%s %016llx", info.name().c_str(), values.c_str(),
                                      static_cast<double>(sync), scenarioNames[s], static_cast<double>(rate), block, more.c_str(),
                                      static_cast<unsigned long long>(h));
                        lines.push_back(line);
                    };
                    if (!longCases) {
                        for (float rate : rates)
                            for (int32_t block : blocks)
                                add(rate, block, frames, noSplits);
                    } else if (sync == syncs[static_cast<size_t>(s) % syncs.size()]) {
                        for (int32_t block : longBlocks)
                            add(48000.0f, block, longFrames, splits);
                    }
                }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    std::string compareFile;
    if (argc == 3 && std::string(argv[1]) == "--compare") {
        compareFile = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--compare FILE]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> lines = fingerprints(false);
    std::vector<std::string> longLines;
    std::thread worker([&longLines] { longLines = fingerprints(true); });
    worker.join();
    lines.insert(lines.end(), longLines.begin(), longLines.end());
    return kvtest::printOrCompare(lines, compareFile, " ");
}
