// The GUI base through a loaded file: identity and counting, host attachment, pin ids,
// routing of host writes and announcements, and refusals.
#include <gtest/gtest.h>

#include "TestGui.h"
#include "api/AudioPlugin.h"

using namespace kvtest;
using namespace kvtest::testgui;

namespace {

// An interface id the object does not know; it must be refused with MP_NOSUPPORT, like the host
// and audio ids below.
const kv::Guid unknownGuid = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// What publishAll sends from a new object.
const std::vector<PinWrite> initialValues = {intWrite(intPin, 0),    floatWrite(floatPin, 0.0f), boolWrite(boolPin, 0),
                                             textWrite(textPin, u""), intWrite(lateA, 200),       intWrite(lateB, 210)};

} // namespace

TEST(GuiBase, BothUserInterfaceIdentifiersAndIMpUnknownGiveTheMainPartWithOneCount)
{
    GuiTestHost host;
    GuiObject object("KvTestGuiModules", u"Test-Gui", host);
    ASSERT_TRUE(object.ok());
    kv::IMpUserInterface2B* gui = object.gui;
    // Each successful query returns the object's own pointer and adds one reference, so the count
    // rises from 1 to 4 across the three ids.
    for (const kv::Guid& iid : {kv::IMpUserInterface2B::guid, kv::IMpUserInterface2::guid, kv::IMpUnknown::guid}) {
        void* out = nullptr;
        ASSERT_EQ(kv::MP_OK, gui->queryInterface(iid, &out));
        EXPECT_EQ(static_cast<void*>(gui), out);
    }
    // 1 + three queries
    EXPECT_EQ(5, gui->addRef());
    // This undoes the addRef; the three query references remain until the releases at the end.
    EXPECT_EQ(4, gui->release());

    for (const kv::Guid& iid : {unknownGuid, kv::GuiHost2::guid, kv::IMpPlugin2::guid}) {
        // The out pointer starts non-null so the check shows that a refusal writes nullptr instead
        // of leaving it alone.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(kv::MP_NOSUPPORT, gui->queryInterface(iid, &out));
        EXPECT_EQ(nullptr, out);
    }
    // A null out pointer gives MP_FAIL, not MP_NOSUPPORT, even for an id the object supports.
    EXPECT_EQ(kv::MP_FAIL, gui->queryInterface(kv::IMpUnknown::guid, nullptr));
    // The refused queries took no reference.
    EXPECT_EQ(3, gui->release());
    EXPECT_EQ(2, gui->release());
    EXPECT_EQ(1, gui->release());
}

TEST(GuiBase, HoldsThreeHostReferencesAndGivesThemBackWhenDestroyed)
{
    GuiTestHost host;
    {
        GuiObject object("KvTestGuiModules", u"Test-Gui", host);
        ASSERT_TRUE(object.ok());
        EXPECT_EQ(kv::MP_OK, object.attachResult);
        // Attachment takes three references on the host; one is GuiHost, which stays held even
        // when GuiHost2 is missing.
        EXPECT_EQ(3, host.references);
        EXPECT_TRUE(host.log.empty()) << "creation and attachment send nothing";
    }
    // Leaving the scope destroyed the object, which released all three.
    EXPECT_EQ(0, host.references);
}

TEST(GuiBase, SecondAttachHostReleasesTheFirstHostsInterfaces)
{
    GuiTestHost first, second;
    GuiObject object("KvTestGuiModules", u"Test-Gui", first);
    ASSERT_TRUE(object.ok());
    EXPECT_EQ(kv::MP_OK, object.gui->attachHost(second.unknown()));
    // The first host drops to 0, so each of its references was given back when the second host was
    // attached.
    EXPECT_EQ(0, first.references);
    EXPECT_EQ(3, second.references);

    // The same host again keeps exactly its three references.
    EXPECT_EQ(kv::MP_OK, object.gui->attachHost(second.unknown()));
    EXPECT_EQ(3, second.references);

    // Announcing intSource writes its value to intPin; the write must reach only the host attached
    // last.
    hostSetInt(object.gui, intSource, 9);
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(std::vector<PinWrite>{intWrite(intPin, 9)}, second.log);
}

TEST(GuiBase, HostWithoutGuiHost2IsRefusedAndWritesAreDropped)
{
    GuiTestHost host;
    host.offerGuiHost2 = false;
    GuiObject object("KvTestGuiModules", u"Test-Gui", host);
    ASSERT_TRUE(object.ok());
    EXPECT_EQ(kv::MP_NOSUPPORT, object.attachResult);
    EXPECT_EQ(1, host.references) << "GuiHost is still held";
    // Opening still succeeds, but the announcement and publishAll, which would both send, find no
    // route to any log.
    EXPECT_EQ(kv::MP_OK, object.gui->onOpen());
    hostSetInt(object.gui, intSource, 9);
    hostSetInt(object.gui, command, publishAll);
    EXPECT_TRUE(host.log.empty()) << host.describeLog();
}

TEST(GuiBase, NullHostIsRefusedAndKeepsTheAttachedOne)
{
    GuiTestHost host;
    GuiObject object("KvTestGuiModules", u"Test-Gui", host);
    ASSERT_TRUE(object.ok());
    // A null host is refused and the earlier host stays attached with its three references, so the
    // write below still reaches it.
    EXPECT_EQ(kv::MP_NOSUPPORT, object.gui->attachHost(nullptr));
    EXPECT_EQ(3, host.references);
    hostSetInt(object.gui, intSource, 9);
    EXPECT_EQ(std::vector<PinWrite>{intWrite(intPin, 9)}, host.log);
}

