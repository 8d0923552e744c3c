/*
 * Feeds cursor samples to a front end that shows a one-button movie, and checks which events come
 * out, in what order, and which frame and script calls follow. loadMenu builds and loads the
 * movie, connects the script runner and the listener, and sets the behaviour bits; the tests call
 * it before the first sample. Each sample goes to controller 0, and the listener notes the event's
 * type number and the character's name. The same tap gives a different log for behaviour 0x68 than
 * for 0x10, so expected lists belong to the value passed to loadMenu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/ClipFixture.h"
#include "vecta/front/ZirazuZI.h"

using namespace vecta;
using namespace swfwriter;
using Log = std::vector<std::string>;

namespace {

// Logs every event as "<type>:<name>".
class EventLog : public ZirazuZI::EventListener {
public:
    Log log;
    std::vector<std::string> fsCommands;
    bool refuseFocus = false;
    bool handleAll = false;
    void onEvent(ZirazuZI::Event& e) override
    {
        // Written for each event, so the flag the front end reads back depends on handleAll alone.
        // An event without a character is logged with "-".
        e.handled = handleAll;
        log.push_back(std::to_string(e.type) + ":" + (e.character ? e.character->getName().c_str() : "-"));
    }
    void onFSCommand(char const* command, char const* arguments) override
    {
        fsCommands.push_back(std::string(command) + "=" + arguments);
    }
    // Turns down focus-in events when refuseFocus is set and accepts the other types, so a test
    // can refuse the focus without affecting anything else.
    bool canHandleEvent(ZirazuZI::Event& e) override { return !(refuseFocus && e.type == ZirazuZI::kFocusIn); }
};

class InputTest : public vectatest::ClipFixture {
protected:
    // A 100 x 100 pixel button clip "play_btn" at the origin of a 400 x 400 pixel movie. Its
    // timeline: 0 idle, 1 "focus_in", 2 "pressed", 3 "released" (stops), 4 "focus_out".
    void loadMenu(int behaviour)
    {
        // A stop on each frame keeps the clip on the label it was sent to, so the current frame
        // tells which label was played last.
        Bytes stop = actions({actionStop()});
        Bytes body = concat({stop, showFrame(), frameLabel("focus_in"), stop, showFrame(), frameLabel("pressed"), stop,
                             showFrame(), frameLabel("released"), stop, showFrame(), frameLabel("focus_out"), stop,
                             showFrame(), endTag()});
        Bytes bodyWithShape = concat({placeObject2(placeAt(1, 1)), body});
        swfwriter::PlaceObject2 button = placeAt(1, 5);
        button.name = "play_btn";
        swfwriter::MovieHeader h;
        // 8000 twips at 20 to a pixel are 400 pixels; the button's 2000 are 100.
        h.frame = {0, 8000, 0, 8000};
        Bytes file = swfwriter::movie(
            h, concat({defineShape(1, {0, 2000, 0, 2000}), defineSprite(5, 5, bodyWithShape), placeObject2(button),
                       showFrame(), endTag()}),
            false);
        dir.Write("menu.swf", std::string(file.begin(), file.end()));
        ASSERT_TRUE(front.load("menu.swf"));
        front.getPlayerObject()->setScriptRunner(&script);
        front.setEventListener(&events);
        front.setInputBehavior(behaviour);
        front.update(0, false);
    }
    void TearDown() override
    {
        // The movie is let go while the base fixture, which owns the script runner, is still set
        // up.
        front.unload();
        ClipFixture::TearDown();
    }
    void sample(float x, float y, bool pressed)
    {
        ZirazuZI::Cursor c;
        c.x = x;
        c.y = y;
        c.pressed = pressed;
        front.updateCursor(c, 0);
    }
    Character* button() { return front.find("play_btn", CharacterHandle()).getCharacter(); }

    // Declared before the front end, so the listener outlives it.
    EventLog events;
    ZirazuZI front;
};

TEST_F(InputTest, TapOnAButton)
{
    loadMenu(0x68);
    ASSERT_NE(button(), nullptr);
    sample(300, 300, false); // elsewhere, nothing hit
    EXPECT_TRUE(events.log.empty());
    sample(50, 50, true);
    // Focus comes first (0), then the roll over (7), the drag over (9) and the press (3). The
    // script calls checked at the end of the test follow the same order.
    EXPECT_EQ(events.log, (Log{"0:play_btn", "7:play_btn", "9:play_btn", "3:play_btn"}));
    EXPECT_EQ(button()->getCurrentFrame(), 2); // "pressed"
    events.log.clear();
    sample(50, 50, false);
    EXPECT_EQ(events.log, (Log{"5:play_btn"}));
    // The release does not click yet. The button is kept as pending until its "released" frames
    // have come to a stop, so the press animation can be seen.
    EXPECT_EQ(front.getController(0)->pendingClick.get_ptr(), button());
    events.log.clear();
    front.update(40, false); // the "released" frame stops: the click is due
    EXPECT_EQ(events.log, (Log{"11:play_btn"}));
    EXPECT_EQ(front.getController(0)->pendingClick.get_ptr(), nullptr);
    // The script methods of the events, in order.
    EXPECT_EQ(script.without({"onLoad", "onConstruct"}),
              (Log{"call play_btn.on_focus_in", "call play_btn.onRollOver", "call play_btn.onDragOver",
                   "call play_btn.onPress", "call play_btn.onRelease", "call play_btn.on_clicked"}));
}

TEST_F(InputTest, DragOutAndReleaseOutside)
{
    loadMenu(0x68);
    sample(300, 300, false);
    sample(50, 50, true);
    events.log.clear();
    sample(300, 300, true); // dragged off the button
    // Leaving with the button held does not end the focus. The release elsewhere brings event 1,
    // after which the controller's focus is empty.
    EXPECT_EQ(events.log, (Log{"10:play_btn", "4:play_btn"}));
    events.log.clear();
    sample(300, 300, false);
    EXPECT_EQ(events.log, (Log{"6:play_btn", "1:play_btn"}));
    EXPECT_EQ(front.getController(0)->focus.get_ptr(), nullptr);
    EXPECT_EQ(button()->getCurrentFrame(), 4); // "focus_out"
}

TEST_F(InputTest, PlainFlashBehaviourPlaysNoLabelsAndClicksAtOnce)
{
    loadMenu(0x10);
    sample(50, 50, true);
    sample(50, 50, false);
    // Without the focus (0) and drag over (9) events, and with the click (11) sent in the same
    // sample as the release. No label is played, so the clip stays on frame 0.
    EXPECT_EQ(events.log, (Log{"7:play_btn", "3:play_btn", "5:play_btn", "11:play_btn"}));
    EXPECT_EQ(button()->getCurrentFrame(), 0);
}

TEST_F(InputTest, HandledEventsRunNoScriptButStillPlayTheirLabels)
{
    loadMenu(0x68);
    events.handleAll = true;
    script.log.clear();
    sample(50, 50, true);
    // The listener still receives the four events of a tap; marking them handled suppresses the
    // script methods, not the label.
    EXPECT_EQ(events.log.size(), 4u);
    EXPECT_TRUE(script.without({"onLoad", "onConstruct"}).empty());
    EXPECT_EQ(button()->getCurrentFrame(), 2); // "pressed"
}

TEST_F(InputTest, RefusedFocusLeavesTheControllerWithout)
{
    loadMenu(0x68);
    events.refuseFocus = true;
    sample(50, 50, false);
    EXPECT_EQ(front.getController(0)->focus.get_ptr(), nullptr);
    // The refusal comes before onEvent, so no focus event is logged, and without focus the button
    // gets no roll over either.
    EXPECT_TRUE(events.log.empty());
}

TEST_F(InputTest, DisabledControllerAndFSCommands)
{
    loadMenu(0x68);
    front.setControllerEnabled(0, false);
    sample(50, 50, true);
    EXPECT_TRUE(events.log.empty());
    ZirazuZI::Cursor c;
    front.updateCursor(c, 4); // out of range: nothing
    // Commands do not pass through a controller, so disabling controller 0 leaves them working.
    front.notifyFSCommand("quit", "now");
    EXPECT_EQ(events.fsCommands, (std::vector<std::string>{"quit=now"}));
}

} // namespace
