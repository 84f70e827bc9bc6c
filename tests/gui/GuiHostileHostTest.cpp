// Every GUI module of the module table under a hostile host: unknown pin ids, sizes that fit
// no type, missing data, NaN and huge values, announcements out of order, repeated opening and
// hosts that lack interfaces. Nothing may crash (the sanitizers watch), and every value a module
// sends must carry one of its declared pins, voice 0 and a size that fits the pin's type.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "framework/api/Factory.h"
#include "host/GuiTestHost.h"
#include "host/ModuleTable.h"

using namespace kvtest;

namespace {

// One parameterised run per GUI module in the module table, named after the module.
class GuiHostileHost : public testing::TestWithParam<ModuleInfo> {};

bool sizeFits(int32_t type, size_t size)
{
    // Allowed byte counts: 4 for int and float, 1 for bool, and an even count of whole UTF-16
    // units for wide text (0 included); other types are not checked.
    switch (type) {
    case kv::pinTypeInt:
    case kv::pinTypeFloat: return size == 4;
    case kv::pinTypeBool: return size == 1;
    case kv::pinTypeWideText: return size % 2 == 0;
    default: return true;
    }
}

// Returns the first bad write as text, or empty when each write passes; the declared pins are ids
// 0 to pins.size() - 1.
std::string checkWrites(const ModuleInfo& m, const GuiTestHost& host)
{
    for (const auto& w : host.log) {
        if (w.pinId < 0 || w.pinId >= static_cast<int32_t>(m.pins.size()))
            return "write to an undeclared pin: " + w.describe();
        // A non-zero voice fails, and so does a write flagged throughGuiHost.
        if (w.voice != 0 || w.throughGuiHost)
            return "write not on voice 0 through GuiHost2: " + w.describe();
        if (!sizeFits(m.pins[w.pinId].type, w.bytes.size()))
            return "size does not fit the pin's type: " + w.describe();
    }
    return "";
}

} // namespace

TEST_P(GuiHostileHost, SurvivesHostileValuesAndSendsOnlyDeclaredPins)
{
    const ModuleInfo& m = GetParam();
    // A fixed seed makes every run draw the same steps, so a reported step number can be repeated.
    std::mt19937 random(20261214);
    GuiTestHost host, partial;
    // This host offers no GuiHost2, so while it is attached the module's writes have nowhere to
    // go; its log must stay empty.
    partial.offerGuiHost2 = false;
    GuiObject object(m.deliverable, m.identifier, host);
    ASSERT_TRUE(object.ok()) << m.name();
    kv::IMpUserInterface2B* gui = object.gui;

    const int32_t pinCount = static_cast<int32_t>(m.pins.size());
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1e-40f, -0.0f, 2.5f};
    const int32_t ints[] = {0, 1, -1, 2, 3, 4, 9, 255, INT32_MAX, INT32_MIN, 0x7FFFFF00, -0x3900};
    const int32_t sizes[] = {-1000, -1, 0, 1, 2, 3, 4, 5, 7, 8, 63, 200};
    alignas(8) uint8_t data[256];

    for (int step = 0; step < 4000; ++step) {
        for (auto& b : data)
            b = static_cast<uint8_t>(random());
        // Draws from -2 to pinCount + 1: with 5 pins that is -2 to 6, two ids below the declared
        // range and two above it. Voices run from -1 to 1.
        const int32_t pin = static_cast<int32_t>(random() % (pinCount + 4)) - 2;
        const int32_t voice = static_cast<int32_t>(random() % 3) - 1;
        // Out of 100: 30 special floats, 30 special ints, 20 odd sizes, 10 bare announcements, 4
        // reopenings, 2 host swaps, and 4 menu and reserved calls.
        const unsigned pick = random() % 100;
        if (pick < 30) {
            const float f = specials[random() % 8];
            std::memcpy(data, &f, 4);
            gui->storePinValue(pin, voice, 4, data);
            gui->announcePinUpdate(pin, voice);
        } else if (pick < 60) {
            const int32_t v = ints[random() % 12];
            std::memcpy(data, &v, 4);
            gui->storePinValue(pin, voice, 4, data);
            gui->announcePinUpdate(pin, voice);
        } else if (pick < 80) {
            const int32_t size = sizes[random() % 12];
            // One time in four the data pointer is null, whatever the size.
            gui->storePinValue(pin, voice, size, random() % 4 ? data : nullptr);
            if (random() % 2)
                gui->announcePinUpdate(pin, voice);
        } else if (pick < 90) {
            gui->announcePinUpdate(pin, voice);
        } else if (pick < 94) {
            gui->onOpen();
        } else if (pick < 96) {
            gui->attachHost(random() % 2 ? partial.unknown() : nullptr); // writes dropped from here
            gui->onOpen();
            gui->announcePinUpdate(pin, voice);
            // The logging host comes back so the following steps are checked again.
            gui->attachHost(host.unknown());
        } else {
            gui->contextMenuPicked(ints[random() % 12]);
            gui->reservedSlot6();
        }
        // Checking and clearing after each step ties a fault to the step that caused it.
        const std::string fault = checkWrites(m, host);
        ASSERT_EQ("", fault) << m.name() << " at step " << step;
        host.clear();
    }
    EXPECT_TRUE(partial.log.empty());
}

INSTANTIATE_TEST_SUITE_P(AllGuiModules, GuiHostileHost, testing::ValuesIn(modulesOfKind(kv::kindGui)),
                         [](const testing::TestParamInfo<ModuleInfo>& row) { return row.param.name(); });
