// Streaming detector: 1.0 while the audio input streams; once it turns static, one frame of
// 0.5 and then 0.0. It reacts only to the host's streaming reports, never to the samples.
#pragma once

#include "framework/MpBase.h"
#include "framework/SmartAudioPin.h"

namespace flowmark {

class Flowmark : public MpBase {
public:
    Flowmark()
    {
        registerPinWithId(0, signalInput);
        registerPinWithId(1, streamingOutput);
        streamingOutput.setPulseLength(1.0f);
    }

    void handlePinChange() override
    {
        // streamingChanged is still set from construction at the first change, so the output
        // starts from the input's current flag.
        if (signalInput.streamingChanged) {
            if (signalInput.streaming)
                streamingOutput.setStaticValue(1.0f);
            else
                streamingOutput.startPulse(0.5f);
        }
        setSpanRoutine(&Flowmark::renderOutput);
    }

    void renderOutput(int32_t offset, int32_t frames) { streamingOutput.render(offset, frames); }

private:
    AudioInPin signalInput;
    SmartAudioPin streamingOutput;
};

} // namespace flowmark
