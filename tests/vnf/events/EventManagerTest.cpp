/*
 * Tests the event manager, which offers an event to its receivers by descending priority until one
 * consumes it. SendEvent delivers at once, whereas PostEvent stores the event until DispatchEvents
 * runs. An event's numeric type selects its registered size, name and serializer, and receivers
 * can limit themselves to listed types. The recorders used here write into a log that a test can
 * share between them, so its order shows the order of delivery.
 */
#include "vnf/events/EventManager.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vnf::CoreEvent;
using vnf::EventManager;

// Records what it is offered, and consumes when told to.
class Recorder : public vnf::EventReceiver {
public:
    Recorder(std::string name, std::vector<std::string>* log, bool consume = false)
        : mName(std::move(name)), mLog(log), mConsume(consume)
    {
    }
    // Returning true consumes the event and ends its delivery, so by default a recorder lets the
    // event pass on.
    bool OnEvent(CoreEvent const& e) override
    {
        // Name and numeric type, so recorder "b300" offered a system event logs "b300:101".
        mLog->push_back(mName + ":" + std::to_string(e.type));
        types.push_back(e.type);
        flags.push_back(e.flags);
        return mConsume;
    }
    std::vector<int> types;
    std::vector<int> flags;

private:
    std::string mName;
    std::vector<std::string>* mLog;
    bool mConsume;
};

// Builds a system event, type 101. The value tells several of them apart, as they share one type.
vnf::SystemEvent System(int value)
{
    vnf::SystemEvent e;
    e.type = vnf::AET_SYSTEM;
    e.value = value;
    return e;
}

vnf::TouchPadEvent Touch(vnf::InputEventType type)
{
    vnf::TouchPadEvent e;
    e.type = static_cast<uint16_t>(type);
    return e;
}

TEST(EventManager, PostedEventsArriveInPostingOrderMarkedQueued)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder r("r", &log);
    std::vector<int> values;
    // Keeps the values, which the general recorder does not look at. The cast is valid because
    // this test sends system events and nothing else.
    struct ValueRecorder : vnf::EventReceiver {
        std::vector<int>* out;
        bool OnEvent(CoreEvent const& e) override
        {
            out->push_back(static_cast<vnf::SystemEvent const&>(e).value);
            return false;
        }
    } v;
    v.out = &values;
    mgr.AddEventReceiver(&r, 100);
    // Comes after r in priority, and still sees the events because r does not consume them.
    mgr.AddEventReceiver(&v, 50);
    for (int i = 1; i <= 3; ++i)
        mgr.PostEvent(System(i));
    EXPECT_TRUE(values.empty()) << "posting must not deliver";
    mgr.DispatchEvents();
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(r.flags.size(), 3u);
    for (int f : r.flags)
        EXPECT_EQ(f & CoreEvent::kFlagQueued, CoreEvent::kFlagQueued);

    // Drops the three flags from the dispatch, so the next check sees just the directly sent
    // event.
    r.flags.clear();
    vnf::SystemEvent sent = System(9);
    sent.flags = 0x10;
    mgr.SendEvent(sent);
    ASSERT_EQ(r.flags.size(), 1u);
    EXPECT_EQ(r.flags[0], 0x10) << "SendEvent keeps the sender's flags";
}

TEST(EventManager, HigherPriorityFirstThenOrderAdded)
{
    EventManager mgr;
    std::vector<std::string> log;
    // The names carry the priorities. b is added second but comes first with 300, while a and c
    // tie at 200 and keep the order in which they were added.
    Recorder a("a200", &log), b("b300", &log), c("c200", &log), d("d100", &log);
    mgr.AddEventReceiver(&a, 200);
    mgr.AddEventReceiver(&b, 300);
    mgr.AddEventReceiver(&c, 200);
    mgr.AddEventReceiver(&d, 100);
    mgr.SendEvent(System(1));
    EXPECT_EQ(log, (std::vector<std::string>{"b300:101", "a200:101", "c200:101", "d100:101"}));

    // Adding again moves a receiver behind the others of its priority, listed once.
    log.clear();
    // Four log entries rather than five show that the old entry for a was replaced.
    mgr.AddEventReceiver(&a, 200);
    mgr.SendEvent(System(1));
    EXPECT_EQ(log, (std::vector<std::string>{"b300:101", "c200:101", "a200:101", "d100:101"}));
}

