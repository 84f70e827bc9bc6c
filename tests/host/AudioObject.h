// One audio object created through a loaded module file, with guarded buffers per audio pin.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AudioTestHost.h"
#include "EventList.h"
#include "ModuleFile.h"
#include "ModuleTable.h"

namespace kvtest {

// Output buffers are pre-filled with this NaN pattern, and the guard zones around every buffer
// too, so a test sees unwritten frames and writes outside the block.
constexpr uint32_t sentinelBits = 0x7FC0BEEFu;
float sentinel();
bool isSentinel(float v);

class AudioObject {
public:
    // Creates (deliverable, identifier, kind 0) with createWithHost (attach true) or createPlugin.
    AudioObject(const std::string& deliverable, const std::u16string& identifier, AudioTestHost& host, bool attach = true);
    AudioObject(const ModuleInfo& module, AudioTestHost& host);
    ~AudioObject();
    AudioObject(const AudioObject&) = delete;
    AudioObject& operator=(const AudioObject&) = delete;

    int32_t createResult = kv::MP_FAIL;
    kv::IMpPlugin2* plugin = nullptr;
    bool ok() const { return plugin != nullptr; }

    // One guarded buffer for each audio pin of pins (ids in order), assigned to the object.
    void setupBuffers(const std::vector<PinInfo>& pins, int32_t maxFrames);
    // Reassigns every buffer (the host may do so between blocks).
    void assignBuffers();
    float* buffer(int32_t pinId) { return buffers.at(pinId).data() + guardFrames; }
    bool isOutput(int32_t pinId) const;
    void fill(int32_t pinId, float value);

    int32_t prepare() { return plugin->prepare(); }
    // Fills the output buffers with the sentinel, then runs one block.
    void process(int32_t frames, const EventList& events);
    void process(int32_t frames) { process(frames, EventList()); }

    // First corrupted guard position as text, or empty when every guard zone is intact.
    std::string guardDamage() const;
    // Frames [from, to) of an output that still hold the sentinel.
    int32_t unwrittenFrames(int32_t pinId, int32_t from, int32_t to);

    static constexpr int32_t guardFrames = 64;

private:
    void create(const std::string& deliverable, const std::u16string& identifier, int32_t kind, bool attach);

    AudioTestHost& host;
    std::map<int32_t, std::vector<float>> buffers;
    std::map<int32_t, bool> outputs;
    int32_t capacity = 0;
};

} // namespace kvtest
