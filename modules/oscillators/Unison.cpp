// Unison saw stack: up to 128 plain saws spread symmetrically in pitch around one pitch input,
// summed without scaling; always streaming, never asleep.
#include "Unison.h"

#include "dsp/PolyBlep.h"

Unison::Unison()
{
    registerPin(pitch);
    registerPin(voices);
    registerPin(detune);
    registerPin(output);
}

int32_t Unison::prepare()
{
    const float rate = querySampleRate();
    // A rate no increment can come from renders silence until a later prepare brings one.
    silent = !osc::usableSampleRate(rate);
    if (!silent) {
        maxOctave = osc::octaveLimit(rate);
        inverseSampleRate = 1.0f / rate;
    }
    return kv::MP_OK;
}

void Unison::handlePinChange()
{
    output.reportStreaming(true, -1);
    setSpanRoutine(&Unison::renderUnison);
    allowSleep(false);
}

void Unison::renderUnison(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* detuneIn = detune.buffer + spanStart;
    float* out = output.buffer + spanStart;
    const int32_t count = voices.value < maxVoices ? voices.value : maxVoices;
    if (count <= 0 || silent) {
        // No voice runs: their states wait untouched for a count above 0.
        osc::writeSilence(out, frames);
        return;
    }
    const float middle = static_cast<float>(count - 1) * 0.5f;
    for (int32_t i = 0; i < frames; ++i) {
        const float centre = pitchIn[i] * 10.0f;
        const float step = detuneIn[i] * 0.020833334f; // neighbours 1/48 octave apart per unit
        float sum = 0.0f;
        for (int32_t k = 0; k < count; ++k)
            sum = (voice[k].step((static_cast<float>(k) - middle) * step + centre, maxOctave, inverseSampleRate) + sum) - 0.5f;
        out[i] = sum;
    }
}
