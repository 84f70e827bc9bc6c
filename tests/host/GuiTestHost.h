// The test host's GUI side: GuiHost2 and GuiHost with a log of every pin write, a helper that
// changes a value as the host does, and a GUI object created through a loaded module file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/GuiHost.h"
#include "api/GuiPlugin.h"

namespace kvtest {

// One setPinValue from a GUI object.
struct PinWrite {
    int32_t pinId = 0;
    std::vector<uint8_t> bytes;
    int32_t voice = 0;
    bool throughGuiHost = false; // written through the older GuiHost rather than GuiHost2

    int32_t intValue() const;
    float floatValue() const;
    std::u16string text() const; // the bytes as UTF-16 units (an odd last byte dropped)
    std::string describe() const;
    bool operator==(const PinWrite& o) const
    {
        return pinId == o.pinId && bytes == o.bytes && voice == o.voice && throughGuiHost == o.throughGuiHost;
    }
};

// Expected writes, for comparing with GuiTestHost::log.
PinWrite intWrite(int32_t pinId, int32_t value, int32_t voice = 0);
PinWrite floatWrite(int32_t pinId, float value, int32_t voice = 0);
PinWrite boolWrite(int32_t pinId, uint8_t byte, int32_t voice = 0);
PinWrite textWrite(int32_t pinId, const std::u16string& text, int32_t voice = 0);
PinWrite bytesWrite(int32_t pinId, const std::string& bytes, int32_t voice = 0);
std::string describe(const std::vector<PinWrite>& writes);

class GuiTestHost : public kv::GuiHost2 {
public:
    GuiTestHost();
    GuiTestHost(const GuiTestHost&) = delete;
    GuiTestHost& operator=(const GuiTestHost&) = delete;

    // What the host hands out; switch off to play a host that lacks an interface.
    bool offerGuiHost2 = true;
    bool offerGuiHost = true;

    std::vector<PinWrite> log;
    int32_t references = 0; // references the objects hold on this host

    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }
    int32_t setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice) override;

    kv::IMpUnknown* unknown() { return static_cast<kv::GuiHost2*>(this); }
    void clear() { log.clear(); }
    std::string describeLog() const { return describe(log); }

private:
    // The older interface, counted on the same host.
    struct OlderPart : kv::GuiHost {
        GuiTestHost* host = nullptr;
        int32_t queryInterface(const kv::Guid& iid, void** out) override { return host->queryInterface(iid, out); }
        int32_t addRef() override { return host->addRef(); }
        int32_t release() override { return host->release(); }
        int32_t setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice) override;
    } older;

    void record(int32_t pinId, int32_t size, const void* data, int32_t voice, bool throughGuiHost);
};

// What the host does when it changes a value: storePinValue, then announcePinUpdate.
// Returns the first result that is not MP_OK, else MP_OK.
int32_t hostSetBytes(kv::IMpUserInterface2* gui, int32_t pinId, const void* data, int32_t size, int32_t voice = 0);
int32_t hostSetInt(kv::IMpUserInterface2* gui, int32_t pinId, int32_t value, int32_t voice = 0);
int32_t hostSetFloat(kv::IMpUserInterface2* gui, int32_t pinId, float value, int32_t voice = 0);
int32_t hostSetBool(kv::IMpUserInterface2* gui, int32_t pinId, uint8_t byte, int32_t voice = 0);
int32_t hostSetText(kv::IMpUserInterface2* gui, int32_t pinId, const std::u16string& text, int32_t voice = 0);

// One GUI object (kind 2) created through a loaded module file with createPlugin, then
// attached to the host (unless attach is false). Releases its reference when destroyed.
class GuiObject {
public:
    GuiObject(const std::string& deliverable, const std::u16string& identifier, GuiTestHost& host, bool attach = true);
    ~GuiObject();
    GuiObject(const GuiObject&) = delete;
    GuiObject& operator=(const GuiObject&) = delete;

    bool ok() const { return gui != nullptr; }
    // Gives up the object without releasing it (a test that released it itself).
    void forget() { gui = nullptr; }

    int32_t createResult = kv::MP_FAIL;
    int32_t attachResult = kv::MP_FAIL;
    kv::IMpUserInterface2B* gui = nullptr;
};

} // namespace kvtest
