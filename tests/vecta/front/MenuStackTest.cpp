/*
 * Drives a stack of menus by pushing, popping and switching, and checks the order of the state
 * callbacks, the status of each state and the visibility of its clip. loadMenus builds a movie
 * with two menu clips and registers one logging state for each, matched by name. The states write
 * into one shared log, so a test sees how callbacks of different menus interleave. Hiding takes
 * time: a popped menu is off the stack at once, but its clip stays visible until later updates
 * find its "hide" label finished.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../display/ClipFixture.h"
#include "vecta/front/RuzoDA.h"

using namespace vecta;
using namespace swfwriter;
using Log = std::vector<std::string>;

namespace {

// Notes its callbacks as "name:what" in a log owned by the fixture. The log must outlive the
// state, which keeps a plain pointer to it.
class LoggedState : public RuzoDA::State {
public:
    LoggedState(char const* name, Log* log) : State(name), mLog(log) {}
    void onCreate() override { note("create"); }
    void onShow() override { note("show"); }
    void onHide() override { note("hide"); }
    void onGotFocus() override { note("got"); }
    void onLostFocus() override { note("lost"); }
    // Updates come with each advance and are counted instead of logged, which keeps the log down
    // to the transitions. A menu on top gets onUpdate and a covered one onUpdateBackground.
    void onUpdate() override { ++updates; }
    void onUpdateBackground() override { ++backgroundUpdates; }
    void onFSCommand(char const* command, char const*) override { note(std::string("fs ") + command); }
    int updates = 0;
    int backgroundUpdates = 0;

private:
    void note(std::string const& what) { mLog->push_back(std::string(getName().c_str()) + ":" + what); }
    Log* mLog;
};

class MenuStackTest : public vectatest::ClipFixture {
protected:
    // Menu clips "main" (labels show, hide, focus_in, focus_out) and "options" (no focus_out);
    // every labelled frame stops.
    void loadMenus()
    {
        Bytes stop = actions({actionStop()});
        // With the flag the clip has five frames: 0 idle, 1 "show", 2 "hide", 3 "focus_in", 4
        // "focus_out". Without it there are four, and the counts given to defineSprite below must
        // agree.
        auto clipBody = [&](bool withFocusOut) {
            Bytes body = concat({stop, showFrame(), frameLabel("show"), stop, showFrame(), frameLabel("hide"), stop,
                                 showFrame(), frameLabel("focus_in"), stop, showFrame()});
            if (withFocusOut)
                body = concat({body, frameLabel("focus_out"), stop, showFrame()});
            return concat({body, endTag()});
        };
        swfwriter::PlaceObject2 main = placeAt(1, 5);
        main.name = "main";
        swfwriter::PlaceObject2 options = placeAt(2, 6);
        options.name = "options";
        swfwriter::MovieHeader h;
        Bytes file = swfwriter::movie(h,
                                      concat({defineSprite(5, 5, clipBody(true)), defineSprite(6, 4, clipBody(false)),
                                              placeObject2(main), placeObject2(options), showFrame(), endTag()}),
                                      false);
        dir.Write("menus.swf", std::string(file.begin(), file.end()));
        ASSERT_TRUE(menus.load("menus.swf"));
        menus.getPlayerObject()->setScriptRunner(&script);
        menus.update(0, false);
        mainState = std::make_unique<LoggedState>("main", &log);
        optionsState = std::make_unique<LoggedState>("options", &log);
        RuzoDA::State* states[] = {mainState.get(), optionsState.get()};
        // Registering looks up each state's clip by name and reports a missing one, so the movie
        // has to be loaded and advanced before this.
        menus.registerStates(states, 2);
    }
    void TearDown() override
    {
        // The menus hold plain pointers to the states, so the movie is unloaded before the states
        // are destroyed.
        menus.unload();
        mainState.reset();
        optionsState.reset();
        ClipFixture::TearDown();
    }

    Log log;
    std::unique_ptr<LoggedState> mainState;
    std::unique_ptr<LoggedState> optionsState;
    RuzoDA menus;
};

TEST_F(MenuStackTest, PushCoverAndPopCallbackOrder)
{
    loadMenus();
    EXPECT_EQ(log, (Log{"main:create", "options:create"}));
    // Registering hides the clip; it appears when its menu is pushed.
    EXPECT_FALSE(mainState->getCharacter().isVisible());
    log.clear();
    menus.pushMenu("main");
    EXPECT_EQ(log, (Log{"main:show", "main:got"}));
    EXPECT_TRUE(mainState->getCharacter().isVisible());
    EXPECT_TRUE(menus.getContext() == mainState->getCharacter());
    log.clear();
    menus.pushMenu("options");
    // The covered menu loses the focus before the new one is shown. It gets no hide callback
    // because it stays visible underneath.
    EXPECT_EQ(log, (Log{"main:lost", "options:show", "options:got"}));
    EXPECT_EQ(mainState->getStatus(), RuzoDA::State::kCovered); // it has "focus_out"
    menus.update(40, false);
    menus.update(40, false);
    EXPECT_TRUE(mainState->getCharacter().isVisible());
    EXPECT_EQ(mainState->backgroundUpdates, 2);
    EXPECT_EQ(optionsState->updates, 2);
    log.clear();
    menus.popMenu();
    // The closing menu finishes its callbacks before the one below gets the focus back. There is
    // no "main:show", as main was never hidden.
    EXPECT_EQ(log, (Log{"options:lost", "options:hide", "main:got"}));
    EXPECT_EQ(mainState->getStatus(), RuzoDA::State::kBackOnTop);
    // The pop has only started the "hide" label. The clip has to stay visible while it plays, and
    // the updates below switch it off.
    EXPECT_EQ(optionsState->getStatus(), RuzoDA::State::kHiding);
    EXPECT_TRUE(optionsState->getCharacter().isVisible());
    menus.update(40, false); // "hide" has stopped
    menus.update(40, false);
    EXPECT_FALSE(optionsState->getCharacter().isVisible());
    EXPECT_EQ(menus.getCurrentState(), mainState.get());
}

TEST_F(MenuStackTest, SwitchReplacesTheTop)
{
    loadMenus();
    log.clear();
    // With nothing to replace, a switch acts as a push.
    menus.switchMenu("options"); // on an empty stack
    EXPECT_EQ(menus.getStackSize(), 1);
    menus.switchMenu("main");
    // The old menu is taken down completely, lost then hide, before the new one is shown. One goes
    // and one comes, so the stack size stays 1.
    EXPECT_EQ(log, (Log{"options:show", "options:got", "options:lost", "options:hide", "main:show", "main:got"}));
    EXPECT_EQ(menus.getStackSize(), 1);
    EXPECT_FALSE(menus.isStateInStack(optionsState.get()));
    EXPECT_EQ(optionsState->getStatus(), RuzoDA::State::kHiding);
    log.clear();
    // A name that no state was registered under runs no callback and leaves the stack as it was.
    menus.pushMenu("nowhere");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menus.getStackSize(), 1);
}

TEST_F(MenuStackTest, PlainFlashPlaysNoLabelsAndKeepsASwitchedMenuShown)
{
    loadMenus();
    menus.setInputBehavior(ZirazuZI::kPlainFlash);
    menus.pushMenu("main");
    EXPECT_EQ(mainState->getCharacter().getCurrentFrame(), 0);
    menus.switchMenu("options");
    // With no labels played there is no "hide" to wait for: the replaced menu keeps the status
    // kShown, and its clip stays visible after further updates.
    EXPECT_EQ(mainState->getStatus(), RuzoDA::State::kShown);
    menus.update(40, false);
    EXPECT_TRUE(mainState->getCharacter().isVisible());
}

TEST_F(MenuStackTest, MissingClipsAreReportedAndFSCommandsGoToTheTop)
{
    loadMenus();
    LoggedState ghost("ghost", &log);
    RuzoDA::State* states[] = {&ghost};
    // A second registration adds to the first, so main can still be pushed by name afterwards.
    menus.registerStates(states, 1);
    EXPECT_TRUE(logged("menu ghost not found\n"));
    menus.pushMenu("main");
    menus.pushMenu("ghost"); // callbacks still run
    log.clear();
    menus.notifyFSCommand("back", "");
    EXPECT_EQ(log, (Log{"ghost:fs back"}));
    // An event of a character inside main goes to main's state.
    Character* mainClip = mainState->getCharacter().getCharacter();
    EXPECT_EQ(menus.getStateHandler(mainClip), mainState.get());
    // With no character to start from, the handler is the state on top of the stack, here ghost.
    EXPECT_EQ(menus.getStateHandler(static_cast<Character*>(nullptr)), &ghost);
    menus.popAll();
    EXPECT_EQ(menus.getStackSize(), 0);
}

TEST_F(MenuStackTest, CoveredMenusAreDisabledWithBitFour)
{
    loadMenus();
    // With this behaviour, covering a menu disables its clip. Popping reverses it: main is enabled
    // again, and options is disabled as it closes.
    menus.setInputBehavior(ZirazuZI::kDisableCovered | ZirazuZI::kKeepFocus);
    menus.pushMenu("main");
    menus.pushMenu("options");
    EXPECT_FALSE(mainState->getCharacter().isEnabled());
    EXPECT_TRUE(optionsState->getCharacter().isEnabled());
    menus.popMenu();
    EXPECT_TRUE(mainState->getCharacter().isEnabled());
    EXPECT_FALSE(optionsState->getCharacter().isEnabled());
    // No button in the menu: the focus stays empty.
    menus.setFocusDefault();
    EXPECT_EQ(menus.getController(0)->focus.get_ptr(), nullptr);
}

TEST_F(MenuStackTest, ForcedFlashBehaviourIsRestored)
{
    loadMenus();
    menus.setInputBehavior(0x68);
    menus.forceFlashInputBehavior(true);
    // The forced value replaces the whole set of bits and does not add to it; the earlier 0x68 is
    // kept aside for the way back.
    EXPECT_EQ(menus.getInputBehavior(), 0x10);
    menus.forceFlashInputBehavior(false);
    EXPECT_EQ(menus.getInputBehavior(), 0x68);
    // A saved value of 0 counts as nothing saved, so leaving the forced mode keeps 0x10.
    menus.setInputBehavior(0);
    menus.forceFlashInputBehavior(true);
    menus.forceFlashInputBehavior(false);
    EXPECT_EQ(menus.getInputBehavior(), 0x10); // a saved 0 is not restored
}

} // namespace
