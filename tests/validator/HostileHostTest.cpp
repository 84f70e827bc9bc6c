// Every audio module of the module table run by a hostile host: odd sample rates and block
// sizes, buffers sized exactly to each block between guard zones, random control values with
// their extremes, streaming events, inputs of silence, noise, subnormals, NaN, infinities and
// 1e30, finite values that jump every sample or hold extremes for a block and change at the
// next, and malformed event lists. A module fails on a crash, a sanitizer report, a write into a
// guard zone, a hang, or a non-finite output while its inputs have stayed finite at a sane rate.
// Reproducible: KV_VALIDATOR_SEED=<seed> reruns with the seed a failure message names,
// KV_VALIDATOR_SCALE=<n> multiplies the blocks run per sample rate, and KV_VALIDATOR_TRACE=1
// prints every case before it runs (the case of an UndefinedBehaviorSanitizer report is the
// last one printed; crashes, AddressSanitizer reports and hangs name their case themselves).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "host/AudioObject.h"

using namespace kvtest;

namespace kvtest {
// Names the module in the messages of a failing case.
void PrintTo(const ModuleInfo& module, std::ostream* out) { *out << module.name() << " (" << module.deliverable << ")"; }
} // namespace kvtest

namespace {

// What is running now, or ran last, for the messages of a crash, a sanitizer report or a hang.
char currentCase[1024] = "none";
volatile std::sig_atomic_t caseRunning = 0;

void printCurrentCase()
{
    // A report outside a case (the leak check at exit, say) must not be pinned on the last one.
    const char running[] = "\nvalidator: failed while running ";
    const char outside[] = "\nvalidator: failed outside any case (at start-up, between cases or at exit); the last case run: ";
    if (caseRunning)
        std::fwrite(running, 1, sizeof running - 1, stderr);
    else
        std::fwrite(outside, 1, sizeof outside - 1, stderr);
    std::fwrite(currentCase, 1, std::strlen(currentCase), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

extern "C" void onFatalSignal(int sig)
{
    printCurrentCase();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Aborts the program, naming the case, when one block runs longer than the limit.
class Watchdog {
public:
    Watchdog()
    {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(&printCurrentCase);
#endif
        std::signal(SIGSEGV, onFatalSignal);
        std::signal(SIGFPE, onFatalSignal);
        std::signal(SIGILL, onFatalSignal);
        thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void enter(const std::string& description)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::snprintf(currentCase, sizeof currentCase, "%s", description.c_str());
        if (trace) {
            std::fprintf(stderr, "validator: %s\n", currentCase);
            std::fflush(stderr);
        }
        started = std::chrono::steady_clock::now();
        running = true;
        caseRunning = 1;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        caseRunning = 0;
    }

    static constexpr std::chrono::seconds limit{20};

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            wake.wait_for(lock, std::chrono::milliseconds(200));
            if (running && std::chrono::steady_clock::now() - started > limit) {
                std::fprintf(stderr, "\nvalidator: block ran longer than %d s (hang)", static_cast<int>(limit.count()));
                printCurrentCase();
                std::_Exit(3);
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool stopping = false;
    bool running = false;
    const bool trace = std::getenv("KV_VALIDATOR_TRACE") != nullptr;
    std::chrono::steady_clock::time_point started;
};

Watchdog& watchdog()
{
    static Watchdog instance;
    return instance;
}

uint32_t envNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

uint32_t baseSeed() { return envNumber("KV_VALIDATOR_SEED", 20240611u); }
int32_t scale() { return static_cast<int32_t>(std::max<uint32_t>(1, envNumber("KV_VALIDATOR_SCALE", 1))); }

// One seed per module, stable across runs and platforms (FNV-1a of the name).
uint32_t moduleSeed(const ModuleInfo& module, uint32_t base)
{
    uint32_t h = 2166136261u ^ base;
    for (char c : module.name()) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// The audio modules of the deliverables, and the test modules of the framework's own tests.
std::vector<ModuleInfo> validatedModules()
{
    std::vector<ModuleInfo> modules = modulesOfKind(kv::kindAudio);
    modules.push_back({"KvTestModules", u"Test-Module", kv::kindAudio, {intIn, boolIn, audioIn, audioOut, intOut, intOut, intOut}});
    modules.push_back({"KvTestModules", u"Test-PinIds", kv::kindAudio, {intOut, intOut, intOut, intOut, intOut, intOut, intOut}});
    return modules;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

struct RateCase {
    float rate;
    const char* name;
};
const RateCase rates[] = {
    {44100.0f, "44100"}, {48000.0f, "48000"}, {96000.0f, "96000"}, {192000.0f, "192000"}, {8000.0f, "8000"},
    {1.0f, "1"},         {1e9f, "1e9"},       {0.0f, "0"},         {-48000.0f, "-48000"}, {nan, "NaN"},
    {inf, "inf"},        {-inf, "-inf"},
};

bool saneRate(float rate) { return rate >= 44100.0f && rate <= 192000.0f; }

// Contents of one audio input for one block; the finite kinds come first.
enum class Input { Silence, Noise, Subnormal, Loud, Jumping, Held, NaN, Infinity, Huge, Mixed };
const char* inputName(Input kind)
{
    switch (kind) {
    case Input::Silence: return "silence";
    case Input::Noise: return "noise";
    case Input::Subnormal: return "subnormals";
    case Input::Loud: return "noise*10";
    case Input::Jumping: return "jumping in [-10, 10]";
    case Input::Held: return "held at";
    case Input::NaN: return "NaN";
    case Input::Infinity: return "infinities";
    case Input::Huge: return "1e30";
    case Input::Mixed: return "noise with NaN, inf and 1e30";
    }
    return "?";
}
bool finiteInput(Input kind) { return kind <= Input::Held; }

// How the audio inputs of a block are fed while they stay finite: each with a kind of its own,
// all jumping every sample, or all held at extremes (a run of such blocks, each holding values
// of its own, so that a module meets one extreme setting straight after another).
enum class Feed { EachOwn, AllJumping, AllHeld };

class HostileRun {
public:
    HostileRun(const ModuleInfo& m, uint32_t s, const RateCase& r, bool attach)
        : module(m), seed(s), rate(r), random(s), withHost(attach)
    {
    }

    // Runs the whole scenario; returns the first failure as text, or empty.
    std::string execute()
    {
        host.sampleRate = rate.rate;
        host.offerAudioHost = withHost;
        object = std::make_unique<AudioObject>(module, host);
        if (!object->ok())
            return "cannot create the module (result " + std::to_string(object->createResult) + ")";
        enter("prepare", 0);
        object->prepare();
        watchdog().leave();

        // Sizes of the blocks: the fixed ones (the first, with the begin event, must have frames
        // for its events to be delivered), then random ones.
        std::vector<int32_t> sizes = {64, 0, 1, 17, 1024, 4096};
        const int32_t randomBlocks = 24 * scale();
        std::uniform_int_distribution<int32_t> size(1, 4096);
        for (int32_t i = 0; i < randomBlocks; ++i)
            sizes.push_back(i % 3 == 0 ? size(random) % 100 + 1 : size(random));

        // First half: finite inputs only; second half: anything.
        const size_t finitePart = sizes.size() / 2 + 2;
        for (size_t block = 0; block < sizes.size(); ++block) {
            const bool finiteOnly = block < finitePart;
            std::string failure = runBlock(static_cast<int32_t>(block), sizes[block], finiteOnly);
            if (!failure.empty())
                return failure;
        }
        return {};
    }

private:
    std::string where(int32_t block, int32_t frames) const
    {
        std::ostringstream s;
        s << module.name() << " (" << module.deliverable << "), KV_VALIDATOR_SEED " << baseSeed() << " (run seed " << seed
          << "), rate " << rate.name
          << (withHost ? "" : ", no AudioHost") << ", block " << block << " of " << frames << " frames";
        return s.str();
    }
    void enter(const std::string& what, int32_t block, int32_t frames = 0)
    {
        watchdog().enter(where(block, frames) + ": " + what);
    }

    std::string runBlock(int32_t block, int32_t frames, bool finiteOnly)
    {
        // Fresh buffers sized exactly to this block, between guard zones.
        object->setupBuffers(module.pins, frames);
        std::string inputs;
        bool allFinite = everFinite;
        const Feed feed = chooseFeed(finiteOnly);
        for (int32_t id = 0; id < static_cast<int32_t>(module.pins.size()); ++id) {
            const PinInfo& pin = module.pins[static_cast<size_t>(id)];
            if (pin.type != kv::pinTypeAudio || pin.direction != kv::pinIn)
                continue;
            const Input kind = feed == Feed::AllJumping ? Input::Jumping
                               : feed == Feed::AllHeld  ? Input::Held
                                                        : chooseInput(finiteOnly);
            inputs += (inputs.empty() ? "" : ", ") + std::string("pin ") + std::to_string(id) + " " +
                      fillInput(id, kind, frames);
            allFinite = allFinite && finiteInput(kind);
        }
        everFinite = allFinite;

        EventList events;
        std::string eventsText;
        if (block == 0) {
            events.begin(0);
            eventsText = "begin, ";
        }
        const bool hostile = block > 0 && std::bernoulli_distribution(0.4)(random);
        if (hostile)
            eventsText += hostileEvents(events, frames);
        else
            eventsText += ordinaryEvents(events, frames, block == 0);

        const std::string what = "events: " + eventsText + "; inputs: " + (inputs.empty() ? "none" : inputs);
        enter(what, block, frames);
        object->process(frames, events);
        watchdog().leave();

        const std::string damage = object->guardDamage();
        if (!damage.empty())
            return where(block, frames) + ": write outside the buffer (" + damage + "); " + what;
        if (allFinite && saneRate(rate.rate)) {
            for (int32_t id = 0; id < static_cast<int32_t>(module.pins.size()); ++id) {
                if (!object->isOutput(id))
                    continue;
                const float* out = object->buffer(id);
                for (int32_t i = 0; i < frames; ++i) {
                    if (!std::isfinite(out[i]) && !isSentinel(out[i])) {
                        std::ostringstream s;
                        s << where(block, frames) << ": output pin " << id << " frame " << i << " is " << out[i]
                          << " while every input is finite; " << what << "; " << inputsAround(i);
                        return s.str();
                    }
                }
            }
        }
        return {};
    }

    // The audio inputs at a frame and the one before it, for a short reproducer.
    std::string inputsAround(int32_t frame)
    {
        std::ostringstream s;
        s.precision(9);
        s << "input values at frame" << (frame > 0 ? "s " + std::to_string(frame - 1) + ", " : " ") << frame << ":";
        for (int32_t id = 0; id < static_cast<int32_t>(module.pins.size()); ++id) {
            const PinInfo& pin = module.pins[static_cast<size_t>(id)];
            if (pin.type != kv::pinTypeAudio || pin.direction != kv::pinIn)
                continue;
            const float* b = object->buffer(id);
            s << " pin " << id << " ";
            if (frame > 0)
                s << b[frame - 1] << ", ";
            s << b[frame] << ";";
        }
        return s.str();
    }

    Feed chooseFeed(bool finiteOnly)
    {
        if (!finiteOnly)
            return Feed::EachOwn;
        if (heldBlocksLeft > 0) {
            --heldBlocksLeft;
            return Feed::AllHeld;
        }
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 9)(random);
        if (pick < 5)
            return Feed::EachOwn;
        if (pick < 7)
            return Feed::AllJumping;
        heldBlocksLeft = std::uniform_int_distribution<int32_t>(1, 3)(random);
        return Feed::AllHeld;
    }

    Input chooseInput(bool finiteOnly)
    {
        const int32_t last = finiteOnly ? static_cast<int32_t>(Input::Held) : static_cast<int32_t>(Input::Mixed);
        return static_cast<Input>(std::uniform_int_distribution<int32_t>(0, last)(random));
    }

    // A value in [-10, 10] that lands on the awkward spots of pitch and phase arithmetic as often
    // as between them: whole numbers, halves, and a float step or a few beside a whole number.
    float jumpingValue()
    {
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 9)(random);
        const float whole = static_cast<float>(std::uniform_int_distribution<int32_t>(-10, 10)(random));
        if (pick < 4)
            return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
        if (pick < 7)
            return whole;
        if (pick < 8)
            return 0.5f * static_cast<float>(std::uniform_int_distribution<int32_t>(-20, 20)(random));
        const float towards = std::bernoulli_distribution(0.5)(random) ? 10.0f : -10.0f;
        float v = whole;
        for (int32_t steps = std::uniform_int_distribution<int32_t>(1, 3)(random); steps > 0; --steps)
            v = std::nextafter(v, towards);
        return v;
    }

    // An extreme but finite setting for a whole block: the ends and the middle of [-10, 10]
    // most often, else a whole number, a half or any value between.
    float heldValue()
    {
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 9)(random);
        if (pick < 4) {
            const float ends[] = {-10.0f, 0.0f, 10.0f};
            return ends[std::uniform_int_distribution<int32_t>(0, 2)(random)];
        }
        if (pick < 9)
            return 0.5f * static_cast<float>(std::uniform_int_distribution<int32_t>(-20, 20)(random));
        return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
    }

    // Fills one input for the block; returns its description.
    std::string fillInput(int32_t id, Input kind, int32_t frames)
    {
        float* b = object->buffer(id);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const float held = kind == Input::Held ? heldValue() : 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            switch (kind) {
            case Input::Silence: b[i] = 0.0f; break;
            case Input::Noise: b[i] = noise(random); break;
            case Input::Subnormal: b[i] = std::numeric_limits<float>::denorm_min() * static_cast<float>(i % 7 - 3) * 1000.0f; break;
            case Input::Loud: b[i] = 10.0f * noise(random); break;
            case Input::Jumping: b[i] = jumpingValue(); break;
            case Input::Held: b[i] = held; break;
            case Input::NaN: b[i] = nan; break;
            case Input::Infinity: b[i] = (i & 1) ? inf : -inf; break;
            case Input::Huge: b[i] = (i & 2) ? 1e30f : -1e30f; break;
            case Input::Mixed: {
                const float specials[] = {nan, inf, -inf, 1e30f, -1e30f};
                b[i] = (i % 5 == 0) ? specials[(i / 5) % 5] : noise(random);
                break;
            }
            }
        }
        if (kind != Input::Held)
            return inputName(kind);
        std::ostringstream s;
        s.precision(9);
        s << inputName(kind) << " " << held;
        return s.str();
    }

    int32_t controlValue(int32_t type)
    {
        if (type == kv::pinTypeBool)
            return std::uniform_int_distribution<int32_t>(0, 1)(random);
        const int32_t pick = std::uniform_int_distribution<int32_t>(0, 9)(random);
        if (pick < 5)
            return std::uniform_int_distribution<int32_t>(-1, 10)(random);
        if (pick < 8) {
            const int32_t extremes[] = {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, -1, 0, 1, 255, 256, 65536};
            return extremes[std::uniform_int_distribution<int32_t>(0, 9)(random)];
        }
        return static_cast<int32_t>(random());
    }

    void addControlValue(EventList& events, int32_t time, int32_t id, int32_t type, std::string& text)
    {
        const int32_t v = controlValue(type);
        if (type == kv::pinTypeBool)
            events.boolValue(time, id, v != 0);
        else
            events.value(time, id, v);
        text += "value " + std::to_string(v) + " pin " + std::to_string(id) + " at " + std::to_string(time) + ", ";
    }

    // Well-formed events: time-ordered, known pins, right sizes.
    std::string ordinaryEvents(EventList& events, int32_t frames, bool everyPin)
    {
        std::string text;
        std::vector<int32_t> times;
        const int32_t count = everyPin ? 0 : std::uniform_int_distribution<int32_t>(0, 6)(random);
        for (int32_t i = 0; i < count && frames > 0; ++i)
            times.push_back(std::uniform_int_distribution<int32_t>(0, frames - 1)(random));
        std::sort(times.begin(), times.end());
        if (everyPin)
            times.push_back(0);
        for (int32_t time : times) {
            for (int32_t id = 0; id < static_cast<int32_t>(module.pins.size()); ++id) {
                const PinInfo& pin = module.pins[static_cast<size_t>(id)];
                if (pin.direction != kv::pinIn || (!everyPin && !std::bernoulli_distribution(0.5)(random)))
                    continue;
                if (pin.type == kv::pinTypeAudio) {
                    const bool on = std::bernoulli_distribution(0.7)(random);
                    if (on)
                        events.streamOn(time, id);
                    else
                        events.streamOff(time, id);
                    text += std::string(on ? "stream on" : "stream off") + " pin " + std::to_string(id) + " at " +
                            std::to_string(time) + ", ";
                } else {
                    addControlValue(events, time, id, pin.type, text);
                }
            }
        }
        return text.empty() ? "none" : text;
    }

    // Malformed lists: any time, type, pin, size and data pointer, in any order.
    std::string hostileEvents(EventList& events, int32_t frames)
    {
        std::ostringstream text;
        text << "hostile [";
        const int32_t count = std::uniform_int_distribution<int32_t>(1, 12)(random);
        const int32_t pinCount = static_cast<int32_t>(module.pins.size());
        for (int32_t i = 0; i < count; ++i) {
            kv::HostEvent e{};
            const int32_t timePick = std::uniform_int_distribution<int32_t>(0, 9)(random);
            const int32_t oddTimes[] = {-1, INT_MIN, frames, frames + 1, INT_MAX};
            e.time = timePick < 5 ? std::uniform_int_distribution<int32_t>(0, std::max(0, frames - 1))(random)
                                  : oddTimes[timePick - 5];
            const int32_t types[] = {100, 100, 100, 101, 102, 103, 104, 0, 99, 105, -1, INT_MAX};
            e.type = types[std::uniform_int_distribution<int32_t>(0, 11)(random)];
            const int32_t oddPins[] = {-1, pinCount, INT_MAX, INT_MIN};
            e.pinId = std::bernoulli_distribution(0.7)(random) && pinCount > 0
                          ? std::uniform_int_distribution<int32_t>(0, pinCount - 1)(random)
                          : oddPins[std::uniform_int_distribution<int32_t>(0, 3)(random)];
            const uint32_t bits = random();
            std::memcpy(e.inlineData, &bits, 4);
            std::memcpy(e.inlineData + 4, &bits, 4);
            const int32_t sizePick = std::uniform_int_distribution<int32_t>(0, 11)(random);
            const int32_t sizes[] = {0, -1, INT_MIN, 1, 2, 3, 4, 8, 9, 100, INT_MAX, 4};
            e.size = sizes[sizePick];
            std::string data = "inline";
            // Now and then the data sits in a heap block of exactly size bytes (1 to 4).
            if (e.size >= 1 && e.size <= 4 && std::bernoulli_distribution(0.3)(random)) {
                blocks.emplace_back(new char[static_cast<size_t>(e.size)]);
                std::memcpy(blocks.back().get(), &bits, static_cast<size_t>(e.size));
                e.dataPointer = blocks.back().get();
                data = "pointer";
            }
            events.raw(e);
            text << "{t " << e.time << ", type " << e.type << ", pin " << e.pinId << ", size " << e.size << ", " << data
                 << ", bytes 0x" << std::hex << bits << std::dec << "} ";
        }
        text << "]";
        return text.str();
    }

    const ModuleInfo& module;
    const uint32_t seed;
    const RateCase& rate;
    std::mt19937 random;
    const bool withHost;
    bool everFinite = true;
    int32_t heldBlocksLeft = 0;
    AudioTestHost host;
    std::unique_ptr<AudioObject> object;
    std::vector<std::unique_ptr<char[]>> blocks;
};

class HostileHost : public ::testing::TestWithParam<ModuleInfo> {};

std::string reproduction(const ModuleInfo& module)
{
    std::string text = "reproduce with KV_VALIDATOR_SEED=" + std::to_string(baseSeed());
    if (scale() > 1)
        text += " KV_VALIDATOR_SCALE=" + std::to_string(scale());
    return text + " --gtest_filter=*/" + module.name();
}

} // namespace

TEST_P(HostileHost, ModuleSurvivesWithoutCorruptionOrNonFiniteOutput)
{
    const ModuleInfo& module = GetParam();
    const uint32_t seed = moduleSeed(module, baseSeed());
    std::mt19937 seeds(seed);
    for (const RateCase& rate : rates) {
        const uint32_t runSeed = seeds();
        HostileRun run(module, runSeed, rate, true);
        const std::string failure = run.execute();
        ASSERT_EQ("", failure) << reproduction(module);
    }
    // A host that attached no AudioHost, which it should never do.
    HostileRun orphan(module, seeds(), rates[1], false);
    const std::string failure = orphan.execute();
    ASSERT_EQ("", failure) << reproduction(module);
}

INSTANTIATE_TEST_SUITE_P(AudioModules, HostileHost, ::testing::ValuesIn(validatedModules()),
                         [](const ::testing::TestParamInfo<ModuleInfo>& row) { return row.param.name(); });