// publishAll lists pins in registration order: lateA is bound to id 20, then lateB, registered
// after it, takes 21, the next id past the largest.
TEST(GuiBase, PinIdsFollowRegistrationOrderAndContinuePastTheLargest)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    // Values assigned in the constructor were stored though no host could see them.
    EXPECT_EQ(initialValues, f.writesOf(publishAll)) << describe(f.host.log);
}

TEST(GuiBase, AnIdBoundTwiceKeepsItsFirstPin)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    // The single intPin write shows the announcement reached only the pin first bound to
    // intSource's id.
    EXPECT_EQ(kv::MP_OK, hostSetInt(f.gui(), intSource, 7));
    EXPECT_EQ(std::vector<PinWrite>{intWrite(intPin, 7)}, f.host.log) << f.host.describeLog();
}

TEST(GuiBase, AnnouncementRunsTheCallbackAndStoringDoesNot)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const int32_t five = 5;
    // Storing sets the counter's value but runs no callback, so nothing is sent yet.
    EXPECT_EQ(kv::MP_OK, f.gui()->storePinValue(counter, 0, 4, &five));
    EXPECT_TRUE(f.host.log.empty());
    // Each announcement runs the callback, which writes the stored 5 to counterOut on voice 0
    // whatever voice was announced, and sends it again on the repeat.
    EXPECT_EQ(kv::MP_OK, f.gui()->announcePinUpdate(counter, 3));
    EXPECT_EQ(kv::MP_OK, f.gui()->announcePinUpdate(counter, 0)); // again, with no new value
    EXPECT_EQ((std::vector<PinWrite>{intWrite(counterOut, 5), intWrite(counterOut, 5)}), f.host.log);

    // A pin without callback: announced, nothing runs.
    f.host.clear();
    EXPECT_EQ(kv::MP_OK, f.gui()->announcePinUpdate(intPin, 0));
    EXPECT_TRUE(f.host.log.empty());

    // The indexed form passes the voice on.
    EXPECT_EQ(kv::MP_OK, hostSetInt(f.gui(), indexed, 42, 7));
    EXPECT_EQ(std::vector<PinWrite>{intWrite(indexedOut, 42, 7)}, f.host.log);
}

TEST(GuiBase, UnknownPinsAndMissingDataAreRefusedWithNothingChanged)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const int32_t value = 77;
    // These ids are all unbound: below 0, in the gap between indexed (10) and lateA (20), past
    // lateB (21), and at the int32 extremes.
    for (int32_t id : {-1, 11, 19, 22, 100, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(kv::MP_FAIL, f.gui()->storePinValue(id, 0, 4, &value)) << id;
        EXPECT_EQ(kv::MP_FAIL, f.gui()->announcePinUpdate(id, 0)) << id;
    }
    for (int32_t id : {intPin, floatPin, boolPin, textPin})
        EXPECT_EQ(kv::MP_FAIL, f.gui()->storePinValue(id, 0, 4, nullptr)) << id;
    EXPECT_EQ(kv::MP_OK, f.gui()->storePinValue(textPin, 0, 0, nullptr)) << "an empty text needs no data";

    EXPECT_EQ(kv::MP_FAIL, f.gui()->reservedSlot6());
    EXPECT_EQ(kv::MP_FAIL, f.gui()->buildContextMenu(1, 2, f.host.unknown()));
    EXPECT_EQ(kv::MP_FAIL, f.gui()->contextMenuPicked(3));
    EXPECT_EQ(kv::MP_FAIL, f.gui()->hostTooltipText(1, 2, nullptr));

    // publishAll still reports the initial values, so none of the refused calls changed a pin.
    EXPECT_EQ(initialValues, f.writesOf(publishAll)) << describe(f.host.log);
}

TEST(GuiBase, TextThatCannotBeStoredIsRefusedAndTheOldTextStays)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const std::u16string old = u"kept across the failure";
    const std::u16string longer(100, u'x');
    ASSERT_EQ(kv::MP_OK, hostSetText(f.gui(), textPin, old));

    // A host write.
    f.run(refuseNextAllocation);
    EXPECT_EQ(kv::MP_FAIL, f.gui()->storePinValue(textPin, 0, static_cast<int32_t>(longer.size() * 2), longer.data()));
    // Index 3 is textPin's write in publishAll's order, and it still carries the old text.
    EXPECT_EQ(textWrite(textPin, old), f.writesOf(publishAll).at(3));

    // A module write from a callback: the announcement fails, nothing is sent or changed.
    ASSERT_EQ(kv::MP_OK, f.gui()->storePinValue(textSource, 0, static_cast<int32_t>(longer.size() * 2), longer.data()));
    f.run(refuseNextAllocation);
    f.host.clear();
    EXPECT_EQ(kv::MP_FAIL, f.gui()->announcePinUpdate(textSource, 0));
    EXPECT_TRUE(f.host.log.empty());
    EXPECT_EQ(textWrite(textPin, old), f.writesOf(publishAll).at(3));

    // Afterwards the file allocates again.
    f.host.clear();
    // The refusal covered one allocation only, so the same announcement now succeeds and sends the
    // long text.
    EXPECT_EQ(kv::MP_OK, f.gui()->announcePinUpdate(textSource, 0));
    EXPECT_EQ(std::vector<PinWrite>{textWrite(textPin, longer)}, f.host.log);
}
