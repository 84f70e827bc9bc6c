// Oscillator Alpha: a master saw or square gated by slave pulses synced to the master, the gate
// blended from start-aligned to end-aligned slave pulses after each master wrap.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/PolyBlep.h"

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
