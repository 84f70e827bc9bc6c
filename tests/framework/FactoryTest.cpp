// The factory as a host meets it: MP_GetFactory, registry lookups, creation and its failures.
#include <gtest/gtest.h>

#include "host/AudioObject.h"

using namespace kvtest;

namespace {

// Returns the shared module's factory even when loading failed; the load check is only a non-fatal
// expectation, so callers must ASSERT on the returned pointer before using it.
kv::IMpFactory2* testFactory()
{
    ModuleFile& file = sharedModule("KvTestModules");
    EXPECT_TRUE(file.loaded()) << file.error();
    return file.factory();
}

// The variant pin (6) publishes the registration's number when the begin event arrives.
int32_t variantOf(kv::IMpUnknown* object, AudioTestHost& host)
{
    // The cast does no interface lookup, so object must be the IMpPlugin2 pointer exactly as
    // creation handed it out.
    auto* plugin = static_cast<kv::IMpPlugin2*>(object);
    EventList events;
    events.begin(0);
    // Clearing first means only this block's calls are searched for the pin 6 value.
    host.clear();
    plugin->process(1, events.head()); // no buffers: events delivered, nothing rendered
    for (const auto& c : host.calls(HostCall::SetPinValue))
        if (c.pinId == 6)
            return c.intValue();
    // -1 means no SetPinValue for pin 6 was logged during the block.
    return -1;
}

} // namespace

TEST(Factory, GetFactoryHandsOutOneUncountedFactoryForAllThreeIdentifiers)
{
    ModuleFile& file = sharedModule("KvTestModules");
    ASSERT_TRUE(file.loaded()) << file.error();
    void* unknown = nullptr;
    ASSERT_EQ(kv::MP_OK, file.getFactoryFunction()(&unknown));
    ASSERT_NE(nullptr, unknown);
    auto* factory = static_cast<kv::IMpUnknown*>(unknown);

    for (const kv::Guid& iid : {kv::IMpUnknown::guid, kv::IMpFactory::guid, kv::IMpFactory2::guid}) {
        // A non-null starting value shows that the call itself wrote its result.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(kv::MP_OK, factory->queryInterface(iid, &out));
        // Each of the three identifiers yields the same pointer, so one object stands behind all
        // of them.
        EXPECT_EQ(unknown, out);
    }
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(kv::MP_NOSUPPORT, factory->queryInterface(kv::IMpPlugin::guid, &out));
    // A refused query clears the out pointer rather than leaving the old value.
    EXPECT_EQ(nullptr, out);
    kv::Guid almost = kv::IMpFactory2::guid;
    // Flipping one bit in the GUID's last byte shows the whole GUID is compared.
    almost.data4[7] ^= 1;
    EXPECT_EQ(kv::MP_NOSUPPORT, factory->queryInterface(almost, &out));

    // addRef and release both keep returning 1, so the count never moves; the extra release below,
    // with no matching addRef, still returns 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, factory->addRef());
        EXPECT_EQ(1, factory->release());
    }
    EXPECT_EQ(1, factory->release());
    // A null out pointer is refused with MP_FAIL.
    EXPECT_EQ(kv::MP_FAIL, file.getFactoryFunction()(nullptr));
}

TEST(Factory, SdkInformationGivesVersionAndCompilerText)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    int32_t version = 0;
    char16_t text[40];
    ASSERT_EQ(kv::MP_OK, factory->sdkInformation(&version, 40, text));
    EXPECT_EQ(30800, version);
    EXPECT_EQ(std::u16string(u"MS Compiler V1941 (Release)"), std::u16string(text));

    // A short buffer receives what fits, terminated; no buffer receives nothing.
    char16_t small[8];
    std::fill(std::begin(small), std::end(small), u'#');
    // Size 5 holds four characters plus the terminator, giving "MS C"; small[5] keeping '#' shows
    // nothing was written past the given size.
    EXPECT_EQ(kv::MP_OK, factory->sdkInformation(&version, 5, small));
    EXPECT_EQ(std::u16string(u"MS C"), std::u16string(small));
    EXPECT_EQ(u'#', small[5]);
    // A size of 0, a null buffer and a negative size with a null version pointer each still return
    // MP_OK.
    EXPECT_EQ(kv::MP_OK, factory->sdkInformation(&version, 0, small));
    EXPECT_EQ(kv::MP_OK, factory->sdkInformation(&version, 40, nullptr));
    EXPECT_EQ(kv::MP_OK, factory->sdkInformation(nullptr, -3, small));
}

TEST(Factory, FirstRegistrationOfAKeyWinsAndKindsAreSeparateKeys)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    AudioTestHost host;

    void* audio = nullptr;
    ASSERT_EQ(kv::MP_OK, factory->createWithHost(u"Test-Module", kv::kindAudio, host.unknown(), &audio));
    // The first registration under (Test-Module, kindAudio) publishes variant 1.
    EXPECT_EQ(1, variantOf(static_cast<kv::IMpUnknown*>(audio), host));

    // The kind-2 key is its own: a plain object, never handed the host.
    void* gui = nullptr;
    // The count is taken before creation so that the comparison after it shows the GUI object took
    // no host references.
    const int32_t referencesBefore = host.references;
    ASSERT_EQ(kv::MP_OK, factory->createWithHost(u"Test-Module", kv::kindGui, host.unknown(), &gui));
    EXPECT_EQ(referencesBefore, host.references);
    void* asPlugin = nullptr;
    EXPECT_EQ(kv::MP_NOSUPPORT, static_cast<kv::IMpUnknown*>(gui)->queryInterface(kv::IMpPlugin2::guid, &asPlugin));
    // Release returning 0 shows the GUI object held only its creation reference.
    EXPECT_EQ(0, static_cast<kv::IMpUnknown*>(gui)->release());

    // Any kind value is a key; a negative one sorts before the others.
    void* odd = nullptr;
    // Kind -5 also finds a registration for this identifier.
    EXPECT_EQ(kv::MP_OK, factory->createPlugin(u"Test-Module", -5, &odd));
    ASSERT_NE(nullptr, odd);
    EXPECT_EQ(0, static_cast<kv::IMpUnknown*>(odd)->release());

    EXPECT_EQ(0, static_cast<kv::IMpUnknown*>(audio)->release());
    // Releasing the audio object gave back both of its host references.
    EXPECT_EQ(0, host.references);
}

