// Host logs block by block, and output frames that must hold one value.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/AudioObject.h"
#include "host/HostLog.h"

namespace kvtest {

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
