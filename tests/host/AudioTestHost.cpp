/*
 * Records each AudioHost and AudioHostAux call that a plugin makes on the test host as a HostCall
 * in log, in call order, and answers with the fixed values held in the public fields sampleRate
 * and sleepCountdownValue. queryInterface hands out either interface according to the offer flags
 * and counts the reference. Tests then filter the log with calls() or print it with describeLog().
 */
#include "AudioTestHost.h"

#include <sstream>

namespace kvtest {

std::string HostCall::describe() const
{
    std::ostringstream s;
    switch (kind) {
    case SetPinValue:
        // intValue copies at most the first four bytes into a zeroed int, so bytes past the fourth
        // are ignored.
        s << "setPinValue(pos " << position << ", pin " << pinId << ", " << bytes.size() << " bytes, int " << intValue() << ")";
        break;
    case ReportStreaming:
        s << "reportPinStreaming(pos " << position << ", pin " << pinId << ", " << (streaming ? "true" : "false") << ")";
        break;
    case RequestSleep:
        s << "requestSleep()";
        break;
    case SetSleepCountdown:
        s << "setSleepCountdown(" << countdown << ")";
        break;
    case QuerySampleRate:
        s << "querySampleRate()";
        break;
    }
    return s.str();
}

int32_t AudioTestHost::queryInterface(const kv::Guid& iid, void** out)
{
    // A null out gets MP_FAIL and nothing else happens; otherwise out is cleared first, so a
    // refused query leaves it null.
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // IMpUnknown is answered as the AudioHost base, so switching off offerAudioHost also refuses
    // IMpUnknown; each successful answer adds one to references.
    if (offerAudioHost && (iid == kv::AudioHost::guid || iid == kv::IMpUnknown::guid))
        *out = static_cast<kv::AudioHost*>(this);
    else if (offerAux && iid == kv::AudioHostAux::guid)
        *out = static_cast<kv::AudioHostAux*>(this);
    else
        return kv::MP_NOSUPPORT;
    addRef();
    return kv::MP_OK;
}

int32_t AudioTestHost::setPinValue(int32_t position, int32_t pinId, int32_t size, const void* data)
{
    HostCall c(HostCall::SetPinValue);
    c.position = position;
    c.pinId = pinId;
    // A size of zero or less, or null data, logs an empty value; the position and pin are still
    // logged.
    if (size > 0 && data) {
        const auto* p = static_cast<const uint8_t*>(data);
        c.bytes.assign(p, p + size);
    }
    log.push_back(std::move(c));
    return kv::MP_OK;
}

int32_t AudioTestHost::reportPinStreaming(int32_t position, int32_t pinId, bool streaming)
{
    HostCall c(HostCall::ReportStreaming);
    c.position = position;
    c.pinId = pinId;
    c.streaming = streaming;
    log.push_back(std::move(c));
    return kv::MP_OK;
}

int32_t AudioTestHost::requestSleep()
{
    log.push_back(HostCall(HostCall::RequestSleep));
    return kv::MP_OK;
}

int32_t AudioTestHost::setSleepCountdown(int32_t* countdown)
{
    HostCall c(HostCall::SetSleepCountdown);
    // The logged countdown is the host's configured value, not the caller's, and it is logged even
    // when the pointer is null.
    c.countdown = sleepCountdownValue;
    if (countdown)
        *countdown = sleepCountdownValue;
    log.push_back(std::move(c));
    return kv::MP_OK;
}

int32_t AudioTestHost::querySampleRate(float* rate)
{
    // The query is logged before the null check, so a call with a null rate still appears.
    log.push_back(HostCall(HostCall::QuerySampleRate));
    if (rate)
        *rate = sampleRate;
    return kv::MP_OK;
}

// Returns copies of the matching entries in log order.
std::vector<HostCall> AudioTestHost::calls(HostCall::Kind kind) const
{
    std::vector<HostCall> out;
    for (const auto& c : log)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

std::string AudioTestHost::describeLog() const
{
    // Gives one describe() line per call, each ending in a newline, the same form that HostLog.h's
    // expect helpers build; an empty log gives an empty string.
    std::string s;
    for (const auto& c : log)
        s += c.describe() + "\n";
    return s;
}

} // namespace kvtest
