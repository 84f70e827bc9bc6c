// Checks shared by the tests of drawn controls: the kinds of a run of logged drawing calls, and
// colours compared channel by channel.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "RecordingDrawing.h"

namespace kvtest {

// The kinds of the calls in log order, so that a test compares a whole drawing sequence at once.
inline std::vector<DrawCall::Kind> kinds(const std::vector<DrawCall>& calls)
{
    std::vector<DrawCall::Kind> k;
    for (const DrawCall& c : calls)
        k.push_back(c.kind);
    return k;
}

// Every channel equal to the expected one, or within tolerance of it when a tolerance is given.
inline void expectColour(const gd::Colour& expected, const gd::Colour& actual, double tolerance = 0.0)
{
    const float want[] = {expected.r, expected.g, expected.b, expected.a};
    const float got[] = {actual.r, actual.g, actual.b, actual.a};
    for (int i = 0; i < 4; ++i) {
        if (tolerance == 0.0)
            EXPECT_EQ(want[i], got[i]) << "channel " << "rgba"[i];
        else
            EXPECT_NEAR(want[i], got[i], tolerance) << "channel " << "rgba"[i];
    }
}

} // namespace kvtest
