// The audio base's interfaces: identity, reference counting, host attachment and buffers.
#include <gtest/gtest.h>

#include "host/AudioObject.h"

using namespace kvtest;

namespace {

// Matches the recorder's pin order: Command, Flag, Input, Output, Spans, Changes and Variant.
const std::vector<PinInfo> recorderPins = {intIn, boolIn, audioIn, audioOut, intOut, intOut, intOut};

// A second host with its own log and reference count.
struct TwoHosts {
    AudioTestHost first, second;
};

} // namespace

TEST(PluginBase, InterfacesShareOneObjectAndOneCount)
{
    AudioTestHost host;
    AudioObject object("KvTestModules", u"Test-Module", host);
    ASSERT_TRUE(object.ok());
    kv::IMpPlugin2* plugin2 = object.plugin;

    void* primary = nullptr;
    void* unknown = nullptr;
    void* legacy = nullptr;
    void* again = nullptr;
    // Each successful query adds one reference to the shared count.
    ASSERT_EQ(kv::MP_OK, plugin2->queryInterface(kv::IMpPlugin::guid, &primary));
    ASSERT_EQ(kv::MP_OK, plugin2->queryInterface(kv::IMpUnknown::guid, &unknown));
    ASSERT_EQ(kv::MP_OK, plugin2->queryInterface(kv::IMpLegacyInitialization::guid, &legacy));
    ASSERT_EQ(kv::MP_OK, static_cast<kv::IMpPlugin*>(primary)->queryInterface(kv::IMpPlugin2::guid, &again));
    // IMpPlugin and IMpUnknown share one pointer, distinct from IMpPlugin2, and querying
    // IMpPlugin2 from IMpPlugin returns the original IMpPlugin2 pointer.
    EXPECT_EQ(primary, unknown);
    EXPECT_NE(primary, static_cast<void*>(plugin2));
    EXPECT_EQ(static_cast<void*>(plugin2), again);

    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(kv::MP_NOSUPPORT, plugin2->queryInterface(kv::AudioHost::guid, &none));
    EXPECT_EQ(nullptr, none);
    // A null out pointer fails with MP_FAIL and, like the refused query, adds no reference.
    EXPECT_EQ(kv::MP_FAIL, plugin2->queryInterface(kv::IMpPlugin::guid, nullptr));

    // Count: 1 (creation) + 4 queries = 5; each interface moves the same count.
    EXPECT_EQ(6, static_cast<kv::IMpPlugin*>(primary)->addRef());
    // Releasing through any interface lowers the same count by one.
    EXPECT_EQ(5, static_cast<kv::IMpLegacyInitialization*>(legacy)->release());
    EXPECT_EQ(4, static_cast<kv::IMpPlugin*>(primary)->release());
    EXPECT_EQ(3, static_cast<kv::IMpUnknown*>(unknown)->release());
    EXPECT_EQ(2, static_cast<kv::IMpLegacyInitialization*>(legacy)->release());
    // 1 is left for the creation reference the AudioObject still holds.
    EXPECT_EQ(1, plugin2->release());
}

TEST(PluginBase, LastReleaseDestroysTheObjectAndGivesBackTheHost)
{
    AudioTestHost host;
    void* out = nullptr;
    kv::IMpFactory2* factory = sharedModule("KvTestModules").factory();
    ASSERT_NE(nullptr, factory);
    ASSERT_EQ(kv::MP_OK, factory->createWithHost(u"Test-Module", kv::kindAudio, host.unknown(), &out));
    auto* plugin = static_cast<kv::IMpPlugin2*>(out);
    // Creation with a host takes two host references.
    EXPECT_EQ(2, host.references);
    EXPECT_EQ(2, plugin->addRef());
    EXPECT_EQ(1, plugin->release());
    // Extra references on the object do not touch the host's count.
    EXPECT_EQ(2, host.references);
    EXPECT_EQ(0, plugin->release());
    // Only the final release gives the host references back.
    EXPECT_EQ(0, host.references);
}