TEST(Factory, LookupIsExactAndCaseSensitive)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    // Each identifier differs from the registered one by case, by a missing or extra character, or
    // by being empty.
    for (const char16_t* identifier : {u"test-module", u"Test-Modul", u"Test-Module ", u"", u"Test-Module\u00e9"}) {
        for (int32_t kind : {kv::kindAudio, 1, kv::kindGui}) {
            if (kind == kv::kindAudio || std::u16string(identifier) != u"Test-Module") {
                void* out = reinterpret_cast<void*>(0x1);
                EXPECT_EQ(kv::MP_NOSUPPORT, factory->createPlugin(identifier, kind, &out));
                // A lookup miss writes null to the out pointer.
                EXPECT_EQ(nullptr, out);
            }
        }
    }
}

TEST(Factory, CreatePluginReturnsPlugin2WithOneReferenceAndNoHost)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    void* out = nullptr;
    ASSERT_EQ(kv::MP_OK, factory->createPlugin(u"Test-Module", kv::kindAudio, &out));
    auto* plugin = static_cast<kv::IMpPlugin2*>(out);
    void* again = nullptr;
    ASSERT_EQ(kv::MP_OK, plugin->queryInterface(kv::IMpPlugin2::guid, &again));
    EXPECT_EQ(out, again); // the callback handed out the IMpPlugin2 part
    // 1 remains because the query added a reference on top of the one from creation.
    EXPECT_EQ(1, plugin->release());

    // Without a host every host-bound operation is skipped, not a crash.
    float buffers[2][16] = {};
    // Pins 2 and 3 are the audio pins, Input and Output in the recorder's numbering.
    plugin->assignBuffer(2, buffers[0]);
    plugin->assignBuffer(3, buffers[1]);
    EXPECT_EQ(kv::MP_OK, plugin->prepare());
    EventList events;
    // Values 1, 5, 6, 7 and 3 on pin 0 are the RenderRoutine, OutputStreaming, OutputStatic,
    // AskCountdown and SleepAllowed scripts, each of which would report to a host.
    events.begin(0).value(0, 0, 1).value(4, 0, 5).value(5, 0, 6).value(6, 0, 7).value(7, 0, 3);
    plugin->process(16, events.head());
    // 0 means this release destroyed the object.
    EXPECT_EQ(0, plugin->release());
}

TEST(Factory, CreateWithHostAttachesTheHostBeforeReturning)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    AudioTestHost host;
    void* out = nullptr;
    ASSERT_EQ(kv::MP_OK, factory->createWithHost(u"Test-Module", kv::kindAudio, host.unknown(), &out));
    EXPECT_EQ(2, host.references); // AudioHostAux and AudioHost
    EXPECT_EQ(0, static_cast<kv::IMpUnknown*>(out)->release());
    EXPECT_EQ(0, host.references);

    // A null host skips the hand-over.
    ASSERT_EQ(kv::MP_OK, factory->createWithHost(u"Test-Module", kv::kindAudio, nullptr, &out));
    EXPECT_EQ(0, static_cast<kv::IMpUnknown*>(out)->release());
}

TEST(Factory, FailedCreationsReportWithoutAnObject)
{
    kv::IMpFactory2* factory = testFactory();
    ASSERT_NE(nullptr, factory);
    AudioTestHost host;
    struct Case {
        const char16_t* identifier;
        int32_t expected;
    };
    for (const Case& c : {Case{u"Test-Null", kv::MP_FAIL}, Case{u"Test-Throws", kv::MP_FAIL},
                          Case{u"Test-NoCallback", kv::MP_NOSUPPORT}, Case{u"Test-AttachThrows", kv::MP_FAIL},
                          Case{u"Nothing-Here", kv::MP_NOSUPPORT}}) {
        // Each char16_t unit is narrowed to a char, which keeps these ASCII names readable in the
        // trace.
        SCOPED_TRACE(std::string(c.identifier, c.identifier + std::char_traits<char16_t>::length(c.identifier)));
        // The non-null start shows each failure writes null itself.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.expected, factory->createWithHost(c.identifier, kv::kindAudio, host.unknown(), &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(0, host.references); // an object whose attach threw was released with its host references
    }

    // Null arguments: no crash, nothing written.
    void* out = reinterpret_cast<void*>(0x1);
    // A null identifier is treated like an unknown one and still clears the out pointer.
    EXPECT_EQ(kv::MP_NOSUPPORT, factory->createPlugin(nullptr, kv::kindAudio, &out));
    EXPECT_EQ(nullptr, out);
    // A null out pointer fails with MP_FAIL; the check below shows no host reference was kept from
    // that attempt.
    EXPECT_EQ(kv::MP_FAIL, factory->createPlugin(u"Test-Module", kv::kindAudio, nullptr));
    EXPECT_EQ(kv::MP_FAIL, factory->createWithHost(u"Test-Module", kv::kindAudio, host.unknown(), nullptr));
    EXPECT_EQ(0, host.references);
}