TEST(EventManager, ConsumingReceiverStopsDelivery)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder first("first", &log, true), second("second", &log);
    // Both have priority 200, so the order of adding puts the consuming one in front.
    mgr.AddEventReceiver(&first, 200);
    mgr.AddEventReceiver(&second, 200);
    EXPECT_TRUE(mgr.SendEvent(System(1)));
    EXPECT_EQ(log, (std::vector<std::string>{"first:101"}));
    mgr.RemoveEventReceiver(&first);
    log.clear();
    // The result is false although second received the event: it reports consumption, not
    // delivery.
    EXPECT_FALSE(mgr.SendEvent(System(1)));
    EXPECT_EQ(log, (std::vector<std::string>{"second:101"}));
}

TEST(EventManager, DisabledReceiverIsSkippedButStaysListed)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder r("r", &log);
    mgr.AddEventReceiver(&r, 200);
    // The flag is changed after adding, so it has to be looked at on delivery. Setting it back is
    // enough to receive again.
    r.enabled = false;
    mgr.SendEvent(System(1));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(mgr.HasEventReceiver());
    r.enabled = true;
    mgr.SendEvent(System(1));
    EXPECT_EQ(log.size(), 1u);
}

TEST(EventManager, TypeFilterOffersOnlyListedTypes)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder touchOnly("touch", &log), all("all", &log);
    mgr.AddEventReceiver(&touchOnly, 200, {vnf::IET_TOUCHPAD_BEGAN});
    // An empty type list means no filter, so this receiver is offered the three events below.
    mgr.AddEventReceiver(&all, 100, {});
    mgr.SendEvent(Touch(vnf::IET_TOUCHPAD_BEGAN));
    // Same event class as the one before but another type, 215 instead of 214: the filter goes by
    // type number.
    mgr.SendEvent(Touch(vnf::IET_TOUCHPAD_MOVED));
    mgr.SendEvent(System(1));
    EXPECT_EQ(touchOnly.types, (std::vector<int>{214}));
    EXPECT_EQ(all.types, (std::vector<int>{214, 215, 101}));
}

TEST(EventManager, EventPostedDuringDispatchArrivesInSameDispatch)
{
    EventManager mgr;
    struct Reposter : vnf::EventReceiver {
        EventManager* mgr;
        std::vector<int> seen;
        bool OnEvent(CoreEvent const& e) override
        {
            int v = static_cast<vnf::SystemEvent const&>(e).value;
            seen.push_back(v);
            // Without this condition the new event would post another one, and since the dispatch
            // also delivers events posted meanwhile, it would not end.
            if (v == 1)
                mgr->PostEvent(System(10));
            return false;
        }
    } r;
    r.mgr = &mgr;
    mgr.AddEventReceiver(&r, 200);
    mgr.PostEvent(System(1));
    mgr.PostEvent(System(2));
    mgr.DispatchEvents();
    // 10 comes last because 2 was already waiting when it was posted.
    EXPECT_EQ(r.seen, (std::vector<int>{1, 2, 10}));
}

TEST(EventManager, ReceiverAddedDuringDeliveryDoesNotBreakTheWalk)
{
    EventManager mgr;
    std::vector<std::string> log;
    // Held by pointer so that the recorders keep their addresses while this vector grows; the
    // manager is given those addresses.
    std::vector<std::unique_ptr<Recorder>> added;
    struct Adder : vnf::EventReceiver {
        EventManager* mgr;
        std::vector<std::unique_ptr<Recorder>>* added;
        std::vector<std::string>* log;
        bool OnEvent(CoreEvent const&) override
        {
            for (int i = 0; i < 32; ++i) {
                added->push_back(std::make_unique<Recorder>("x", log));
                // Priority 10 places the new receivers behind the adder, which has 200, so the
                // delivery in progress has yet to reach them.
                mgr->AddEventReceiver(added->back().get(), 10);
            }
            return false;
        }
    } adder;
    adder.mgr = &mgr;
    adder.added = &added;
    adder.log = &log;
    mgr.AddEventReceiver(&adder, 200);
    mgr.SendEvent(System(1));
    // The 32 receivers got the very event during which they were added, once each.
    EXPECT_EQ(log.size(), 32u);
}