TEST(PluginBase, AuxiliaryCallReturnsZeroThroughEitherInterface)
{
    AudioTestHost host;
    AudioObject object("KvTestModules", u"Test-Module", host);
    ASSERT_TRUE(object.ok());
    void* primary = nullptr;
    ASSERT_EQ(kv::MP_OK, object.plugin->queryInterface(kv::IMpPlugin::guid, &primary));
    // Both interfaces return 0 for any arguments, including a null pointer.
    EXPECT_EQ(0, object.plugin->auxiliaryCall(1, 2, nullptr));
    EXPECT_EQ(0, static_cast<kv::IMpPlugin*>(primary)->auxiliaryCall(-1, 0, &host));
    // Gives back the reference the query added.
    static_cast<kv::IMpPlugin*>(primary)->release();
}

TEST(PluginBase, AssignBufferTakesKnownPinsOnly)
{
    AudioTestHost host;
    AudioObject object("KvTestModules", u"Test-Module", host);
    ASSERT_TRUE(object.ok());
    float buffer[8] = {};
    EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(3, buffer)); // audio output
    EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(0, buffer)); // control pin: ignored
    // 7 is one past the highest pin id, 6, so it fails like -1 does.
    EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(7, buffer));
    EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(-1, buffer));
}

TEST(PluginBase, SecondAttachHoldsOnlyTheNewHost)
{
    TwoHosts hosts;
    AudioObject object("KvTestModules", u"Test-Module", hosts.first);
    ASSERT_TRUE(object.ok());
    EXPECT_EQ(2, hosts.first.references);

    void* legacy = nullptr;
    ASSERT_EQ(kv::MP_OK, object.plugin->queryInterface(kv::IMpLegacyInitialization::guid, &legacy));
    auto* init = static_cast<kv::IMpLegacyInitialization*>(legacy);
    // Attaching through the legacy interface releases both references on the first host before
    // holding the second.
    EXPECT_EQ(kv::MP_OK, init->attachHost(hosts.second.unknown()));
    EXPECT_EQ(0, hosts.first.references);
    EXPECT_EQ(2, hosts.second.references);

    // Re-attaching the same host keeps its references balanced.
    EXPECT_EQ(kv::MP_OK, object.plugin->attachHost(hosts.second.unknown()));
    // Attaching the host already held leaves its count at 2, not 4.
    EXPECT_EQ(2, hosts.second.references);

    // A null host changes nothing.
    EXPECT_EQ(kv::MP_NOSUPPORT, object.plugin->attachHost(nullptr));
    EXPECT_EQ(2, hosts.second.references);
    // Gives back the reference from the legacy query.
    init->release();

    // Reports now go to the second host only.
    object.setupBuffers(recorderPins, 16);
    EventList events;
    events.begin(0);
    object.process(16, events);
    // An empty first log shows that the begin event's reports went only to the second host.
    EXPECT_TRUE(hosts.first.log.empty());
    EXPECT_FALSE(hosts.second.log.empty());
}

TEST(PluginBase, HostWithoutAudioHostLeavesTheObjectUnattachedButSafe)
{
    AudioTestHost host;
    host.offerAudioHost = false;
    AudioObject object("KvTestModules", u"Test-Module", host);
    ASSERT_TRUE(object.ok());
    // Without AudioHost on offer, only one reference is kept.
    EXPECT_EQ(1, host.references); // only AudioHostAux
    // A second attempt fails the same way and takes no further reference.
    EXPECT_EQ(kv::MP_NOSUPPORT, object.plugin->attachHost(host.unknown()));
    EXPECT_EQ(1, host.references);

    object.setupBuffers(recorderPins, 32);
    EXPECT_EQ(kv::MP_OK, object.prepare());
    EventList events;
    // The begin event, the scripts on pin 0 and the stream-on on pin 2 would each report to a
    // host, yet none of them reaches this one.
    events.begin(0).value(0, 0, 1).value(3, 0, 5).value(4, 0, 6).value(5, 0, 7).value(6, 0, 3).streamOn(7, 2);
    object.process(32, events);
    EXPECT_TRUE(host.log.empty());
    // An empty result shows the block wrote nothing outside its buffers.
    EXPECT_EQ("", object.guardDamage());
}
