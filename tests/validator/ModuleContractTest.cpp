// The module table against the loaded files: what the host's description of each audio module
// says (identifier, kind, pin count, audio outputs, int outputs) is what the module declares,
// and every file reports its own compiler number. A swapped or missing pin fails here.
#include <gtest/gtest.h>

#include <set>

#include "host/AudioObject.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

class AudioContract : public testing::TestWithParam<ModuleInfo> {};

std::string rowName(const testing::TestParamInfo<ModuleInfo>& info) { return info.param.name(); }

} // namespace

TEST_P(AudioContract, DeclaresTheTablesPinsAndPublishesItsOutputsOnBegin)
{
    const ModuleInfo& row = GetParam();
    AudioTestHost host;
    AudioObject object(row, host);
    ASSERT_TRUE(object.ok()) << "create result " << object.createResult;

    // Every id of the row takes a buffer; the next one is unknown.
    std::vector<float> scratch(64, 0.0f);
    const auto count = static_cast<int32_t>(row.pins.size());
    for (int32_t id = 0; id < count; ++id)
        EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(id, scratch.data())) << "pin " << id;
    EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(count, scratch.data()));

    // A begin event makes exactly the audio outputs report streaming and the int outputs send
    // their value: the table's directions and types as the module sees them.
    object.setupBuffers(row.pins, 64);
    host.clear();
    object.process(64, EventList().begin(0));
    std::set<int32_t> expectedStreams, expectedValues, streams, values;
    for (int32_t id = 0; id < count; ++id) {
        if (row.pins[id].direction != kv::pinOut)
            continue;
        (row.pins[id].type == kv::pinTypeAudio ? expectedStreams : expectedValues).insert(id);
    }
    for (const auto& c : host.log) {
        if (c.kind == HostCall::ReportStreaming && c.position == 0 && c.streaming)
            streams.insert(c.pinId);
        if (c.kind == HostCall::SetPinValue && c.position == 0)
            values.insert(c.pinId);
    }
    EXPECT_EQ(expectedStreams, streams) << host.describeLog();
    EXPECT_EQ(expectedValues, values) << host.describeLog();

    // The identifier is registered for this kind only (no file registers an audio side twice).
    void* out = nullptr;
    kv::IMpFactory2* factory = sharedModule(row.deliverable).factory();
    ASSERT_NE(nullptr, factory);
    const int32_t otherKind = row.kind == kv::kindAudio ? 1 : kv::kindAudio;
    EXPECT_EQ(kv::MP_NOSUPPORT, factory->createPlugin(row.identifier.c_str(), otherKind, &out));
}

INSTANTIATE_TEST_SUITE_P(Table, AudioContract, testing::ValuesIn(modulesOfKind(kv::kindAudio)), rowName);

TEST(ModuleFiles, ReportTheirCompilerNumbers)
{
    struct File {
        const char* deliverable;
        const char16_t* text;
    };
    const File files[] = {
        {"Velna-Filters", u"MS Compiler V1941 (Release)"},
        {"Velna-Oscillator", u"MS Compiler V1940 (Release)"},
        {"Flowmark", u"MS Compiler V1942 (Release)"},
        {"Velna-PolyphonyControl", u"MS Compiler V1941 (Release)"},
        {"ZN4Knob", u"MS Compiler V1941 (Release)"},
        {"Velna-EqControl", u"MS Compiler V1941 (Release)"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.deliverable);
        ModuleFile& file = sharedModule(f.deliverable);
        ASSERT_TRUE(file.loaded()) << file.error();
        int32_t version = 0;
        char16_t text[64] = {};
        ASSERT_EQ(kv::MP_OK, file.factory()->sdkInformation(&version, 64, text));
        EXPECT_EQ(30800, version);
        EXPECT_EQ(std::u16string(f.text), std::u16string(text));
    }
}
