// Module output fingerprints: every audio module of the module table, run through its loaded
// file over a fixed table of cases, gives one line per (module, case):
//     <identifier> | <case> | <64-bit FNV-1a, hex>
// The hash covers the exact bytes of every output sample of every block (frames a module
// leaves unwritten keep the host's fill pattern and count too) and every report the module
// makes to the host, in call order, block by block: setPinValue (position, pin, bytes),
// reportPinStreaming (position, pin, state), requestSleep and setSleepCountdown.
// querySampleRate is a question, not a report, and is left out. The host keeps processing
// after a request to sleep, so what a module renders then counts as well.
//
// A change that must not alter behaviour (a refactoring, a speed-up) shows identical lines
// before and after, on each platform.
//
// What is stable: each module's cases run in a fixed order on a thread of their own, so the
// generators' per-thread, unseeded random generator (the random LFO shapes) starts from its
// initial state with every module, whatever modules ran before or are filtered out (a case
// that draws a different number of values shifts the later cases of its module as well). The
// inputs are built from integer hashes and basic float arithmetic only, the same on every
// platform and build. Each platform matches itself run after run.
// What is not: Linux and Windows lines differ where a module calls the platform's maths
// library (cosine and the like); a build with other float settings (fast-math, contraction,
// x87) would differ too. Lines also change whenever the case table below, the module table
// or a module's behaviour changes: record the golden files anew then.
//
// Usage: module_fingerprints [--filter TEXT] [--compare FILE]
//   --filter TEXT  only modules whose identifier contains TEXT
//   --compare FILE compare with the lines of FILE, list every line that differs, exit 1 if any
// KV_MODULE_DIR chooses the directory of the module files (fingerprint another build).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "GoldenLines.h"
#include "host/AudioObject.h"

namespace {

using kvtest::ModuleInfo;

// ---- Hash ----

struct Fnv1a {
    uint64_t state = 0xcbf29ce484222325ull;

    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            state ^= p[i];
            state *= 0x100000001b3ull;
        }
    }
    void int32(int32_t v) { bytes(&v, sizeof v); }
};

void hashCall(Fnv1a& h, const kvtest::HostCall& c)
{
    h.int32(c.kind);
    h.int32(c.position);
    h.int32(c.pinId);
    h.int32(static_cast<int32_t>(c.bytes.size()));
    h.bytes(c.bytes.data(), c.bytes.size());
    h.int32(c.streaming ? 1 : 0);
    h.int32(c.countdown);
}

// ---- Input signals, from integer hashes and basic arithmetic only ----

uint64_t mix64(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1), the same for a seed and frame everywhere.
float noise(uint32_t seed, int32_t n)
{
    const uint64_t r = mix64((static_cast<uint64_t>(seed) << 32) ^ static_cast<uint32_t>(n));
    return static_cast<float>(static_cast<int32_t>(r >> 40)) * (1.0f / 8388608.0f) - 1.0f;
}

// 0 -> 1 -> 0 over period frames.
float triangle(int32_t n, int32_t period)
{
    const int32_t k = n % period;
    const int32_t half = period / 2;
    return k < half ? static_cast<float>(k) / static_cast<float>(half)
                    : static_cast<float>(period - k) / static_cast<float>(period - half);
}

