// Expected host calls and output frames for a module with one self-rendering audio output.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/AudioObject.h"

namespace kvtest {

// Log lines as AudioTestHost::describeLog writes them.
inline std::string streams(int32_t pin, int32_t position)
{
    return "reportPinStreaming(pos " + std::to_string(position) + ", pin " + std::to_string(pin) + ", true)";
}
inline std::string staticAt(int32_t pin, int32_t position)
{
    return "reportPinStreaming(pos " + std::to_string(position) + ", pin " + std::to_string(pin) + ", false)";
}
inline std::string countdown(int32_t value) { return "setSleepCountdown(" + std::to_string(value) + ")"; }
inline const std::string sleepRequest = "requestSleep()";

inline std::string lines(std::initializer_list<std::string> calls)
{
    std::string s;
    for (const auto& c : calls)
        s += c + "\n";
    return s;
}

// Takes the host's log of the last block and clears it for the next.
inline std::string takeLog(AudioTestHost& host)
{
    std::string s = host.describeLog();
    host.clear();
    return s;
}

// Frames [from, to) of pin all hold value exactly (as float).
inline ::testing::AssertionResult framesHold(AudioObject& object, int32_t pin, int32_t from, int32_t to, float value)
{
    const float* b = object.buffer(pin);
    for (int32_t i = from; i < to; ++i) {
        if (isSentinel(b[i]))
            return ::testing::AssertionFailure() << "frame " << i << " unwritten, expected " << value;
        if (b[i] != value)
            return ::testing::AssertionFailure() << "frame " << i << " holds " << b[i] << ", expected " << value;
    }
    return ::testing::AssertionSuccess();
}

} // namespace kvtest
