// Memoryless shaper that takes the step out of full-range signals: folds both ends of the range
// back to the centre, or squares the signal and rounds the top of the square.
#include "AntiAliasing.h"

#include "GeneratorGlue.h"

AntiAliasing::AntiAliasing()
{
    osc::registerPins(*this, modePin, cornerWidth, signal, bipolar, output);
}

void AntiAliasing::handlePinChange()
{
    osc::takeSelection(modePin, 1, mode);
    osc::takeBipolar(bipolar, centre, 0.0f, 0.5f);
    output.reportStreaming(signal.streaming, -1);
    setSpanRoutine(&AntiAliasing::renderAntiAlias);
    allowSleep(!signal.streaming);
}

void AntiAliasing::renderAntiAlias(int32_t frames)
{
    const float* widthIn = cornerWidth.buffer + spanStart;
    const float* signalIn = signal.buffer + spanStart;
    float* out = output.buffer + spanStart;
    osc::CornerBend b = bend;
    const float middle = centre;
    if (mode == 0) {
        for (int32_t i = 0; i < frames; ++i) {
            b.set(widthIn[i] + widthIn[i]);
            out[i] = middle + b.fold((signalIn[i] - middle) * 2.0f);
        }
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            b.set(widthIn[i] + widthIn[i]);
            out[i] = middle + b.roundedSquare((signalIn[i] - middle) * 2.0f);
        }
    }
    bend = b;
}
