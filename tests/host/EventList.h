// Builds the host's per-block HostEvent list; events stay linked in the order they were added.
#pragma once

#include <cstring>
#include <deque>
#include <string>

#include "api/AudioPlugin.h"

namespace kvtest {

class EventList {
public:
    EventList() = default;
    // Copies relink the events to the copy's own storage (the links are addresses).
    EventList(const EventList& other) { *this = other; }
    EventList& operator=(const EventList& other)
    {
        if (this == &other)
            return *this;
        clear();
        blobs = other.blobs;
        for (const auto& e : other.events) {
            raw(e);
            const size_t index = other.blobIndex(e.dataPointer);
            if (index < blobs.size())
                events.back().dataPointer = blobs[index].data();
        }
        return *this;
    }

    EventList& value(int32_t time, int32_t pinId, int32_t v) { return add(time, kv::ValueEvent, pinId, &v, 4); }
    EventList& boolValue(int32_t time, int32_t pinId, bool v)
    {
        const char byte = v ? 1 : 0;
        return add(time, kv::ValueEvent, pinId, &byte, 1);
    }
    EventList& streamOn(int32_t time, int32_t pinId) { return add(time, kv::StreamOnEvent, pinId, nullptr, 0); }
    EventList& streamOff(int32_t time, int32_t pinId) { return add(time, kv::StreamOffEvent, pinId, nullptr, 0); }
    EventList& begin(int32_t time = 0) { return add(time, kv::BeginEvent, -1, nullptr, 0); }

    // Any event: data up to 8 bytes goes inline, more is referenced through dataPointer.
    EventList& add(int32_t time, int32_t type, int32_t pinId, const void* data, int32_t size)
    {
        kv::HostEvent e{};
        e.time = time;
        e.type = type;
        e.pinId = pinId;
        e.size = size;
        if (data && size > 0 && size <= 8) {
            std::memcpy(e.inlineData, data, static_cast<size_t>(size));
        } else if (data && size > 8) {
            blobs.emplace_back(static_cast<const char*>(data), static_cast<const char*>(data) + size);
            e.dataPointer = blobs.back().data();
        }
        return raw(e);
    }

    // An event exactly as given (hostile lists); next is set by the list.
    EventList& raw(const kv::HostEvent& e)
    {
        events.push_back(e);
        events.back().next = nullptr;
        if (events.size() > 1)
            events[events.size() - 2].next = &events.back();
        return *this;
    }

    const kv::HostEvent* head() const { return events.empty() ? nullptr : &events.front(); }
    kv::HostEvent& back() { return events.back(); }
    bool empty() const { return events.empty(); }
    void clear()
    {
        events.clear();
        blobs.clear();
    }

private:
    // Index of the blob that data points into the start of, or blobs.size() for foreign data.
    size_t blobIndex(const char* data) const
    {
        for (size_t i = 0; i < blobs.size(); ++i)
            if (data && blobs[i].data() == data)
                return i;
        return blobs.size();
    }

    std::deque<kv::HostEvent> events; // stable addresses as the list grows
    std::deque<std::string> blobs;
};

} // namespace kvtest
