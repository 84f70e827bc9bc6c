// Expected lines of AudioTestHost::describeLog, built with the log's own formatting, so that a
// test compares a whole block's host calls with one string.
#pragma once

#include <string>

#include "AudioTestHost.h"

namespace kvtest {
namespace expect {

inline std::string line(const HostCall& c) { return c.describe() + "\n"; }

inline HostCall call(HostCall::Kind kind) { return HostCall(kind); }

inline std::string pinValue(int32_t position, int32_t pinId, int32_t value)
{
    HostCall c = call(HostCall::SetPinValue);
    c.position = position;
    c.pinId = pinId;
    c.bytes.resize(4);
    std::memcpy(c.bytes.data(), &value, 4);
    return line(c);
}

inline std::string streaming(int32_t position, int32_t pinId, bool isStreaming)
{
    HostCall c = call(HostCall::ReportStreaming);
    c.position = position;
    c.pinId = pinId;
    c.streaming = isStreaming;
    return line(c);
}

inline std::string sleepRequest() { return line(call(HostCall::RequestSleep)); }

inline std::string countdown(int32_t written)
{
    HostCall c = call(HostCall::SetSleepCountdown);
    c.countdown = written;
    return line(c);
}

} // namespace expect
} // namespace kvtest
