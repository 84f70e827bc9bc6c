#include "SmartAudioPin.h"

#include <cstdint>
#include <limits>

void SmartAudioPin::setPulseLength(float frames)
{
    pulseLength = frames > 1.0f ? static_cast<double>(frames) : 1.0;
}

void SmartAudioPin::setStaticValue(float value, int32_t position)
{
    outputRoutine = &SmartAudioPin::constantFill;
    const double v = value;
    // Ordered comparison: a NaN on either side counts as no change.
    if (v < targetValue || v > targetValue || streaming)
        reportStreaming(false, position);
    targetValue = currentValue = v;
}

void SmartAudioPin::startPulse(float value, int32_t position)
{
    outputRoutine = &SmartAudioPin::pulseFill;
    targetValue = currentValue = value;
    reportStreaming(false, position);
    // A length beyond the int32 range (up to infinity) lasts as long as int32 can count.
    constexpr double longest = std::numeric_limits<int32_t>::max();
    pulseRemaining = pulseLength < longest ? static_cast<int32_t>(pulseLength) : std::numeric_limits<int32_t>::max();
}

void SmartAudioPin::firstBlockFill(int32_t offset, int32_t frames)
{
    reportStreaming(false, offset);
    outputRoutine = &SmartAudioPin::constantFill;
    constantFill(offset, frames);
}

void SmartAudioPin::constantFill(int32_t offset, int32_t frames)
{
    write(offset, frames, currentValue);
}

void SmartAudioPin::pulseFill(int32_t offset, int32_t frames)
{
    const int32_t r = pulseRemaining;
    if (r <= 0) {
        // The pulse ended in an earlier span: report once more and hold 0 from here on.
        currentValue = 0.0;
        outputRoutine = &SmartAudioPin::constantFill;
        reportStreaming(false, offset);
        write(offset, frames, 0.0);
    } else if (r < frames) {
        write(offset, r, currentValue);
        pulseRemaining = 0;
        currentValue = 0.0;
        reportStreaming(false, offset + r);
        write(offset + r, frames - r, 0.0);
    } else {
        pulseRemaining = r - frames;
        // Lets the host renew the countdown so the object keeps rendering the pulse.
        if (owner)
            owner->requestSleepCountdown();
        write(offset, frames, currentValue);
    }
}

void SmartAudioPin::write(int32_t offset, int32_t frames, double value)
{
    const float v = static_cast<float>(value);
    float* out = buffer + offset;
    for (int32_t i = 0; i < frames; ++i)
        out[i] = v;
}
