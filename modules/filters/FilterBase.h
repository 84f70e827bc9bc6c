// Filter module bases: the enable switch, and settle-then-static once no audio input streams.
// A filter whose inputs are quiet keeps rendering until every output has stayed put for 32
// samples, then reports its outputs static and only fills them with their final values.
#pragma once

#include <cmath>

#include "dsp/FilterMaths.h"
#include "framework/MpBase2.h"

namespace filters {

// What the three bases share, for Outputs outputs (1, 2 or 4).
template <int Outputs>
class FilterBase : public MpBase2 {
public:
    // The float mode of the filter maths is set by the first working span of a block and the
    // host's mode restored once at its end; a silent or static block leaves the mode alone.
    void process(int32_t frames, const kv::HostEvent* events) override
    {
        MpBase2::process(frames, events);
        floatMode.leave();
    }

    // True when none of the module's audio inputs (signal and control alike) streams.
    virtual bool inputsQuiet() = 0;

    // Switches to renderStatic and reports every output static at spanStart, in pin order.
    virtual void goStatic()
    {
        setSpanRoutine(&FilterBase::renderStatic);
        const int32_t position = spanStart;
        for (int o = 0; o < Outputs; ++o)
            outputAt(o).reportStreaming(false, position);
    }

    void renderSilence(int32_t frames)
    {
        for (int o = 0; o < Outputs; ++o)
            fillOutput(o, 0.0f, frames);
    }

    void renderStatic(int32_t frames)
    {
        for (int o = 0; o < Outputs; ++o)
            fillOutput(o, lastOutput[o], frames);
    }

    // Runs savedSpanRoutine and watches the last samples of the span; goes static at the start
    // of the first span that finds every output unmoved for idleCountdownReset samples.
    void renderSettle(int32_t frames)
    {
        if (idleCountdown < 1) {
            setSpanRoutine(savedSpanRoutine);
            goStatic();
            renderStatic(frames); // the routine goStatic has chosen
            return;
        }
        (this->*savedSpanRoutine)(frames);
        if (frames <= 0)
            return;

        const int32_t end = spanStart + frames;
        const float* buffers[Outputs];
        for (int o = 0; o < Outputs; ++o) {
            buffers[o] = outputAt(o).buffer;
            lastOutput[o] = buffers[o][end - 1];
        }
        const int32_t n = frames < idleCountdown ? frames : idleCountdown;
        for (int32_t position = end - n; position < end; ++position) {
            for (int o = 0; o < Outputs; ++o) {
                // A NaN difference compares false: a NaN output does not count as moving.
                if (std::fabs(lastOutput[o] - buffers[o][position]) > settleThreshold) {
                    idleCountdown = idleCountdownReset;
                    break;
                }
            }
            --idleCountdown;
        }
    }

    static constexpr float settleThreshold = 0.000001f;

    SpanRoutine savedSpanRoutine = &MpBase2::emptySpanRoutine;
    float lastOutput[Outputs] = {};
    const int32_t idleCountdownReset = 32;
    int32_t idleCountdown = 0;

protected:
    // Steps common to every filter's handlePinChange once its own set-up is done: the working
    // routine or silence, the outputs streaming or static, sleep forbidden while enabled, and
    // settling whenever no input streams. Every pin event thus brings the real routine back for
    // at least idleCountdownReset samples.
    template <class Module>
    void followEnable(bool enabled, void (Module::*working)(int32_t))
    {
        setSpanRoutine(enabled ? static_cast<SpanRoutine>(working)
                               : static_cast<SpanRoutine>(&FilterBase::renderSilence));
        for (int o = 0; o < Outputs; ++o)
            outputAt(o).reportStreaming(enabled, -1);
        allowSleep(!enabled);
        if (inputsQuiet()) {
            const SpanRoutine settle = static_cast<SpanRoutine>(&FilterBase::renderSettle);
            if (chosenSpanRoutine != settle) {
                savedSpanRoutine = chosenSpanRoutine;
                setSpanRoutine(settle);
            }
            idleCountdown = idleCountdownReset;
        }
    }

    // Output o (0-based, pin order), answered by the named output operations of each base.
    virtual AudioOutPin& outputAt(int o) = 0;

    // Asks the host for its sample rate: the rate when it is finite and above 0 (and then marks
    // the rate known), else 0, and the module keeps its previous constants. Until the first
    // usable rate, working routines render silence.
    float queryUsableSampleRate()
    {
        const float rate = querySampleRate();
        if (!std::isfinite(rate) || !(rate > 0.0f))
            return 0.0f;
        sampleRateKnown = true;
        return rate;
    }
    bool sampleRateKnown = false;
    FloatMode floatMode;

private:
    void fillOutput(int o, float value, int32_t frames)
    {
        float* out = outputAt(o).buffer + spanStart;
        for (int32_t i = 0; i < frames; ++i)
            out[i] = value;
    }
};

class sFilterBase : public FilterBase<1> {
public:
    virtual AudioOutPin& outputPin1() = 0;

protected:
    AudioOutPin& outputAt(int) final { return outputPin1(); }
};

class sFilterBaseStereo : public FilterBase<2> {
public:
    virtual AudioOutPin& outputPin1() = 0;
    virtual AudioOutPin& outputPin2() = 0;

protected:
    AudioOutPin& outputAt(int o) final { return o == 0 ? outputPin1() : outputPin2(); }
};

class sFilterBaseDualStereo : public FilterBase<4> {
public:
    virtual AudioOutPin& outputPin1() = 0;
    virtual AudioOutPin& outputPin2() = 0;
    virtual AudioOutPin& outputPin3() = 0;
    virtual AudioOutPin& outputPin4() = 0;

protected:
    AudioOutPin& outputAt(int o) final
    {
        switch (o) {
        case 0: return outputPin1();
        case 1: return outputPin2();
        case 2: return outputPin3();
        default: return outputPin4();
        }
    }
};

} // namespace filters
