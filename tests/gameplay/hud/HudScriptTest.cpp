// Control scripts from real resources: a layout resource names a state-machine resource of
// type-10 states; a touch on the button runs the machine, which shows its animations on the
// clip, raises HUD events, posts button events and switches layouts at the next engine update.
#include "HudTestSupport.h"

#include "Hud/Controls/HUDControlState.h"
#include "gameplay/data/GameDataFolder.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace gd = vntools::gamedata;
using namespace hudtest;

// In a state's transition list a condition like these is paired with the index of the state to go
// to: {kHasTouch, 1} moves to state 1 on a touch.
constexpr int kHasTouch = 356;
constexpr int kHudEventRaised = 360;

class HudScriptTest : public ::testing::Test {
protected:
    // Writes the files and answers their resource ids by name.
    std::map<std::string, int> Write(std::vector<std::pair<std::string, std::string>> const& files)
    {
        // The files passed make up the whole of the data written, so a caller names all of its
        // files on each call. Tests call this first with empty contents to learn the ids, then
        // again with contents that mention them; this relies on the same names in the same order
        // getting the same ids.
        std::vector<gd::File> data;
        for (auto const& [name, bytes] : files)
            data.push_back({{"data/hud/" + name + ".bin", name}, bytes});
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that answers the ids.
        EXPECT_TRUE(folder.WriteGameData(data));
        EXPECT_TRUE(FileManager::Init());
        std::map<std::string, int> ids;
        for (auto const& [name, bytes] : files)
            ids[name] = FileManager::s_mgr->_GetId(name.c_str());
        return ids;
    }
    bool Called(char const* call) const
    {
        // The whole logged text has to match, clip name and argument included; the order and
        // number of calls are not looked at.
        auto const& calls = rig.movie.log.calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    gametest::GameDataFolder folder;
    Rig rig;
};

} // namespace

TEST_F(HudScriptTest, ATouchOnFireRaisesTheFireEventThroughTheButtonsMachine)
{
    // 0 idle ("Up") -> 1 pressed ("Down", raises HUD event 0; leaving posts button event 7).
    std::string const machine = FireButtonMachine(7);
    // The layout holds the machine's id, which is known only after a first write; the layout is
    // therefore empty here and filled in by the second write below.
    auto ids = Write({{"fire_sm", machine}, {"layout", ""}});
    gd::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    gd::HudLayoutControl fire = Control(1, "Fire", 800, 400, 120, 120);
    fire.clipPath = "btn_fire";
    fire.stateMachine = ids["fire_sm"];
    root.children.push_back(fire);
    ids = Write({{"fire_sm", machine}, {"layout", gd::HudLayoutFile(root)}});
    rig.movie.clips["btn_fire"] = {120, 120};

    ASSERT_TRUE(rig.engine.Push(ids["layout"], 0));
    HUDControl* button = rig.engine.FindControlByName("Fire");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetAutomat(), nullptr);
    EXPECT_TRUE(Called("btn_fire: setAnim(\"Up\")"));

    rig.tracker.touchBegan({800, 400}, 1);
    // Passing false only looks at the event, so the loop can ask after each frame without using it
    // up. The check after it passes true, which takes the event, and the last line of the test
    // then finds it gone.
    for (int i = 0; i < 3 && !rig.hud.DetectEvent(0, false); ++i)
        rig.Frame();
    EXPECT_TRUE(rig.hud.DetectEvent(0, true)) << "the fire event";
    EXPECT_TRUE(Called("btn_fire: setAnim(\"Down\")"));
    // While the finger is down the state has not been left, so no button event may be there yet;
    // -1 stands for none.
    EXPECT_EQ(button->GetButtonEvent(), -1);

    rig.tracker.touchEnded({800, 400}, 1);
    for (int i = 0; i < 4 && button->GetButtonEvent() == -1; ++i)
        rig.Frame();
    EXPECT_EQ(button->GetButtonEvent(), 7) << "posted on leaving the pressed state";
    EXPECT_FALSE(rig.hud.DetectEvent(0, false)) << "raised once";
}