TEST(EventManager, OrientationEventForUnsupportedFlagIsNotDelivered)
{
    vntest::TestApp app;
    std::vector<std::string> log;
    Recorder r("r", &log);
    app.GetEventMgr()->AddEventReceiver(&r, 300);
    app.SetSupportedOrientations(1 | 2 | 8); // lacks 4
    // Starts from a known orientation, so that the refused event can be seen to change nothing.
    ASSERT_TRUE(app.SetOrientation(1));

    vnf::OrientationEvent e;
    e.type = vnf::AET_ORIENTATION;
    // The event carries an index and the app works with flags: 1 << 2 is 4, which the mask 1 | 2 |
    // 8 lacks.
    e.value = 2; // flag 4
    EXPECT_FALSE(app.GetEventMgr()->SendEvent(e));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.GetOrientation(), 1);

    // 1 << 3 is 8, which the mask contains, so the event reaches the recorder and the app changes
    // its orientation.
    e.value = 3; // flag 8
    app.GetEventMgr()->SendEvent(e);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(app.GetOrientation(), 8);
    // The recorder is declared after the app and is destroyed first, so the app's manager must not
    // keep its address.
    app.GetEventMgr()->RemoveEventReceiver(&r);
}

TEST(EventManager, FixedTypeRegisteredAgainKeepsItsOwnFilterSlot)
{
    EventManager mgr;
    // Overwriting a type that was registered first must not give it the filter slot of the
    // type registered last (touch-pad ended).
    mgr.RegisterFixedEventType<vnf::OrientationEvent>(vnf::AET_ORIENTATION, "again");
    std::vector<std::string> log;
    Recorder orientationOnly("orientation", &log), endedOnly("ended", &log);
    // This receiver has the higher priority and a filter on the re-registered type. If both types
    // shared a slot, it would be offered the touch event below.
    mgr.AddEventReceiver(&orientationOnly, 200, {vnf::AET_ORIENTATION});
    mgr.AddEventReceiver(&endedOnly, 100, {vnf::IET_TOUCHPAD_ENDED});
    mgr.SendEvent(Touch(vnf::IET_TOUCHPAD_ENDED));
    EXPECT_TRUE(orientationOnly.types.empty());
    EXPECT_EQ(endedOnly.types, (std::vector<int>{vnf::IET_TOUCHPAD_ENDED}));
    // Registering again does replace the name, to which the type number is appended.
    EXPECT_EQ(mgr.GetEventName(vnf::AET_ORIENTATION), "again#100");
}