// -1 -> 1 over period frames.
float saw(int32_t n, int32_t period)
{
    return static_cast<float>(n % period) * (2.0f / static_cast<float>(period)) - 1.0f;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// What an audio input carries. Signals are audio; controls step, move or hold; reset inputs
// carry pulses.
enum class Shape { Signal, Control, Pulses, Saw };

struct Role {
    const char* name;
    Shape shape;
    float steady;
    std::vector<float> steps;
    float low, high; // range of the moving form
    int32_t period;  // frames per step (not a divisor of any block size)
};

const std::vector<Role>& roles()
{
    static const std::vector<Role> all = {
        {"in", Shape::Signal, 0.5f, {0.5f, 0.05f, 1.0f, 0.0f}, 0.0f, 1.0f, 331},
        {"pitch", Shape::Control, 0.55f, {0.55f, 0.3f, 0.8f, 0.65f, 1.05f, 0.1f, 0.72f}, 0.1f, 1.0f, 301},
        {"res", Shape::Control, 0.5f, {0.5f, 0.0f, 0.9f, 0.3f, 1.0f, 0.7f}, 0.0f, 1.0f, 233},
        {"drive", Shape::Control, 0.8f, {0.8f, 1.1f, 0.5f, 0.95f, 0.0f}, 0.4f, 1.2f, 389},
        {"sharp", Shape::Control, 0.3f, {0.3f, 0.7f, 0.05f, 1.0f}, 0.0f, 1.0f, 271},
        {"gain", Shape::Control, 0.4f, {0.4f, -0.4f, 0.0f, 0.9f, -0.9f}, -1.0f, 1.0f, 353},
        {"fb", Shape::Control, 0.5f, {0.5f, 0.9f, -0.6f, 0.0f}, -0.9f, 0.9f, 199},
        {"mix", Shape::Control, 0.5f, {0.5f, 1.0f, 0.0f, 0.25f}, 0.0f, 1.0f, 313},
        {"pw", Shape::Control, 0.25f, {0.25f, 0.0f, 0.5f, 0.9f, 1.0f, -0.3f, 1.7f}, -0.1f, 1.1f, 257},
        // 0.7644 is a slave ratio of 200.
        {"sync", Shape::Control, 0.13f, {0.13f, 0.0f, 0.05f, 0.3f, 0.5f, 0.7644f, 0.9f, -0.1f}, 0.0f, 0.7644f, 277},
        {"reset", Shape::Pulses, 0.0f, {0.0f, 1.0f}, 0.0f, 1.0f, 211},
        {"pm", Shape::Control, 0.0f, {0.0f, 0.25f, -0.5f, 1.5f, 0.1f}, -1.0f, 1.0f, 241},
        {"detune", Shape::Control, 0.3f, {0.3f, 0.0f, 1.0f, -0.5f, 5.0f}, 0.0f, 1.0f, 283},
        {"shape", Shape::Control, 0.5f, {0.5f, 0.0f, 1.0f, 0.2f, -0.3f, 1.4f}, 0.0f, 1.0f, 293},
        {"width", Shape::Control, 0.1f, {0.1f, 0.0f, 0.5f, 1.0f, -0.2f, 0.02f}, 0.0f, 0.6f, 307},
        {"saw", Shape::Saw, 0.0f, {109.0f, 37.0f, 400.0f, 2.0f}, 0.0f, 0.1f, 317},
        {"hz", Shape::Control, 0.044f, {0.044f, -0.03f, 0.2f, 0.0f, 0.6f, -2.0f}, -0.1f, 0.3f, 337},
        {"mult", Shape::Control, 1.0f, {1.0f, 2.0f, 0.5f, 0.0f, -1.0f, 3.7f}, 0.0f, 4.0f, 347},
        {"depth", Shape::Control, 0.0f, {0.0f, 0.3f, 1.0f, 0.05f}, 0.0f, 1.0f, 359},
        {"feedback", Shape::Control, 0.0f, {0.0f, 0.5f, 1.0f, -0.5f}, -1.0f, 1.0f, 367},
        {"x", Shape::Control, 0.5f, {0.5f, 0.0f, 1.0f, -1.0f}, -1.0f, 1.0f, 229},
    };
    return all;
}

const Role& role(const std::string& name)
{
    for (const Role& r : roles())
        if (name == r.name)
            return r;
    return roles().back();
}

// How the inputs behave over a case: held at their usual value, stepping through their
// values inside blocks, moving every sample, or stepping with NaN, infinite and huge values.
enum class Program { Steady, Steps, Moving, Extremes };
const char* programName(Program p)
{
    switch (p) {
    case Program::Steady: return "steady";
    case Program::Steps: return "steps";
    case Program::Moving: return "moving";
    default: return "extremes";
    }
}

// Sample n of an input of role r; seed tells inputs of one role apart (left and right differ).
float sample(const Role& r, Program p, uint32_t seed, int32_t n)
{
    if (p == Program::Extremes) {
        static const float specials[] = {nan, inf, -inf, 1e30f, -1e30f, 3.4e38f};
        const int32_t segment = n / 97 + static_cast<int32_t>(seed % 7u);
        if (segment % 4 == 1)
            return specials[(segment / 4) % 6];
    }
    const int32_t step = n / r.period;
    switch (r.shape) {
    case Shape::Signal: {
        const float x = noise(seed, n);
        if (p == Program::Steady)
            return r.steady * x;
        if (p == Program::Moving)
            return triangle(n, 1009) * x;
        return r.steps[static_cast<size_t>(step) % r.steps.size()] * x;
    }
    case Shape::Saw: {
        if (p == Program::Steady)
            return saw(n, 109);
        const int32_t period = static_cast<int32_t>(r.steps[static_cast<size_t>(step) % r.steps.size()]);
        return saw(n, period) + (p == Program::Moving ? r.high * noise(seed, n) : 0.0f);
    }
    case Shape::Pulses:
        if (p == Program::Steady)
            return 0.0f;
        // Single-frame pulses, and pulses held for 40 frames.
        return (n % r.period == 0 || n % 997 < 40) ? 1.0f : 0.0f;
    default:
        if (p == Program::Steady)
            return r.steady;
        if (p == Program::Moving)
            return r.low + (r.high - r.low) * triangle(n, 3001) + 0.01f * noise(seed, n);
        return r.steps[static_cast<size_t>(step) % r.steps.size()];
    }
}

// ---- Modules: the roles of their audio inputs and the values of their other inputs ----

// Value lists.
std::vector<int32_t> range(int32_t from, int32_t to, std::vector<int32_t> more = {})
{
    std::vector<int32_t> v;
    for (int32_t i = from; i <= to; ++i)
        v.push_back(i);
    v.insert(v.end(), more.begin(), more.end());
    return v;
}
const std::vector<int32_t> modes = range(-1, 9);
const std::vector<int32_t> orders = range(-1, 8, {32, 33});
const std::vector<int32_t> waves = range(-1, 4);
const std::vector<int32_t> onOff = {0, 1};

// One module's description. roles: one role per audio input in pin order. lists: the values of
// every input that is neither audio nor the enable switch (pin 0 when it is a bool), in pin
// order; defaults: their usual values. The pins themselves come from the module table.
struct Row {
    const char16_t* identifier;
    std::vector<std::string> roles;
    std::vector<std::vector<int32_t>> lists;
    std::vector<int32_t> defaults;
};

const std::vector<Row>& rows()
{
    using S = std::vector<std::string>;
    static const std::vector<Row> all = {
        {u"Velna-1-Pole Eco Stereo", S{"in", "in", "pitch"}, {modes}, {0}},
        {u"Velna-1-Pole Eco", S{"in", "pitch"}, {modes}, {0}},
        {u"Velna-Butterworth Filter Stereo", S{"in", "in", "pitch", "res"}, {modes, orders}, {0, 4}},
        {u"Velna-Butterworth Filter", S{"in", "pitch", "res"}, {modes, orders}, {0, 4}},
        {u"Velna-Crossover Filter Stereo", S{"in", "in", "pitch"}, {orders}, {4}},
        {u"Velna-Crossover Filter", S{"in", "pitch"}, {orders}, {4}},
        {u"Velna-Diode Filter Stereo", S{"in", "in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-Diode Filter", S{"in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-EQ Filter Stereo", S{"in", "in", "pitch", "sharp", "gain"}, {modes}, {1}},
        {u"Velna-EQ Filter", S{"in", "pitch", "sharp", "gain"}, {modes}, {1}},
        {u"Velna-Ladder Filter Stereo", S{"in", "in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-Ladder Filter", S{"in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-Phaser Stereo", S{"in", "in", "pitch", "pitch", "fb", "mix"}, {modes}, {4}},
        {u"Velna-Phaser", S{"in", "pitch", "fb", "mix"}, {modes}, {4}},
        {u"Velna-Sallen-Key Filter Stereo", S{"in", "in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-Sallen-Key Filter", S{"in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-SV Filter Stereo", S{"in", "in", "pitch", "res", "drive"}, {modes}, {0}},
        {u"Velna-SV Filter", S{"in", "pitch", "res", "drive"}, {modes}, {0}},

        {u"Velna-Oscillator", S{"pitch", "pw", "reset", "pm"}, {waves}, {0}},
        {u"Velna-Oscillator DPW", S{"pitch", "reset", "pm", "pw"}, {waves}, {0}},
        {u"Velna-Oscillator DPW Sync", S{"pitch", "sync", "reset", "pm", "pw"}, {waves}, {0}},
        {u"Velna-Oscillator polyBLEP", S{"pitch", "sync", "pw", "reset", "pm"}, {waves}, {0}},
        {u"Velna-Oscillator Alpha", S{"pitch", "sync", "pw", "x", "x"}, {range(-1, 2)}, {0}},
        {u"Velna-Oscillator Unison polyBLEP", S{"pitch", "detune", "sync", "pw", "reset", "pm"},
         {waves, {0, 1, 2, 5, 9, 10, 128, -1}}, {0, 5}},
        {u"Velna-Unison", S{"pitch", "detune"}, {{0, 1, 2, 9, 64, 128, 129, -1}}, {9}},
        {u"Velna-Anti-Aliasing", S{"width", "saw"}, {range(-1, 2), onOff}, {0, 1}},
        {u"Velna-X-Mod", S{"hz", "reset", "pm"}, {}, {}},
        {u"Velna-LFO Saw", S{"pitch", "reset", "pm"}, {}, {}},
        {u"Velna-LFO Simple", S{"pitch", "reset", "pm"}, {range(-1, 5), onOff}, {0, 1}},
        {u"Velna-LFO Stereo", S{"pitch", "reset", "pm", "pm"}, {onOff}, {1}},
        {u"Velna-LFO Triangle", S{"pitch", "reset", "pm"}, {onOff}, {1}},
        {u"Velna-LFO", S{"pitch", "shape", "reset", "pm"}, {range(-1, 4), onOff}, {0, 1}},
        {u"Velna-Noise", S{}, {}, {}},
        {u"Velna-Phasor", S{"pitch", "reset", "pm"}, {onOff}, {1}},
        {u"Velna-Sine", S{"pitch", "mult", "reset", "pm", "depth", "in", "feedback"}, {}, {}},

        {u"Velna-Polyphony Control", S{}, {{-1, 0, 1, 2, 8, 128, 1000}}, {8}},
        {u"Velna-Polyphony ControlX", S{}, {{-1, 0, 1, 4, 128}, {-1, 0, 1, 4, 128}}, {4, 1}},
        {u"KV Flowmark", S{"in"}, {}, {}},
    };
    return all;
}

struct Layout {
    int32_t enable = -1;                // pin of the enable switch, or -1
    std::vector<int32_t> audioIn;       // audio input pins
    std::vector<int32_t> swept;         // every other input
    std::vector<std::string> roleNames; // per audio input
    std::vector<std::vector<int32_t>> lists;
    std::vector<int32_t> defaults;
    std::string mismatch;               // why the row does not fit the table's pins
};

// The module's pins from the table, named by its row; a module without a row gets generic
// roles and values.
Layout layoutOf(const ModuleInfo& m)
{
    Layout l;
    for (int32_t id = 0; id < static_cast<int32_t>(m.pins.size()); ++id) {
        const kvtest::PinInfo& pin = m.pins[static_cast<size_t>(id)];
        if (pin.direction != kv::pinIn)
            continue;
        if (pin.type == kv::pinTypeAudio)
            l.audioIn.push_back(id);
        else if (id == 0 && pin.type == kv::pinTypeBool)
            l.enable = id;
        else
            l.swept.push_back(id);
    }
    const Row* row = nullptr;
    for (const Row& r : rows())
        if (m.identifier == r.identifier)
            row = &r;
    if (row && row->roles.size() == l.audioIn.size() && row->lists.size() == l.swept.size() &&
        row->defaults.size() == l.swept.size()) {
        l.roleNames = row->roles;
        l.lists = row->lists;
        l.defaults = row->defaults;
        return l;
    }
    if (row)
        l.mismatch = "the case table's row does not match the module table's pins";
    l.roleNames.assign(l.audioIn.size(), "x");
    for (int32_t id : l.swept) {
        const bool isBool = m.pins[static_cast<size_t>(id)].type == kv::pinTypeBool;
        l.lists.push_back(isBool ? onOff : range(-1, 4));
        l.defaults.push_back(isBool ? 1 : 0);
    }
    return l;
}

// ---- Cases ----

struct Segment {
    int32_t from;
    bool streaming;
    std::function<float(int32_t)> value; // constant over the segment when not streaming
};

struct Case {
    std::string name;
    float rate = 48000.0f;
    int32_t block = 64;
    int32_t frames = 2048;
    std::map<int32_t, int32_t> values; // non-audio inputs, sent with the first block
    struct Event {
        int32_t frame, pin, value;
    };
    std::vector<Event> events;                   // non-audio inputs later on
    std::map<int32_t, std::vector<Segment>> inputs; // per audio input, segments in order
};

std::string pinValues(const ModuleInfo& m, const Layout& l, const std::vector<int32_t>& values)
{
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) {
        const bool isBool = m.pins[static_cast<size_t>(l.swept[i])].type == kv::pinTypeBool;
        s += (s.empty() ? "" : " ") + std::string(isBool ? "b" : "s") + std::to_string(l.swept[i]) + "=" +
             std::to_string(values[i]);
    }
    return s;
}

// Seed of an input: its pin and its role's position, so left and right signals differ.
uint32_t seedOf(int32_t pin) { return 1000u + static_cast<uint32_t>(pin) * 7919u; }

Case baseCase(const Layout& l, const std::vector<int32_t>& selection, Program p, const std::string& name)
{
    Case c;
    c.name = name;
    if (l.enable >= 0)
        c.values[l.enable] = 1;
    for (size_t i = 0; i < l.swept.size(); ++i)
        c.values[l.swept[i]] = selection[i];
    for (size_t i = 0; i < l.audioIn.size(); ++i) {
        const Role& r = role(l.roleNames[i]);
        const int32_t pin = l.audioIn[i];
        const bool streaming = p != Program::Steady || r.shape == Shape::Signal || r.shape == Shape::Saw;
        c.inputs[pin] = {{0, streaming, [&r, p, pin](int32_t n) { return sample(r, p, seedOf(pin), n); }}};
    }
    return c;
}

// Every selection of the swept inputs (their cross product).
std::vector<std::vector<int32_t>> crossProduct(const std::vector<std::vector<int32_t>>& lists)
{
    std::vector<std::vector<int32_t>> out{{}};
    for (const auto& list : lists) {
        std::vector<std::vector<int32_t>> next;
        for (const auto& partial : out)
            for (int32_t v : list) {
                next.push_back(partial);
                next.back().push_back(v);
            }
        out = next;
    }
    return out;
}

bool hasRole(const Layout& l, const char* name)
{
    return std::find(l.roleNames.begin(), l.roleNames.end(), name) != l.roleNames.end();
}

std::vector<Case> casesOf(const ModuleInfo& m, const Layout& l)
{
    std::vector<Case> cases;
    const std::vector<Program> programs = l.audioIn.empty()
        ? std::vector<Program>{Program::Steady}
        : std::vector<Program>{Program::Steady, Program::Steps, Program::Moving, Program::Extremes};
    const std::string defaults = pinValues(m, l, l.defaults);
    auto label = [](const std::string& a, const std::string& b) { return a.empty() ? b : b.empty() ? a : a + " " + b; };

    // The first swept input through its values, the others at theirs, under every program.
    if (!l.swept.empty()) {
        for (int32_t v : l.lists[0]) {
            std::vector<int32_t> selection = l.defaults;
            selection[0] = v;
            for (Program p : programs)
                cases.push_back(baseCase(l, selection, p, label(pinValues(m, l, selection), l.audioIn.empty() ? "" : programName(p))));
        }
    } else {
        for (Program p : programs)
            cases.push_back(baseCase(l, l.defaults, p, programName(p)));
    }
    // Every other combination of two or more swept inputs.
    if (l.swept.size() > 1)
        for (const auto& selection : crossProduct(l.lists))
            if (!std::equal(selection.begin() + 1, selection.end(), l.defaults.begin() + 1))
                cases.push_back(baseCase(l, selection, Program::Steps, label("all " + pinValues(m, l, selection), "steps")));

    // Block sizes and sample rates.
    for (int32_t block : {1, 17, 64})
        for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
            Case c = baseCase(l, l.defaults, Program::Steps,
                              label(defaults, "steps block " + std::to_string(block) + " rate " + std::to_string(static_cast<int>(rate))));
            c.block = block;
            c.rate = rate;
            cases.push_back(c);
        }

    // The enable switch toggled inside blocks, off at the end (silence, then sleep).
    if (l.enable >= 0) {
        Case c = baseCase(l, l.defaults, Program::Steps, label(defaults, "enable toggles"));
        c.frames = 4096;
        for (auto e : {std::pair<int32_t, int32_t>{700, 0}, {1500, 1}, {2900, 0}, {2917, 1}, {3500, 0}})
            c.events.push_back({e.first, l.enable, e.second});
        cases.push_back(c);
    }

    // Swept inputs changed inside blocks.
    if (!l.swept.empty())
        for (int32_t block : {17, 64}) {
            Case c = baseCase(l, l.defaults, Program::Steps, label(defaults, "value events block " + std::to_string(block)));
            c.block = block;
            c.frames = 4096;
            for (size_t i = 0; i < l.swept.size(); ++i) {
                const auto& list = l.lists[i];
                const int32_t pin = l.swept[i];
                const int32_t offset = static_cast<int32_t>(i) * 3;
                c.events.push_back({517 + offset, pin, list[1 % list.size()]});
                c.events.push_back({1111 + offset, pin, list.back()});
                c.events.push_back({1600 + offset, pin, list[2 % list.size()]});
                c.events.push_back({1601 + offset, pin, l.defaults[i]});
                c.events.push_back({3001 + offset, pin, list[0]});
            }
            cases.push_back(c);
        }

    // Static inputs long enough to settle and sleep; a new static value, streaming, static again.
    if (!l.audioIn.empty())
        for (int32_t block : {1, 17, 64}) {
            Case c = baseCase(l, l.defaults, Program::Steady, label(defaults, "settle block " + std::to_string(block)));
            c.block = block;
            c.frames = 8192;
            for (size_t i = 0; i < l.audioIn.size(); ++i) {
                const Role& r = role(l.roleNames[i]);
                const int32_t pin = l.audioIn[i];
                const bool signal = r.shape == Shape::Signal || r.shape == Shape::Saw;
                const float first = signal ? (i % 2 == 0 ? 0.5f : -0.25f) : r.steady;
                const float second = signal ? (i % 2 == 0 ? 0.1f : -0.6f) : r.steps[1 % r.steps.size()];
                const float third = signal ? 0.0f : r.steady;
                c.inputs[pin] = {
                    {0, false, [first](int32_t) { return first; }},
                    {1024, false, [second](int32_t) { return second; }},
                    {2048, true, [&r, pin](int32_t n) { return sample(r, Program::Steps, seedOf(pin), n); }},
                    {2600, false, [third](int32_t) { return third; }},
                };
            }
            cases.push_back(c);
        }

    // Impulses into a low cutoff and a long ring-down (the subnormal range).
    if (hasRole(l, "in") && hasRole(l, "pitch")) {
        Case c = baseCase(l, l.defaults, Program::Steady, label(defaults, "impulse"));
        c.frames = 16384;
        for (size_t i = 0; i < l.audioIn.size(); ++i) {
            const int32_t pin = l.audioIn[i];
            if (l.roleNames[i] == "in")
                c.inputs[pin] = {{0, true, [](int32_t n) { return n % 8192 == 0 ? 1.0f : 0.0f; }}};
            else if (l.roleNames[i] == "pitch")
                c.inputs[pin] = {{0, false, [](int32_t) { return 0.2f; }}};
        }
        cases.push_back(c);
    }

    // Host block sizes longer than a chunk and not multiples of 4, with events that split
    // blocks into spans whose boundaries fall inside a chunk: every audio input streaming from
    // frame 517 on (restated, or switched on from static), held at the value it has reached
    // from 2051, streaming again from 4442; each swept input changed and restored. Not under
    // extreme inputs: the bits of the NaN some modules then put out differ between the Release
    // and the sanitizer build over long spans (the block-64 cases cover extreme inputs).
    const std::vector<Program> longPrograms = l.audioIn.empty() ? programs : std::vector<Program>{Program::Steps, Program::Moving};
    for (Program p : longPrograms)
        for (int32_t block : {257, 1000, 4093}) {
            Case c = baseCase(l, l.defaults, p, label(defaults, std::string(programName(p)) + " block " + std::to_string(block) + " events"));
            c.block = block;
            c.frames = 5000;
            for (auto& in : c.inputs) {
                const Segment streaming = in.second[0];
                const float held = streaming.value(2051);
                in.second = {streaming, {517, true, streaming.value}, {2051, false, [held](int32_t) { return held; }}, {4442, true, streaming.value}};
            }
            for (size_t i = 0; i < l.swept.size(); ++i) {
                const int32_t offset = static_cast<int32_t>(i) * 3;
                c.events.push_back({1299 + offset, l.swept[i], l.lists[i][2 % l.lists[i].size()]});
                c.events.push_back({3333 + offset, l.swept[i], l.defaults[i]});
            }
            cases.push_back(c);
        }
    return cases;
}

// ---- Running a case ----

// The fingerprint of one case, or a note why the module could not be run.
std::string run(const ModuleInfo& m, const Case& c)
{
    kvtest::AudioTestHost host;
    host.sampleRate = c.rate;
    host.sleepCountdownValue = 96;
    kvtest::AudioObject object(m, host);
    if (!object.ok())
        return "unavailable";
    Fnv1a hash;
    auto hashReports = [&] {
        for (const kvtest::HostCall& call : host.log)
            if (call.kind != kvtest::HostCall::QuerySampleRate)
                hashCall(hash, call);
        host.clear();
    };
    object.setupBuffers(m.pins, c.block);
    object.prepare();
    hashReports();

    std::map<int32_t, size_t> segment; // the segment in force per input
    for (int32_t start = 0; start < c.frames; start += c.block) {
        const int32_t n = std::min(c.block, c.frames - start);
        struct Timed {
            int32_t time, pin, type, value;
        };
        std::vector<Timed> timed;
        if (start == 0) {
            for (const auto& v : c.values)
                timed.push_back({0, v.first, kv::ValueEvent, v.second});
            for (const auto& in : c.inputs)
                timed.push_back({0, in.first, in.second[0].streaming ? kv::StreamOnEvent : kv::StreamOffEvent, 0});
        }
        for (const Case::Event& e : c.events)
            if (e.frame >= start && e.frame < start + n && e.frame > 0)
                timed.push_back({e.frame - start, e.pin, kv::ValueEvent, e.value});
        for (auto& in : c.inputs) {
            const auto& segs = in.second;
            float* buffer = object.buffer(in.first);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t frame = start + i;
                size_t& s = segment[in.first];
                if (s + 1 < segs.size() && segs[s + 1].from == frame) {
                    ++s;
                    timed.push_back({i, in.first, segs[s].streaming ? kv::StreamOnEvent : kv::StreamOffEvent, 0});
                }
                buffer[i] = segs[s].value(frame);
            }
        }
        std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
        kvtest::EventList events;
        if (start == 0)
            events.begin(0);
        for (const Timed& t : timed) {
            if (t.type != kv::ValueEvent)
                events.add(t.time, t.type, t.pin, nullptr, 0);
            else if (m.pins[static_cast<size_t>(t.pin)].type == kv::pinTypeBool)
                events.boolValue(t.time, t.pin, t.value != 0);
            else
                events.value(t.time, t.pin, t.value);
        }
        object.process(n, events);
        hashReports();
        for (int32_t id = 0; id < static_cast<int32_t>(m.pins.size()); ++id)
            if (object.isOutput(id))
                hash.bytes(object.buffer(id), sizeof(float) * static_cast<size_t>(n));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.state));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::string filter, compareFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--filter" && i + 1 < argc)
            filter = argv[++i];
        else if (a == "--compare" && i + 1 < argc)
            compareFile = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--filter TEXT] [--compare FILE]\n", argv[0]);
            return 2;
        }
    }

    std::vector<std::string> lines;
    bool failed = false;
    for (const ModuleInfo& m : kvtest::modulesOfKind(kv::kindAudio)) {
        const std::string name(m.identifier.begin(), m.identifier.end());
        if (name.find(filter) == std::string::npos)
            continue;
        const Layout l = layoutOf(m);
        if (!l.mismatch.empty()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), l.mismatch.c_str());
            failed = true;
        }
        // A thread of its own for each module: the per-thread random generators start anew.
        std::thread worker([&] {
            for (const Case& c : casesOf(m, l))
                lines.push_back(name + " | " + c.name + " | " + run(m, c));
        });
        worker.join();
    }

    const int result = kvtest::printOrCompare(lines, compareFile, " | ", filter);
    return result == 0 && failed ? 1 : result;
}
