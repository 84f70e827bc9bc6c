// The test-only drawn control and its pins, shared by the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <limits>

#include "host/GraphicsTestHost.h"
#include "host/ModuleFile.h"

namespace kvtest {

constexpr int32_t valuePin = 0; // float: scales the drawing; its announcement asks for a redraw
constexpr int32_t modePin = 1;  // int: how paint() exercises the holders

enum DrawnMode : int32_t { drawAll = 0, leaveAfterClip = 1, reassignHolders = 2, keepPath = 3 };

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

inline const char* drawnDeliverable = "KvTestDrawnModules";
inline const char16_t* drawnIdentifier = u"Test-Drawn";

// Paints and expects the drawing host left clean (balanced clips, everything released but
// `kept` objects, no misuse).
#define EXPECT_CLEAN_PAINT(control, drawing, result, kept)                  \
    do {                                                                    \
        EXPECT_EQ(result, (control).paint(drawing, kept));                  \
        EXPECT_EQ("", (control).paintProblems) << (drawing).describeLog(); \
    } while (0)

} // namespace kvtest