TEST(EventManager, FixedTypesAreRegisteredWithThisPlatformsSizes)
{
    EventManager mgr;
    struct Case {
        int id;
        std::size_t size;
        char const* name;
    };
    Case const cases[] = {
        {100, sizeof(vnf::OrientationEvent), "vnf::AET_ORIENTATION#100"},
        {101, sizeof(vnf::SystemEvent), "vnf::AET_SYSTEM#101"},
        {102, sizeof(vnf::DisplayEvent), "vnf::AET_DISPLAY#102"},
        {200, sizeof(vnf::MouseEvent), "vnf::IET_MOUSE_BTN_DOWN#200"},
        {204, sizeof(vnf::KeyboardEvent), "vnf::IET_KEY_PRESSED#204"},
        {206, sizeof(vnf::GamepadButtonEvent), "vnf::IET_GAMEPAD_BUTTON_PRESSED#206"},
        {208, sizeof(vnf::GamepadCursorEvent), "vnf::IET_GAMEPAD_CURSOR_IN#208"},
        {212, sizeof(vnf::GamepadSensorEvent),
         "vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED#212"},
        {214, sizeof(vnf::TouchPadEvent), "vnf::IET_TOUCHPAD_BEGAN#214"},
        {216, sizeof(vnf::TouchPadEvent), "vnf::IET_TOUCHPAD_ENDED#216"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(mgr.GetEventSize(c.id), c.size) << c.id;
        // A type has to fit the fixed storage of a queue cell, or posting it would write past the
        // end.
        EXPECT_LE(mgr.GetEventSize(c.id), sizeof(CoreEvent::DataType)) << c.id;
        EXPECT_EQ(mgr.GetEventName(c.id), c.name);
        // Types 102, 206 and 208 are the rows registered without a serializer.
        bool const serialized = c.id != 102 && c.id != 206 && c.id != 208;
        EXPECT_EQ(mgr.GetEventSerializer(c.id) != nullptr, serialized) << c.id;
    }
    // An unknown number is answered with an empty name and size 0, not with an error.
    EXPECT_EQ(mgr.GetEventName(300), "");
    EXPECT_EQ(mgr.GetEventSize(300), 0u);
    EXPECT_EQ(mgr.GetEventType("vnf::AET_SYSTEM"), -1) << "fixed types have no name binding";
}

TEST(EventManager, UserTypesGetIdsFromOneThousand)
{
    EventManager mgr;
    // Zero marks an id as not yet registered. Registration stores the new number in the variable
    // and also returns it.
    int resize = 0, gui = 0;
    EXPECT_EQ(mgr.RegisterUserEventType(resize, "lumora::CDeviceResizeEvent", 20), 1000);
    EXPECT_EQ(mgr.RegisterUserEventType(gui, "lumora::GUIEvent", 16), 1001);
    EXPECT_EQ(resize, 1000);
    EXPECT_EQ(mgr.GetEventType("lumora::GUIEvent"), 1001);
    EXPECT_EQ(mgr.GetEventName(1000), "lumora::CDeviceResizeEvent");
    EXPECT_EQ(mgr.GetEventSize(1001), 16u);

    // An id already set is returned unchanged and registers nothing.
    EXPECT_EQ(mgr.RegisterUserEventType(gui, "other", 16), 1001);
    EXPECT_EQ(mgr.GetEventType("other"), -1);

    // A fresh id for a known name gets a new id and rebinds the name.
    int again = 0;
    // The number is 1002, so the call above that returned the existing id used none up. The older
    // 1001 no longer answers to the name.
    EXPECT_EQ(mgr.RegisterUserEventType(again, "lumora::GUIEvent", 16), 1002);
    EXPECT_EQ(mgr.GetEventType("lumora::GUIEvent"), 1002);

    // A type larger than a queue cell could not be posted without an overrun.
    int big = 0;
    // The refusal returns -1 and leaves the variable at 0, so it still counts as unregistered.
    EXPECT_EQ(mgr.RegisterUserEventType(big, "big", 129), -1);
    EXPECT_EQ(big, 0);
}

TEST(EventManager, UserEventIsQueuedWithItsRegisteredSize)
{
    EventManager mgr;
    // Adds four integers to the base event. The template call below registers the size of this
    // type, which posting relies on.
    struct ResizeEvent : CoreEvent {
        int32_t oldW, oldH, newW, newH;
    };
    int id = 0;
    mgr.RegisterUserEventType<ResizeEvent>(id, "lumora::CDeviceResizeEvent");
    struct Catch : vnf::EventReceiver {
        // A copy of the event, because the checks run after the dispatch has finished. The filter
        // on id is what makes the cast below valid.
        ResizeEvent got{};
        bool OnEvent(CoreEvent const& e) override
        {
            got = static_cast<ResizeEvent const&>(e);
            return true;
        }
    } c;
    mgr.AddEventReceiver(&c, 200, {id});
    ResizeEvent e{};
    e.type = static_cast<uint16_t>(id);
    e.oldW = 1;
    e.oldH = 2;
    e.newW = 1024;
    e.newH = 600;
    // The parameter is seen as a base event, so the copy must use the registered size; copying the
    // base part alone would lose the four integers.
    mgr.PostEvent(e);
    mgr.DispatchEvents();
    EXPECT_EQ(c.got.type, id);
    EXPECT_EQ(c.got.newW, 1024);
    EXPECT_EQ(c.got.newH, 600);
    EXPECT_EQ(c.got.oldH, 2);
}

TEST(EventManager, UnregisteredTypeIsNotQueued)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder r("r", &log);
    mgr.AddEventReceiver(&r, 200);
    CoreEvent e;
    // Nothing is registered under 555, so there is no size to copy by and the event is dropped on
    // posting.
    e.type = 555;
    mgr.PostEvent(e);
    mgr.DispatchEvents();
    EXPECT_TRUE(log.empty());
}

TEST(EventManager, RemovingAnAbsentReceiverChangesNothing)
{
    EventManager mgr;
    std::vector<std::string> log;
    Recorder r("r", &log), other("o", &log);
    mgr.AddEventReceiver(&r, 200);
    // This recorder was not added; removing it must leave the one that was.
    mgr.RemoveEventReceiver(&other);
    EXPECT_TRUE(mgr.HasEventReceiver());
    mgr.RemoveEventReceiver(&r);
    EXPECT_FALSE(mgr.HasEventReceiver());
    // With no receivers left, nothing can consume the event and the result is false.
    EXPECT_FALSE(mgr.SendEvent(System(1)));
}

} // namespace
