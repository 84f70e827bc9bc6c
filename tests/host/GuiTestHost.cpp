/*
 * PinWrite holds one setPinValue from a GUI object and decodes its bytes, and the *Write helpers
 * build expected entries for comparison with GuiTestHost::log through operator==. GuiTestHost
 * implements GuiHost2 itself and the older GuiHost through OlderPart, which forwards queries and
 * counts to the same host. Both paths record through record(), with throughGuiHost marking the
 * older one. The hostSet* functions act as the host changing a value: store, then announce.
 * GuiObject creates a GUI object from the shared module and can attach the host.
 */
#include "GuiTestHost.h"

#include <sstream>

#include "ModuleFile.h"

namespace kvtest {

int32_t PinWrite::intValue() const
{
    int32_t v = 0;
    // Copies at most four bytes into a zeroed int: an empty write gives 0, and bytes past the
    // fourth are ignored.
    if (!bytes.empty())
        std::memcpy(&v, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    return v;
}

float PinWrite::floatValue() const
{
    float v = 0.0f;
    if (!bytes.empty())
        std::memcpy(&v, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    return v;
}

std::u16string PinWrite::text() const
{
    // The unit count rounds down, so 5 bytes give 2 units and the last byte is dropped.
    std::u16string t(bytes.size() / 2, u'\0');
    if (!t.empty())
        std::memcpy(&t[0], bytes.data(), t.size() * 2);
    return t;
}

std::string PinWrite::describe() const
{
    std::ostringstream s;
    s << (throughGuiHost ? "GuiHost" : "GuiHost2") << " pin " << pinId << " voice " << voice << ", " << bytes.size()
      << " bytes:";
    // std::dec after each byte restores decimal, so the later numbers print in decimal.
    for (uint8_t b : bytes)
        s << ' ' << std::hex << static_cast<int>(b) << std::dec;
    // Only exactly four bytes are read as an int and a float.
    if (bytes.size() == 4)
        s << " (int " << intValue() << ", float " << floatValue() << ")";
    return s.str();
}

std::string describe(const std::vector<PinWrite>& writes)
{
    std::string s;
    for (const auto& w : writes)
        s += w.describe() + "\n";
    return s;
}

namespace {

PinWrite rawWrite(int32_t pinId, const void* data, size_t size, int32_t voice)
{
    PinWrite w;
    w.pinId = pinId;
    w.voice = voice;
    const auto* p = static_cast<const uint8_t*>(data);
    // The caller must supply data valid for size bytes.
    w.bytes.assign(p, p + size);
    return w;
}

} // namespace

PinWrite intWrite(int32_t pinId, int32_t value, int32_t voice) { return rawWrite(pinId, &value, 4, voice); }
PinWrite floatWrite(int32_t pinId, float value, int32_t voice) { return rawWrite(pinId, &value, 4, voice); }
PinWrite boolWrite(int32_t pinId, uint8_t byte, int32_t voice) { return rawWrite(pinId, &byte, 1, voice); }
PinWrite textWrite(int32_t pinId, const std::u16string& text, int32_t voice)
{
    // Two bytes per UTF-16 unit with no terminator, so empty text gives no bytes.
    return rawWrite(pinId, text.data(), text.size() * 2, voice);
}
PinWrite bytesWrite(int32_t pinId, const std::string& bytes, int32_t voice)
{
    return rawWrite(pinId, bytes.data(), bytes.size(), voice);
}

// older forwards everything to host, so the link must be set before any query can reach it.
GuiTestHost::GuiTestHost() { older.host = this; }

int32_t GuiTestHost::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // IMpUnknown is answered as GuiHost2, so switching off offerGuiHost2 also refuses IMpUnknown;
    // a GuiHost answer is counted on this host through OlderPart's addRef.
    if (offerGuiHost2 && (iid == kv::GuiHost2::guid || iid == kv::IMpUnknown::guid))
        *out = static_cast<kv::GuiHost2*>(this);
    else if (offerGuiHost && iid == kv::GuiHost::guid)
        *out = static_cast<kv::GuiHost*>(&older);
    else
        return kv::MP_NOSUPPORT;
    addRef();
    return kv::MP_OK;
}

void GuiTestHost::record(int32_t pinId, int32_t size, const void* data, int32_t voice, bool throughGuiHost)
{
    // A size of zero or less, or null data, records an empty value.
    PinWrite w = rawWrite(pinId, data, size > 0 && data ? static_cast<size_t>(size) : 0, voice);
    w.throughGuiHost = throughGuiHost;
    log.push_back(std::move(w));
}

int32_t GuiTestHost::setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    record(pinId, size, data, voice, false);
    return kv::MP_OK;
}

int32_t GuiTestHost::OlderPart::setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    // The older interface's writes land in the same log, flagged as through GuiHost.
    host->record(pinId, size, data, voice, true);
    return kv::MP_OK;
}

int32_t hostSetBytes(kv::IMpUserInterface2* gui, int32_t pinId, const void* data, int32_t size, int32_t voice)
{
    // Both calls are always made; the store's failure wins, so a failed store with an MP_OK
    // announce gives the store's result.
    const int32_t stored = gui->storePinValue(pinId, voice, size, data);
    const int32_t announced = gui->announcePinUpdate(pinId, voice);
    return stored != kv::MP_OK ? stored : announced;
}

int32_t hostSetInt(kv::IMpUserInterface2* gui, int32_t pinId, int32_t value, int32_t voice)
{
    return hostSetBytes(gui, pinId, &value, 4, voice);
}

int32_t hostSetFloat(kv::IMpUserInterface2* gui, int32_t pinId, float value, int32_t voice)
{
    return hostSetBytes(gui, pinId, &value, 4, voice);
}

int32_t hostSetBool(kv::IMpUserInterface2* gui, int32_t pinId, uint8_t byte, int32_t voice)
{
    return hostSetBytes(gui, pinId, &byte, 1, voice);
}

int32_t hostSetText(kv::IMpUserInterface2* gui, int32_t pinId, const std::u16string& text, int32_t voice)
{
    return hostSetBytes(gui, pinId, text.data(), static_cast<int32_t>(text.size() * 2), voice);
}

GuiObject::GuiObject(const std::string& deliverable, const std::u16string& identifier, GuiTestHost& host, bool attach)
{
    kv::IMpFactory2* factory = sharedModule(deliverable).factory();
    if (!factory)
        return;
    void* out = nullptr;
    // createResult is kept, and gui is taken from out whatever the result was; the attach happens
    // only for a non-null object with attach set.
    createResult = factory->createPlugin(identifier.c_str(), kv::kindGui, &out);
    gui = static_cast<kv::IMpUserInterface2B*>(out);
    if (gui && attach)
        attachResult = gui->attachHost(host.unknown());
}

GuiObject::~GuiObject()
{
    // Releases the creation's reference unless forget() has cleared gui.
    if (gui)
        gui->release();
}

} // namespace kvtest
