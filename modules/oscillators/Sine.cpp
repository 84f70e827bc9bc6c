// Sine oscillator for phase-modulation patches: a frequency multiplier, a phase offset, the
// product of two modulation inputs and feedback of its own previous sample.
#include "Sine.h"

#include "GeneratorGlue.h"

Sine::Sine()
{
    osc::registerPins(*this, enable, pitch, multiplier, reset, phaseOffset, modDepth, modInput, feedback, output);
}

void Sine::handlePinChange()
{
    osc::followEnable(*this, enable.value, output, &Sine::renderOscillator);
}

void Sine::renderOscillator(int32_t frames)
{
    float* out = output.buffer + spanStart;
    // When startSpan reports an unusable rate, the render returns before any input is read, so the
    // sine's state is left as it was.
    const osc::SpanRate rate = osc::startSpan(*this, enable.value && output.streaming, out, frames);
    if (!rate.usable)
        return;
    const float* pitchIn = pitch.buffer + spanStart;
    const float* multiplierIn = multiplier.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    const float* depthIn = modDepth.buffer + spanStart;
    const float* modIn = modInput.buffer + spanStart;
    const float* feedbackIn = feedback.buffer + spanStart;
    // The feedback input goes to checkSpan along with pitch, multiplier and reset, so span.held
    // and span.zero describe all four of these inputs.
    const osc::SpanInputs span = osc::checkSpan(frames, feedbackIn, pitchIn, multiplierIn, resetIn);
    // span.zero takes only the first pitch, multiplier and reset samples and drops feedback. A
    // span that is not held but has feedback holding zero drops only feedback. Every other span,
    // including a held one, runs the full render with feedback.
    if (span.zero)
        sine.renderHeldWithoutFeedback(pitchIn[0], multiplierIn[0], resetIn[0], offsetIn, depthIn, modIn, out, frames, rate);
    else if (!span.held && osc::holdsZero(feedbackIn, frames))
        sine.renderWithoutFeedback(pitchIn, multiplierIn, resetIn, offsetIn, depthIn, modIn, out, frames, rate);
    else
        sine.render(pitchIn, multiplierIn, resetIn, offsetIn, depthIn, modIn, feedbackIn, out, frames, rate);
}
