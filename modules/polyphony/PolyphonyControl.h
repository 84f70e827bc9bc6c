// Audio sides of the polyphony controls: int relays that pass a value on (and one less one).
#pragma once

#include "framework/MpBase2.h"

namespace polyphony {

// Sends the input's value on the output when it has just arrived and differs from what the
// output holds; the value goes out at the event's position.
inline void relay(const IntInPin& in, IntOutPin& out, int32_t offset)
{
    if (!in.updated)
        return;
    // Wrap-around subtraction: INT_MIN less one is INT_MAX.
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(in.value) + static_cast<uint32_t>(offset));
    if (v == out.value)
        return;
    out.value = v;
    out.sendValue(-1);
}

// The objects have no audio pin: the empty routine behind the sleep wrapper asks the host to
// stop processing them in every block, and they wake when an input value arrives.
class PolyphonyControl : public MpBase2 {
public:
    PolyphonyControl()
    {
        registerPin(copyIn);
        registerPin(copyOut);
    }

    void handlePinChange() override { relay(copyIn, copyOut, 0); }

private:
    IntInPin copyIn;
    IntOutPin copyOut;
};

class PolyphonyControlX : public MpBase2 {
public:
    PolyphonyControlX()
    {
        registerPin(copyIn);
        registerPin(decrementIn);
        registerPin(copyOut);
        registerPin(decrementOut);
    }

    void handlePinChange() override
    {
        relay(copyIn, copyOut, 0);
        relay(decrementIn, decrementOut, -1);
    }

private:
    IntInPin copyIn;
    IntInPin decrementIn;
    IntOutPin copyOut;
    IntOutPin decrementOut;
};

} // namespace polyphony
