// The test-only GUI module "Test-Gui" in KvTestGuiModules: its pin ids and commands.
#pragma once

#include "host/GuiTestHost.h"

namespace kvtest {
namespace testgui {

enum Pin : int32_t {
    intPin = 0,
    floatPin = 1,
    boolPin = 2,
    textPin = 3,
    intSource = 4, // announcing a source assigns its value to the pin four below
    floatSource = 5,
    boolSource = 6,
    textSource = 7,
    command = 8,
    counter = 9,   // announcement writes its value to counterOut
    indexed = 10,  // announcement writes its value to indexedOut with the announced voice
    lateA = 20,    // bound by id, holds 200
    lateB = 21,    // registered after lateA, holds 210
};

enum Out : int32_t { utf8Out = 100, colourOut = 101, tableOut = 102, counterOut = 104, indexedOut = 105, duplicateOut = 106 };

enum Command : int32_t {
    publishAll = 1,    // pins 0-3, 20, 21
    refuseNextAllocation = 2,
    sendUtf8 = 3,      // textPin as UTF-8 bytes to utf8Out
    assignUtf8 = 4,    // textPin from UTF-8 made of the low bytes of textSource's units
    sendColour = 5,    // colourFromText(textPin) to colourOut
    sendTable = 6,     // the sRGB-to-linear table to tableOut
};

// A Test-Gui object attached to its own host.
struct TestGuiFixture {
    GuiTestHost host;
    GuiObject object{"KvTestGuiModules", u"Test-Gui", host};
    kv::IMpUserInterface2B* gui() { return object.gui; }
    void run(int32_t c) { hostSetInt(object.gui, command, c); }
    // Runs a command and returns what it wrote (the log is cleared first).
    std::vector<PinWrite> writesOf(int32_t c)
    {
        host.clear();
        run(c);
        return host.log;
    }
};

} // namespace testgui
} // namespace kvtest
