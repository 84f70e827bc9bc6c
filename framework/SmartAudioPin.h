// Audio output pin that renders its own buffer (a held constant or a pulse) and reports
// itself static to the host wherever what it outputs starts or ends.
#pragma once

#include "Pins.h"

class SmartAudioPin : public AudioOutPin {
public:
    using OutputRoutine = void (SmartAudioPin::*)(int32_t offset, int32_t frames);

    // Frames a pulse lasts; anything below 1 (or NaN) gives 1.
    void setPulseLength(float frames);
    // Holds value from position (-1: the owner's spanStart) on.
    void setStaticValue(float value, int32_t position = -1);
    // Outputs value for the pulse length from position (-1: spanStart) on, then 0.
    void startPulse(float value, int32_t position = -1);

    // Fills block positions offset to offset + frames - 1; the owner's span routine calls it.
    void render(int32_t offset, int32_t frames) { (this->*outputRoutine)(offset, frames); }

    // Runs only if the pin is rendered before it was given a value: 0, reported static.
    void firstBlockFill(int32_t offset, int32_t frames);
    void constantFill(int32_t offset, int32_t frames);
    void pulseFill(int32_t offset, int32_t frames);

    OutputRoutine outputRoutine = &SmartAudioPin::firstBlockFill;
    double pulseLength = 40.0;
    double targetValue = 0.0;
    double currentValue = 0.0; // what the routines write; 0 once a pulse has ended
    int32_t pulseRemaining = 0;

private:
    void write(int32_t offset, int32_t frames, double value);
};
