// Oscillator Alpha: a master saw or square gated by slave pulses synced to the master, the gate
// blended from start-aligned to end-aligned slave pulses after each master wrap.
#pragma once

#include "OscillatorEnable.h"
#include "PolyBlepWaves.h"

namespace osc {

// How far polyBLEP bends a rising ramp at wrapped phase t: 0.5 g |g| within one increment of
// the wrap, 0 elsewhere. The corrected ramp is t minus this.
inline float blepBend(float t, const BlepIncrement& k)
{
    if (!(t < k.increment || t > k.oneMinusIncrement))
        return 0.0f;
    const float g = t > k.oneMinusIncrement ? (t - k.oneMinusIncrement) * k.inverseIncrement : (t - k.increment) * k.inverseIncrement;
    return 0.5f * g * std::fabs(g);
}

} // namespace osc

class OscillatorAlpha : public MpBase2 {
public:
    OscillatorAlpha();

    void handlePinChange() override;
    void renderOscillator(int32_t frames);

private:
    template <int Variant>
    void renderVariant(int32_t frames);
    void updateIncrements(float x, float y);

    BoolInPin enable;
    IntSelectorInPin variant;
    AudioInPin pitch;
    AudioInPin sync;
    AudioInPin width;
    AudioInPin unused5; // declared for the host's pin order, never read
    AudioInPin unused6;
    AudioOutPin output;

    int32_t selectedVariant = 0; // 0 gated saw, 1 gated square
    bool rateUsable = false;
    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f; // log2(rate / 55): a quarter of the sample rate
    float lastOctave = osc::unsetOctave;
    osc::BlepIncrement master;
    float phase = 0.0f;
    float lastSyncOctave = osc::unsetOctave;
    osc::BlepIncrement slave;
    float syncRatio = 1.0f;
};