TEST_F(HudScriptTest, AStateScriptSwitchesTheLayoutAtTheNextEngineUpdate)
{
    // The button's state waits for HUD event 9, then asks for the other layout.
    gd::HudStateFields waiting;
    // The event number that the waiting state's condition listens for; it has to match the one
    // given to SetEvent below.
    waiting.hudEvent = 9;
    gd::HudStateFields switching;
    switching.enterInstruction = 34;
    std::string const second = gd::HudLayoutFile(Control(1, "second", 0, 0, 10, 10));
    // The ids form a chain: the first layout names the machine, and the machine names the second
    // layout. One link is filled in with each write, so three writes are needed.
    auto ids = Write({{"second", second}, {"switch_sm", ""}, {"first", ""}});
    switching.enterParam = ids["second"];
    std::string const machine = gd::StateMachineFile(
        {gd::HudControlState("waiting", {{kHudEventRaised, 1}}, waiting), gd::HudControlState("switching", {}, switching)});
    ids = Write({{"second", second}, {"switch_sm", machine}, {"first", ""}});
    gd::HudLayoutControl first = Control(1, "first", 0, 0, 10, 10);
    first.stateMachine = ids["switch_sm"];
    ids = Write({{"second", second}, {"switch_sm", machine}, {"first", gd::HudLayoutFile(first)}});

    ASSERT_TRUE(rig.engine.Push(ids["first"], 0));
    rig.hud.SetEvent(9);
    int frames = 0;
    // Stops at the frame in which the request appears, before the update that carries it out; that
    // is why the engine still holds one layout just below. The limit of 4 keeps a machine that
    // never switches from hanging the test.
    while (rig.engine.GetRequestCount() == 0 && frames < 4) {
        rig.Frame();
        ++frames;
    }
    ASSERT_EQ(rig.engine.GetRequestCount(), 1);
    EXPECT_EQ(rig.engine.Size(), 1) << "not at once";
    rig.Frame();
    // The second layout is put on top of the first rather than in its place, so the size grows to
    // 2 and the root is the new one's.
    EXPECT_EQ(rig.engine.Size(), 2);
    EXPECT_EQ(rig.engine.GetRoot()->GetName(), "second");
}

TEST_F(HudScriptTest, DamagedStateRecordsAreRefused)
{
    // Cutting the last 6 bytes makes the only state's record end early. The same cut bytes go into
    // both writes, so the id still names the damaged file.
    std::string machine = gd::StateMachineFile({gd::HudControlState("idle", {{kHasTouch, 0}}, {})});
    auto ids = Write({{"sm", machine.substr(0, machine.size() - 6)}, {"layout", ""}});
    gd::HudLayoutControl button = Control(1, "b", 0, 0, 10, 10);
    button.stateMachine = ids["sm"];
    ids = Write({{"sm", machine.substr(0, machine.size() - 6)}, {"layout", gd::HudLayoutFile(button)}});
    // The layout itself has to load: a bad machine costs the control its script but not its place.
    // The frame that follows shows that a control without a machine can be updated.
    ASSERT_TRUE(rig.engine.Push(ids["layout"], 0));
    EXPECT_EQ(rig.engine.GetRoot()->GetAutomat(), nullptr) << "a control without a machine";
    rig.Frame();
    EXPECT_TRUE(rig.engine.GetRoot()->IsActive());
}

TEST_F(HudScriptTest, ScriptsThatActivateOrDeactivateTheirOwnControlEndAndLeaveTheMachine)
{
    // 0 on entering activates its own control; a touch moves to 1, which deactivates it, and
    // leaving 1 deactivates it again.
    gd::HudStateFields activating;
    activating.enterInstruction = 52;
    gd::HudStateFields leaving;
    leaving.enterInstruction = 53;
    leaving.exitInstruction = 53;
    std::string const machine = gd::StateMachineFile({gd::HudControlState("on", {{kHasTouch, 1}}, activating),
                                                      gd::HudControlState("off", {}, leaving)});
    auto ids = Write({{"self_sm", machine}, {"layout", ""}});
    gd::HudLayoutControl button = Control(1, "b", 100, 100, 50, 50);
    button.stateMachine = ids["self_sm"];
    button.scriptIds = {24, 25};
    button.scriptParams = {0, 0};
    ids = Write({{"self_sm", machine}, {"layout", gd::HudLayoutFile(button)}});
    ASSERT_TRUE(rig.engine.Push(ids["layout"], 0));
    HUDControl* b = rig.engine.GetRoot();
    // Pushing the layout has already entered state 0, so the activating instruction has run once
    // before the calls below.
    ASSERT_TRUE(b->GetAutomat()->IsEntered());
    b->PerformScripts();  // scripts that start scripts end
    b->Activate();
    EXPECT_TRUE(b->IsActive());
    rig.tracker.touchBegan({100, 100}, 1);
    // Entering state 1 switches the control off from within its own script, and the exit
    // instruction does so again. The machine may be left only after the running script has
    // returned, and the second deactivation must not start the leaving anew.
    for (int i = 0; i < 4 && b->IsActive(); ++i)
        rig.Frame();
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(b->GetAutomat()->IsEntered()) << "left once its scripts returned";
}
