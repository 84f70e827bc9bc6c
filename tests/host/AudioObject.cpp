/*
 * Creates one audio plugin through a loaded module's factory and gives each of its audio pins a
 * float buffer framed by guard zones that hold a NaN sentinel. process refills the outputs with
 * the sentinel before each block. That lets unwrittenFrames count the frames the plugin left alone
 * and lets guardDamage find writes outside the block. setupBuffers must run before buffer, fill or
 * process reach a pin, because buffer looks the pin up with at().
 */
#include "AudioObject.h"

#include <cstring>

namespace kvtest {

float sentinel()
{
    float v;
    std::memcpy(&v, &sentinelBits, 4);
    return v;
}

// Compared by bits: a NaN equals nothing, itself included, and a different NaN pattern must not
// match.
bool isSentinel(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits == sentinelBits;
}

AudioObject::AudioObject(const std::string& deliverable, const std::u16string& identifier, AudioTestHost& h, bool attach)
    : host(h)
{
    create(deliverable, identifier, kv::kindAudio, attach);
}

AudioObject::AudioObject(const ModuleInfo& module, AudioTestHost& h)
    : host(h)
{
    create(module.deliverable, module.identifier, module.kind, true);
}

void AudioObject::create(const std::string& deliverable, const std::u16string& identifier, int32_t kind, bool attach)
{
    kv::IMpFactory2* factory = sharedModule(deliverable).factory();
    // Without a factory nothing is created: plugin stays null, so ok() is false, and createResult
    // stays MP_FAIL.
    if (!factory)
        return;
    void* out = nullptr;
    createResult = attach ? factory->createWithHost(identifier.c_str(), kind, host.unknown(), &out)
                          : factory->createPlugin(identifier.c_str(), kind, &out);
    // A create callback may hand out IMpPlugin rather than IMpPlugin2 (their slots differ):
    // reach IMpPlugin2 through queryInterface, which every interface has in slot 0.
    auto* object = static_cast<kv::IMpUnknown*>(out);
    void* plugin2 = nullptr;
    if (object && object->queryInterface(kv::IMpPlugin2::guid, &plugin2) == kv::MP_OK && plugin2) {
        // The query added its own reference, so the reference from creation is dropped.
        object->release();
        plugin = static_cast<kv::IMpPlugin2*>(plugin2);
    } else {
        // Otherwise the pointer is used as it came, null included.
        plugin = static_cast<kv::IMpPlugin2*>(out);
    }
}

AudioObject::~AudioObject()
{
    if (plugin)
        plugin->release();
}

void AudioObject::setupBuffers(const std::vector<PinInfo>& pins, int32_t maxFrames)
{
    capacity = maxFrames;
    buffers.clear();
    outputs.clear();
    for (int32_t id = 0; id < static_cast<int32_t>(pins.size()); ++id) {
        if (pins[id].type != kv::pinTypeAudio)
            continue;
        // maxFrames plus one guard on each side: with 128 frames that is 256 floats, with the
        // usable part at indexes 64 to 191.
        buffers[id].assign(static_cast<size_t>(maxFrames + 2 * guardFrames), sentinel());
        outputs[id] = pins[id].direction == kv::pinOut;
        // Inputs start silent; outputs keep the sentinel until process refills them.
        if (!outputs[id])
            fill(id, 0.0f);
    }
    assignBuffers();
}

void AudioObject::assignBuffers()
{
    for (auto& b : buffers)
        plugin->assignBuffer(b.first, b.second.data() + guardFrames);
}

bool AudioObject::isOutput(int32_t pinId) const
{
    auto it = outputs.find(pinId);
    return it != outputs.end() && it->second;
}

void AudioObject::fill(int32_t pinId, float value)
{
    float* b = buffer(pinId);
    // Only the capacity frames are written; the guard zones keep the sentinel.
    for (int32_t i = 0; i < capacity; ++i)
        b[i] = value;
}

void AudioObject::process(int32_t frames, const EventList& events)
{
    for (auto& b : buffers)
        if (outputs[b.first])
            fill(b.first, sentinel());
    plugin->process(frames, events.head());
}

std::string AudioObject::guardDamage() const
{
    for (const auto& b : buffers) {
        const auto& v = b.second;
        for (int32_t i = 0; i < guardFrames; ++i) {
            if (!isSentinel(v[static_cast<size_t>(i)]))
                return "pin " + std::to_string(b.first) + ": write before the buffer at " + std::to_string(i - guardFrames);
            if (!isSentinel(v[static_cast<size_t>(guardFrames + capacity + i)]))
                return "pin " + std::to_string(b.first) + ": write past the buffer at frame " + std::to_string(capacity + i);
        }
    }
    return {};
}

int32_t AudioObject::unwrittenFrames(int32_t pinId, int32_t from, int32_t to)
{
    int32_t n = 0;
    const float* b = buffer(pinId);
    for (int32_t i = from; i < to; ++i)
        n += isSentinel(b[i]) ? 1 : 0;
    return n;
}

} // namespace kvtest
