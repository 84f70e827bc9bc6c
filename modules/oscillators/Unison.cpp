// Unison saw stack: up to 128 plain saws spread symmetrically in pitch around one pitch input,
// summed without scaling; always streaming, never asleep.
#include "Unison.h"

#include "GeneratorGlue.h"
#include "dsp/Spans.h"

Unison::Unison()
{
    osc::registerPins(*this, pitch, voices, detune, output);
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
    const int32_t count = voices.value < osc::SawStack::maxVoices ? voices.value : osc::SawStack::maxVoices;
    if (count <= 0 || silent) {
        // No voice runs: their states wait untouched for a count above 0.
        osc::writeSilence(out, frames);
        return;
    }
    if (osc::holdsOneValue(frames, pitchIn, detuneIn))
        stack.renderHeld(pitchIn[0], detuneIn[0], out, frames, count, maxOctave, inverseSampleRate);
    else
        stack.render(pitchIn, detuneIn, out, frames, count, maxOctave, inverseSampleRate);
}
