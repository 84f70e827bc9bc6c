// Every filter of the module table with every audio input (signal and controls alike) at
// extreme but finite values within +-10: one span of settings followed by a span of others, and
// settings that change at every sample. Each coefficient ramps by itself from one span's extreme
// to the next one's, so these are the sequences that could overflow a kernel's products.
#include "FilterTestHost.h"

#include <random>

using namespace kvtest;

namespace {

struct Pins {
    std::vector<int32_t> selectors, inputs, outputs; // inputs: the signal inputs first
    size_t signals;
};

Pins pinsOf(const ModuleInfo& m)
{
    Pins p;
    for (size_t id = 1; id < m.pins.size(); ++id) { // pin 0 is enable
        const PinInfo& pin = m.pins[id];
        if (pin.type == kv::pinTypeAudio)
            (pin.direction == kv::pinIn ? p.inputs : p.outputs).push_back(static_cast<int32_t>(id));
        else if (pin.direction == kv::pinIn)
            p.selectors.push_back(static_cast<int32_t>(id));
    }
    p.signals = m.name().find("Stereo") != std::string::npos ? 2 : 1;
    return p;
}

TEST(EveryFilter, ExtremeFiniteInputsNeverGiveANonFiniteOutput)
{
    const float corners[] = {-10.0f, -5.0f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f};
    for (const ModuleInfo& m : modulesOfKind(kv::kindAudio)) {
        if (m.deliverable != "Velna-Filters")
            continue;
        SCOPED_TRACE(m.name());
        const Pins pins = pinsOf(m);
        for (uint32_t trial = 0; trial < 120; ++trial) {
            std::mt19937 random(trial);
            std::uniform_int_distribution<int> corner(0, 9), selector(-1, 9);
            std::uniform_real_distribution<float> anywhere(-10.0f, 10.0f);
            // Mostly corners of the range, sometimes a value between them.
            auto extreme = [&] { return corner(random) < 7 ? corners[corner(random)] : anywhere(random); };

            FilterRig rig(m.identifier);
            ASSERT_TRUE(rig.ok());
            EventList enable;
            enable.boolValue(0, 0, true);
            for (int32_t s : pins.selectors)
                enable.value(0, s, selector(random));
            for (int32_t in : pins.inputs)
                enable.streamOn(0, in);
            // Even trials: spans of 64 frames, new settings at the second and fourth; odd trials:
            // spans of one frame, new settings at every one. Signals: held extremes or noise.
            const bool everySample = trial % 2 != 0, noise = trial % 4 >= 2;
            const int32_t frames = everySample ? 1 : 64, spans = everySample ? 256 : 4;
            for (int32_t span = 0; span < spans; ++span) {
                if (everySample || span % 2 == 0)
                    for (int32_t in : pins.inputs)
                        rig.fill(in, extreme());
                if (noise)
                    for (size_t c = 0; c < pins.signals; ++c)
                        for (int32_t i = 0; i < frames; ++i)
                            rig.buffer(pins.inputs[c])[i] = anywhere(random);
                rig.process(frames, span == 0 ? enable : EventList());
                for (int32_t o : pins.outputs)
                    for (int32_t i = 0; i < frames; ++i)
                        ASSERT_TRUE(std::isfinite(rig.buffer(o)[i])) << "trial " << trial << ", span " << span << ", frame " << i;
            }
        }
    }
}

} // namespace
