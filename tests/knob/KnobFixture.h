// The ZN-4 Knob under test: its pin ids, a host that offers the GUI and graphics services in one
// object, a drawing target, and the host objects that receive the context menu and tooltips.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/GraphicsTestHost.h"
#include "host/GuiTestHost.h"

namespace kvtest {
namespace knob {

enum Pin : int32_t {
    valuePin = 0,    // float
    tooltipPin = 1,  // text
    menuItemsPin = 2, // text
    menuSelectionPin = 3, // int
    mouseDownPin = 4, // bool
    bodyColourPin = 5, // text
    pointerColourPin = 6, // text
    readOnlyPin = 7, // bool
};

// Counted host object; offers its interface only when `offer` is set, and counts the queries.
template <class Interface>
struct HostObject : Interface {
    bool offer = true;
    int queries = 0;
    int32_t references = 0;

    int32_t queryInterface(const kv::Guid& iid, void** out) override
    {
        ++queries;
        *out = nullptr;
        if (!offer || !(iid == Interface::guid || iid == kv::IMpUnknown::guid))
            return kv::MP_NOSUPPORT;
        *out = static_cast<Interface*>(this);
        addRef();
        return kv::MP_OK;
    }
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }
};

struct MenuItem {
    std::string text;
    int32_t value;
    int32_t flags;
    bool operator==(const MenuItem& o) const { return text == o.text && value == o.value && flags == o.flags; }
};

inline std::ostream& operator<<(std::ostream& s, const MenuItem& item)
{
    return s << '"' << item.text << "\" = " << item.value << " flags " << item.flags;
}

struct MenuSink : HostObject<kv_gui_api::ContextMenuSink> {
    std::vector<MenuItem> items;
    int32_t addItem(const char* text, int32_t value, int32_t flags) override
    {
        items.push_back({text, value, flags});
        return kv::MP_OK;
    }
};

struct TextReceiver : HostObject<kv::IString> {
    std::vector<std::string> assigned; // every assignBytes, in order
    int32_t assignBytes(const char* bytes, int32_t count) override
    {
        assigned.emplace_back(bytes, static_cast<size_t>(count));
        return kv::MP_OK;
    }
};

// The GUI and graphics services answered by one host object, as attachHost receives them.
struct KnobHost {
    explicit KnobHost(bool graphics)
    {
        gfx.others = gui.unknown();
        gfx.offerGraphicsHost = graphics;
    }
    GuiTestHost gui;
    GraphicsTestHost gfx;
};

// A knob attached to a KnobHost. The drawing target is declared first so that it outlives the
// control.
struct KnobFixture {
    explicit KnobFixture(bool graphics = true) : host(graphics) {}
    RecordingDrawing drawing;
    KnobHost host;
    GuiTestHost& gui = host.gui;
    GraphicsTestHost& gfx = host.gfx;
    DrawnControl control{"ZN4Knob", u"ZN-4 Knob", host.gfx.unknown()};

    int32_t setText(int32_t pin, const std::u16string& text) { return hostSetText(control.main, pin, text); }

    std::vector<MenuItem> menuOf(const std::u16string& items)
    {
        setText(menuItemsPin, items);
        MenuSink sink;
        const int32_t result = control.main->buildContextMenu(0, 0, &sink);
        EXPECT_EQ(kv::MP_OK, result);
        EXPECT_EQ(0, sink.references);
        return sink.items;
    }

    int32_t press(float x, float y, int32_t flags = kv_gui_api::pressFlag)
    {
        return control.graphics->pointerPressed(flags, {x, y});
    }
    int32_t move(float x, float y, int32_t flags = 0) { return control.graphics->pointerMoved(flags, {x, y}); }
    int32_t releaseAt(float x, float y) { return control.graphics->pointerReleased(0, {x, y}); }
};

} // namespace knob
} // namespace kvtest
