// The game's pause and its cutscenes on the HUD: the pause brings the in-game menu up over the
// game (read back from Mesa) and the resume takes it away, in a cutscene down to its bars; the
// cutscene's bars show their skip button when asked and take the buttons a cutscene has no use
// for; the pause button, the application's pause request and the pause's late sound; a release
// of all controls lets go of held fingers; the failure screen shows its reason; the air
// strike's selector is given back with a grenade when its recovery has run.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "App/Application.h"
#include "App/GameplayState.h"
#include "Data/StringMgr.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"
#include "support/GameplayStateHost.h"
#include "vnf/app/Globals.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hudtest;
namespace gd = vntools::gamedata;

// The fake environment's path table maps this id to the movie file a test writes, and the menu
// lookups, stack queries and pops below all address the movie by it.
constexpr int kInGameMovie = 11221;
// The menu, the bars and the skip button need clearly different colours, because the Mesa tests
// tell which screen is up from single pixels; black means that nothing was drawn.
swfwriter::RGBA const kMenuColour{30, 200, 60, 255};
swfwriter::RGBA const kBarsColour{200, 40, 40, 255};
swfwriter::RGBA const kSkipColour{40, 40, 220, 255};

MenuMesa::Rgb Rgb(swfwriter::RGBA const& c)
{
    return {c[0], c[1], c[2]};
}

// What the HUD asks of the sound manager, in order.
struct SoundLog : SoundManager {
    // Played ids are kept apart from the other calls, so a test can check the late pause sound and
    // the pausing of sounds independently.
    std::vector<std::string> calls;
    std::vector<int> played;
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back(id);
        return 1;
    }
    void PauseAllSounds(EPauseType) override { calls.push_back("PauseAllSounds"); }
    void ResumeAllSounds(EPauseType) override { calls.push_back("ResumeAllSounds"); }
    void PauseAmbientSoundsUpdate(bool pause) override { calls.push_back(std::string("PauseAmbientSoundsUpdate ") + (pause ? "1" : "0")); }
    // The pitch is scaled by ten and cut to an integer to give stable text: 1.0 is logged as
    // "SetMasterPitch 10".
    void SetMasterPitch(float pitch) override { calls.push_back("SetMasterPitch " + std::to_string(static_cast<int>(pitch * 10))); }
    void StopAllSounds(int mask, bool, float) override { calls.push_back("StopAllSounds " + std::to_string(mask)); }
    void PauseAllSoundsMask(int mask, float) override { calls.push_back("PauseAllSoundsMask " + std::to_string(mask)); }
};

class HudPauseTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        menutest::Screen background{"menu_Background", {90, 90, 90, 255}};
        menutest::Screen menu{"menu_IGM", kMenuColour};
        menutest::Screen bars{"menu_csbars", kBarsColour};
        bars.button = "btn_skip";
        // The button spans 560 to 900 by 360 to 600 on the movie's stage, so its centre is (730,
        // 480), the point the cutscene test probes.
        bars.bx0 = 560, bars.by0 = 360, bars.bx1 = 900, bars.by1 = 600;
        bars.buttonColour = kSkipColour;
        bars.command = "SkipCutscene";
        menutest::Screen fail{"menu_fail", {120, 0, 120, 255}};
        // The field starts as "none", so both the reason's text and the emptied field in the
        // failure test can only come from the HUD.
        fail.fields = {{"lblReason", "none"}};
        env.paths[kInGameMovie] = dir.Write("igm.swf", menutest::Text(menutest::ScreensMovie({background, bars, menu, fail})));
        // The HUD reaches the sound manager through this global, which must be cleared in
        // TearDown() because the log dies with the fixture.
        SoundManager::s_instance = &sounds;
        hud.SetClipSource(&movie);
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        // C() finds controls by these names and dereferences the result unchecked, so a control
        // that a test asks for has to be listed here.
        for (char const* name : {"Thumbstick_move", "Thumbstick_camera", "PauseButton", "crouch", "weapon_selector", "iron_sight",
                                 "Fire", "grenade_sel", "armor", "sprint", "radar_control", "perk", "MeleeBack",
                                 "airstrike_selector"}) {
            gd::HudLayoutControl control = Control(1, name, 100, 100, 80, 80);
            // The clip path has to equal the key under which the fake movie keeps the control's
            // size, so both use the control's name.
            control.clipPath = name;
            movie.clips[name] = {80, 80};
            root.children.push_back(control);
        }
        ASSERT_TRUE(SetLayout(hud, &tracker, root));
        hud.InitHUDControls();
        player = Player();
        hud.AttachCharacter(player);
    }
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        // The HUD holds only a raw pointer and outlives this function, so it lets go of the
        // manager before the manager is destroyed.
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    // The level's in-game movie loaded and the level playing.
    void Load()
    {
        // The manager is built on the environment whose path table SetUp() filled; this fixture
        // keeps ownership and the HUD gets a plain pointer.
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        // The HUD has its layout already: the level's load would keep the movies it has.
        hud.m_inGameMenuMovieId = manager->LoadSWF(kInGameMovie, true, true, true);
        // A failed assertion returns from Load() only, so the calling test would still go on, with
        // the movie not settled.
        ASSERT_EQ(hud.m_inGameMenuMovieId, kInGameMovie);
        Settle();
    }
    void Settle()
    {
        // Four steps of 42 ms give the movie 168 ms to carry out what was asked of it; stack,
        // visibility and pixel checks come after this.
        for (int i = 0; i < 4; ++i)
            manager->Update(42);
    }
    // This goes through the manager, so Load() must have run first.
    MenuBase* Screen(char const* name) { return manager->GetMenuByName(name, kInGameMovie); }
    // The control is looked up anew on each call, so after a test sets another layout this returns
    // that layout's control.
    HUDControl& C(char const* name) { return *hud.GetEngine()->FindControlByName(name); }

    // Members are destroyed in reverse order: the HUD goes before the tracker, movie and sounds it
    // points at, and the manager before its environment.
    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    SoundLog sounds;
    FakeMovie movie;
    Tracker tracker;
    Hud hud{ReferenceScreen()};
    Character* player = nullptr;
};

} // namespace

TEST_F(HudPauseTest, ThePauseBringsTheInGameMenuOverTheGameAndTheResumeTakesItAwayOnMesa)
{
    MenuMesa mesa;
    // The renderer is started on the environment before Load() builds the manager on that same
    // environment; without a context the test is skipped, not failed.
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    // The pixel is read from the manager as it stands at the call, so a change has to be followed
    // by Settle() before it is probed.
    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    MenuMesa::Rgb const menu = Rgb(kMenuColour);
    EXPECT_TRUE(MenuMesa::Near(at(512, 300), {0, 0, 0})) << "the game, no menu";

    // The first argument asks for the menu and the second for the sounds to be paused, as the
    // table in WhatThePauseStopsByItsArguments spells out.
    hud.Pause(true, true);
    Settle();
    EXPECT_TRUE(MenuMesa::Near(at(512, 300), menu)) << "the in-game menu covers the game";
    EXPECT_TRUE(MenuMesa::Near(at(200, 150), menu));
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), Screen("menu_IGM"));
    // The background is shown beside the menu and not as the top of the stack, so its visibility
    // is checked on its own here and after the resume.
    EXPECT_TRUE(Screen("menu_Background")->IsVisible());
    EXPECT_TRUE(hud.IsGamePaused());
    EXPECT_TRUE(hud.IsInInGameMenu());
    EXPECT_TRUE(hud.IsInGameMenuOnTop());

    hud.UnPause(true);
    Settle();
    EXPECT_TRUE(MenuMesa::Near(at(512, 300), {0, 0, 0})) << "the game again";
    // An empty stack answers with null, which is how the tests here recognise that no menu is
    // left.
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), nullptr);
    EXPECT_FALSE(Screen("menu_Background")->IsVisible());
    EXPECT_FALSE(hud.IsGamePaused());
    EXPECT_FALSE(hud.IsInInGameMenu());
    EXPECT_FALSE(hud.IsInGameMenuOnTop());
}

TEST_F(HudPauseTest, TheCutscenesBarsShowTheSkipButtonWhenAskedAndStayUnderThePauseOnMesa)
{
    MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    auto at = [&](int x, int y) { return mesa.At(*manager, x, y); };
    MenuMesa::Rgb const bars = Rgb(kBarsColour);
    MenuMesa::Rgb const skip = Rgb(kSkipColour);
    // (730, 480) on the movie's stage is inside the skip button, (200, 200) is not.
    struct Case {
        bool showSkip;
        MenuMesa::Rgb button;
    };
    // The case with the button runs first, so the second case also shows that a button shown
    // earlier does not linger on the bars.
    for (Case const& c : {Case{true, skip}, Case{false, bars}}) {
        SCOPED_TRACE(c.showSkip);
        hud.OnStartCutscene(c.showSkip);
        Settle();
        EXPECT_TRUE(MenuMesa::Near(at(200, 190), bars)) << "the bars are up";
        // Probes are in screen pixels, not stage units: the stage's (730, 480) is read at (755,
        // 450). Without the skip button the bars' own colour shows there.
        EXPECT_TRUE(MenuMesa::Near(at(755, 450), c.button));
        hud.OnEndCutscene();
        Settle();
        EXPECT_TRUE(MenuMesa::Near(at(200, 190), {0, 0, 0})) << "the bars went with the cutscene";
        EXPECT_TRUE(MenuMesa::Near(at(755, 450), {0, 0, 0}));
    }

    // A pause in a cutscene takes only its menu away again: the bars stay.
    hud.OnStartCutscene(true);
    // The player is put into the cutscene as well, which the loop above did without: the resume
    // below has to stop at the bars instead of emptying the stack.
    player->SetInCutscene(true);
    Settle();
    hud.Pause(true, true);
    Settle();
    EXPECT_TRUE(MenuMesa::Near(at(200, 190), Rgb(kMenuColour)));
    hud.UnPause(true);
    Settle();
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), Screen("menu_csbars"));
    EXPECT_TRUE(MenuMesa::Near(at(200, 190), bars));
    EXPECT_TRUE(MenuMesa::Near(at(755, 450), skip));
}

TEST_F(HudPauseTest, WhatThePauseStopsByItsArguments)
{
    // The four flags after the name are what the row sets up; paused, menu and sounds are what
    // must come of it.
    struct Case {
        char const* what;
        bool showMenu, pauseSounds, intro, multiplayer;
        bool paused, menu;
        std::vector<std::string> sounds;
    };
    // Sounds are paused only together with the menu: the third row asks for it without a menu and
    // expects no call at all. The pitch goes back to 1.0 whenever the menu comes up, even if the
    // sounds play on. The intro screen refuses the whole pause, not just its menu.
    Case const cases[] = {
        {"the pause menu with its sounds paused", true, true, false, false, true, true,
         {"SetMasterPitch 10", "PauseAllSounds", "PauseAmbientSoundsUpdate 1"}},
        {"the pause menu over sounds that play on", true, false, false, false, true, true, {"SetMasterPitch 10"}},
        {"a pause without menu", false, true, false, false, true, false, {}},
        {"a pause without menu in a match", false, true, false, true, true, false, {}},
        {"the intro screen lets no menu up", true, true, true, false, false, false, {}},
    };
    Load();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        hud.m_multiplayer = c.multiplayer;
        hud.m_introScreenShowing = c.intro;
        // Movement and trigger are set again for each row, since the pause of the row before may
        // have dropped them.
        player->SetMoveInput({1, 0, 1});
        player->PressTrigger();
        // The log still holds what the previous row's resume asked for, which must not count
        // towards this pause.
        sounds.calls.clear();
        hud.SetCustomMode(true);
        vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(vecta::getDefaultContext());
        ASSERT_TRUE(glyphs && glyphs->getTextureCache());
        // The stamp changes when the glyph textures are reset, so comparing it across the call to
        // Pause() shows whether that happened; only rows with a menu expect it.
        std::uint64_t const glyphStamp = glyphs->getTextureCache()->resetStamp;
        hud.Pause(c.showMenu, c.pauseSounds);
        EXPECT_EQ(glyphs->getTextureCache()->resetStamp != glyphStamp, c.menu)
            << "the in-game menu comes up over emptied glyph textures";
        Settle();
        EXPECT_EQ(hud.IsCustomMode(), !c.paused) << "a pause leaves the layout editor";
        if (HUDControl* root = hud.GetEngine()->GetRoot()) {
            EXPECT_EQ(root->IsInCustom(), !c.paused) << "with its controls";
        }
        // Even the refused pause under the intro screen releases the trigger, whereas the movement
        // input is zeroed only in the match row.
        EXPECT_FALSE(player->IsPressingTrigger()) << "the trigger is let go in every case";
        EXPECT_EQ(player->GetMoveInput().getLength() == 0.0f, c.multiplayer) << "a match's player stops";
        EXPECT_EQ(hud.IsGamePaused(), c.paused);
        EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie) == Screen("menu_IGM"), c.menu);
        EXPECT_EQ(hud.IsInInGameMenu(), c.menu);
        EXPECT_EQ(sounds.calls, c.sounds);
        // 0 means the late pause sound has been armed and -1 that none is waiting. Only a menu
        // pause that also pauses the sounds arms it, so here just the first row does.
        EXPECT_EQ(hud.m_pauseSoundCountdown, c.showMenu && c.pauseSounds && !c.intro ? 0 : -1);
        // hud.Update(), which would play the armed sound, is not called in this test, so the
        // countdown is put back by hand for the next row.
        hud.m_pauseSoundCountdown = -1;
        // The resume is told about a menu only if one came up. It also runs after the refused
        // pause, where it still has to end the layout editor that the row switched on.
        hud.UnPause(c.menu);
        Settle();
        EXPECT_FALSE(hud.IsGamePaused());
        EXPECT_FALSE(hud.IsCustomMode());
        EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), nullptr);
    }
}

TEST_F(HudPauseTest, ThePauseButtonAndTheApplicationsRequestPauseAndTheSoundComesThreeFramesLater)
{
    Load();
    // SetEvent() only leaves the press waiting; the UpdateControls() call after it is what acts on
    // it and uses it up.
    hud.SetEvent(30);
    hud.UpdateControls(33, false);
    EXPECT_TRUE(hud.IsGamePaused());
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), Screen("menu_IGM"));
    EXPECT_FALSE(hud.DetectEvent(30, false)) << "the press is used up";
    // Frames 1 and 2 play nothing, frame 3 plays the sound, and frame 4 finds the same single
    // entry, so the sound is not repeated.
    for (int frame = 1; frame <= 4; ++frame) {
        hud.Update(33);
        EXPECT_EQ(sounds.played, frame < 3 ? std::vector<int>{} : std::vector<int>{Hud::kPauseSound}) << frame;
    }
    // The resume plays nothing more and gives the sounds back.
    sounds.calls.clear();
    hud.UnPause(true);
    hud.Update(33);
    EXPECT_EQ(sounds.played, std::vector<int>{Hud::kPauseSound});
    // The log is compared whole: the resume undoes the two sound pauses in this order and leaves
    // the pitch alone.
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"ResumeAllSounds", "PauseAmbientSoundsUpdate 0"}));
}

// A running application without states.
class PausingApplication : public Application {
public:
    GameState* GetCurrentState() override { return nullptr; }
};

TEST(HudPauseRequest, TheApplicationsRequestIsTakenByTheNextFrame)
{
    // The globals must outlive the application and the HUD, so both live in an inner block that
    // ends before DestroyGlobals().
    vnf::init();
    {
        // The HUD is never handed this object; it finds the application through
        // Application::s_instance.
        PausingApplication app;
        Hud hud{ReferenceScreen()};
        // A frame without a request comes first, so the pause after the second frame can be put
        // down to the request alone.
        hud.Update(33);
        EXPECT_FALSE(hud.IsGamePaused()) << "nothing asked";
        app.RequestPause();
        hud.Update(33);
        EXPECT_FALSE(app.IsPauseRequested()) << "the request is used up";
        EXPECT_TRUE(hud.IsGamePaused());
    }
    // The application is gone by now, so the global pointer is cleared lest a later test follow
    // it.
    Application::s_instance = nullptr;
    vnf::DestroyGlobals();
}

// The debug button's event switches the application's debug line, each press once, whether the
// game runs or stands paused; the press is used up.
TEST(HudDebugToggle, EachPressSwitchesTheApplicationsDebugLineRunningOrPaused)
{
    // The line ends up on after an odd number of presses: three presses go on, off, on.
    struct Case {
        char const* name;
        bool paused;
        int presses;
        bool on;
    } const cases[] = {
        {"one press", false, 1, true}, {"two presses", false, 2, false}, {"three presses", false, 3, true},
        {"paused, one press", true, 1, true}, {"no press", false, 0, false},
    };
    vnf::init();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PausingApplication app;
        Hud hud{ReferenceScreen()};
        // The paused row gets there through the pause button's event, on a HUD with neither menu
        // manager nor character, so the pause must work without them.
        if (c.paused) {
            hud.SetEvent(30);
            hud.UpdateControls(33, false);
            ASSERT_TRUE(hud.IsGamePaused());
        }
        for (int i = 0; i < c.presses; ++i) {
            hud.SetEvent(19);
            hud.UpdateControls(33, false);
            EXPECT_FALSE(hud.DetectEvent(19, false)) << "the press is used up";
        }
        // One more frame without a press: an event left over from the loop would switch the line
        // again and spoil the expected state.
        hud.UpdateControls(33, false);
        EXPECT_EQ(app.IsShowDebugInfo(), c.on);
        // The next row builds its own application, so the global must not keep pointing at this
        // one, which dies at the end of the pass.
        Application::s_instance = nullptr;
    }
    vnf::DestroyGlobals();
}

TEST_F(HudPauseTest, ACutsceneTakesTheButtonsItHasNoUseForAndItsEndGivesThemBack)
{
    Load();
    World* w = &world;
    hud.m_world = w;
    // The flag is raised beforehand so that finding it down afterwards proves that starting a
    // cutscene clears it.
    w->SetSkippingCutscene(true);
    hud.OnStartCutscene(true);
    EXPECT_FALSE(w->IsSkippingCutscene()) << "a new cutscene is not skipped";
    // Element 7 is what the table below calls the grenades; its state is read from the HUD and not
    // from a control.
    EXPECT_EQ(hud.GetHudElementState(7), HudElementTable::kDeactivated);
    EXPECT_FALSE(C("weapon_selector").IsAutoTouchMapping());
    for (char const* name : {"MeleeBack", "PauseButton", "radar_control"}) {
        EXPECT_FALSE(C(name).IsActive()) << name;
        EXPECT_FALSE(C(name).IsVisible()) << name;
    }
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), Screen("menu_csbars"));

    // At the end: the grenades come back unless the player rides something without them, the
    // weapon selector's touches unless he mans a turret.
    struct Case {
        char const* what;
        bool follows, grenadesInVehicle, turret;
        bool grenades, selector;
    };
    // The vehicle is a local that the player only points at, so m_followObject is cleared below
    // before the vehicle goes out of scope.
    GameObject vehicle(GameObject::kTypeVehicle, nullptr, w);
    // Grenades return if the player follows nothing or the vehicle's switch allows them; the
    // selector depends on the turret alone. The second row follows a vehicle with the switch off,
    // so it gets the selector back but no grenades.
    Case const cases[] = {
        {"on foot", false, false, false, true, true},
        {"in a vehicle without grenades", true, false, false, false, true},
        {"in a vehicle with grenades", true, true, false, true, true},
        {"on a turret", false, true, true, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        hud.OnStartCutscene(false);
        // The player's situation is set between start and end, because it is the end of the
        // cutscene that decides by it what to give back.
        player->m_followObject = c.follows ? &vehicle : nullptr;
        player->SetUsingTurret(c.turret);
        hud.SetVehicleDisplaySwitch(1, c.grenadesInVehicle);
        w->SetSkippingCutscene(true);
        hud.OnEndCutscene();
        EXPECT_FALSE(w->IsSkippingCutscene());
        EXPECT_EQ(hud.GetHudElementState(7) == HudElementTable::kActive, c.grenades);
        EXPECT_EQ(C("weapon_selector").IsAutoTouchMapping(), c.selector);
        for (char const* name : {"PauseButton", "radar_control"}) {
            EXPECT_TRUE(C(name).IsActive()) << name;
            EXPECT_TRUE(C(name).IsVisible()) << name;
        }
        EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), nullptr);
    }
    player->m_followObject = nullptr;

    // A cutscene started over a running one ends that one first: the bars are pushed once.
    player->SetInCutscene(true);
    hud.OnStartCutscene(true);
    hud.OnStartCutscene(true);
    // A single pop must empty the stack; had the second start pushed the bars again, one copy
    // would still be on top.
    manager->PopMenu(kInGameMovie);
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), nullptr);
}

TEST_F(HudPauseTest, TheSkipButtonsCommandSkipsTheRunningCutscene)
{
    Load();
    hud.m_world = &world;
    // Outside a cutscene the press waits; in one it skips, the effects stop and its sounds pause.
    hud.SetEvent(31);
    // The second argument says whether a cutscene is running. With false the skip event is neither
    // acted on nor used up.
    hud.UpdateControls(33, false);
    EXPECT_FALSE(world.IsSkippingCutscene());
    sounds.calls.clear();
    // No new event is set: the press that was left waiting above is the one that skips now.
    hud.UpdateControls(33, true);
    EXPECT_TRUE(world.IsSkippingCutscene());
    // The masks share no bit (230 is 128 + 64 + 32 + 4 + 2), so the sounds paused by mask 8 are
    // not among those stopped.
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"StopAllSounds 230", "PauseAllSoundsMask 8"}));
}

TEST_F(HudPauseTest, ReleasingAllControlsLetsGoOfHeldFingersUntilTheyLift)
{
    // This layout replaces the fixture's, where the controls all lie on one spot. Here they are
    // 120 wide and 200 apart, so each finger meets just one.
    gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    for (auto [name, x] : std::vector<std::pair<char const*, int>>{{"Fire", 100}, {"crouch", 300}, {"PauseButton", 500}})
        root.children.push_back(Control(1, name, x, 300, 120, 120));
    ASSERT_TRUE(SetLayout(hud, &tracker, root));
    int now = 0;
    // The tracker takes the running time and the engine the step. The tracker goes first, so the
    // controls see this frame's touches.
    auto frame = [&] {
        now += 33;
        tracker.update(now);
        hud.GetEngine()->Update(33);
    };
    tracker.touchBegan({100, 300}, 1);
    tracker.touchBegan({300, 300}, 2);
    tracker.touchBegan({500, 300}, 3);
    frame();
    for (char const* name : {"Fire", "crouch", "PauseButton"})
        ASSERT_TRUE(C(name).HasTouch()) << name;

    hud.ReleaseAllControls();
    frame();
    EXPECT_FALSE(C("Fire").HasTouch()) << "a released control ignores the finger still on it";
    EXPECT_FALSE(C("crouch").HasTouch());
    EXPECT_TRUE(C("PauseButton").HasTouch()) << "the pause button is not among the released";
    // A second frame shows that the finger stays ignored for as long as it is down, not just in
    // the frame of the release.
    frame();
    EXPECT_FALSE(C("Fire").HasTouch());

    // Only finger 1 lifts, and its replacement comes down under the new id 4; finger 2 has rested
    // on the crouch control throughout.
    tracker.touchEnded({100, 300}, 1);
    frame();
    tracker.touchBegan({100, 300}, 4);
    frame();
    EXPECT_TRUE(C("Fire").HasTouch()) << "a new finger counts again";
    EXPECT_FALSE(C("crouch").HasTouch()) << "the old finger still does not";
}

TEST_F(HudPauseTest, TheFailureScreenShowsItsReason)
{
    // The table has to be filled before PushFailMenu() turns the id into text, and it lives to the
    // end of the test.
    StringMgr strings;
    ASSERT_TRUE(LoadStringIds(strings, {{3, "Hostage killed"}}));
    Load();
    auto reason = [&] {
        MenuBase* fail = Screen("menu_fail");
        return std::string(fail->getOwner()->find("lblReason", fail->getCharacter()).getText().c_str());
    };
    hud.PushFailMenu(3);
    EXPECT_EQ(manager->GetMenuStackTop(kInGameMovie), Screen("menu_fail"));
    EXPECT_EQ(reason(), "Hostage killed");
    // The stack is emptied for a fresh push, but the field still holds the first reason, so the
    // second push has to clear it itself.
    manager->PopAllMenu(kInGameMovie);
    hud.PushFailMenu(-1);
    EXPECT_EQ(reason(), "") << "no reason: the field is emptied";
}

TEST_F(HudPauseTest, TheAirStrikeIsOfferedAgainWithAGrenadeOnceItsRecoveryHasRun)
{
    Load();
    hud.m_world = &world;
    // One grenade out of at most five leaves room for the one that the recovery gives, so the
    // count can go from 1 to 2.
    player->SetCurrentGrenadeId(2);
    player->SetMaxGrenades(5, 2);
    player->SetNumGrenades(1, 2);
    HUDControl& selector = C("airstrike_selector");
    selector.Activate();

    hud.SetAirStrikeRecoveryTimer();
    // Waiting means inactive but still drawn, with animation 6; when the recovery ends, the
    // selector is active again with animation 1.
    EXPECT_FALSE(selector.IsActive()) << "the selector waits out the recovery";
    EXPECT_TRUE(selector.IsVisible());
    EXPECT_EQ(selector.GetAnim(), 6);

    // The pause holds the recovery.
    hud.Pause(false, false);
    // Twenty seconds pass under the pause, twice what the recovery needs, and must not count
    // towards it.
    for (int i = 0; i < 20; ++i)
        hud.Update(1000);
    EXPECT_FALSE(selector.IsActive());
    hud.UnPause(false);

    // Nine seconds of play are one short of the end; the tenth, below, completes the recovery.
    for (int i = 0; i < 9; ++i)
        hud.Update(1000);
    EXPECT_FALSE(selector.IsActive());
    EXPECT_EQ(player->GetNumGrenades(2), 1);
    EXPECT_TRUE(sounds.played.empty());
    hud.Update(1000);
    EXPECT_TRUE(selector.IsActive());
    EXPECT_EQ(selector.GetAnim(), 1);
    EXPECT_EQ(player->GetNumGrenades(2), 2) << "one grenade for the strike";
    EXPECT_EQ(sounds.played, std::vector<int>{Hud::kAirStrikeRecoveredSound});
    hud.Update(1000);
    EXPECT_EQ(player->GetNumGrenades(2), 2) << "given once";
}

namespace {

// An in-game state paused, or not, outside a match.
class PausedState : public GameplayState {
public:
    PausedState() : GameplayState(gametest::Machine(), gametest::Record()) {}
    // The flag stands in for the real pause check, so each row can switch between paused and in
    // play without running a level.
    bool IsPausedOutsideMatch() const override { return paused; }
    bool paused = false;
};

} // namespace

// Sent to the background while the purchase screen stands over a paused level, the game shows
// the HUD's background behind it; in play, or paused without that screen, it leaves it alone.
TEST(HudPauseRequest, SentAwayOverThePurchaseScreenThePausedLevelShowsItsBackground)
{
    vnf::init();
    {
        vntest::TempDir dir;
        menutest::FakeEnvironment env;
        env.paths[kInGameMovie] = dir.Write(
            "igm.swf", menutest::Text(menutest::ScreensMovie({menutest::Screen{"menu_Background", {90, 90, 90, 255}},
                                                              menutest::Screen{"menu_addFunds", {0, 120, 0, 255}}})));
        MenuManager manager(&env);
        ASSERT_EQ(manager.LoadSWF(kInGameMovie, true, true, true), kInGameMovie);
        for (int i = 0; i < 4; ++i)
            manager.Update(42);
        MenuBase* background = manager.GetMenuByName("menu_Background", kInGameMovie);
        MenuBase* funds = manager.GetMenuByName("menu_addFunds", kInGameMovie);
        // Both screens are dereferenced in every row, so a failed lookup has to end the test here.
        ASSERT_NE(background, nullptr);
        ASSERT_NE(funds, nullptr);
        PausedState state;
        PausingApplication app;
        // The background is expected only when both inputs hold, and the other two rows each take
        // one of them away.
        struct Case {
            char const* what;
            bool paused;
            bool fundsShown;
            bool backgroundShown;
        } const cases[] = {
            {"paused under the purchase screen", true, true, true},
            {"paused without the purchase screen", true, false, false},
            {"in play with the purchase screen", false, true, false},
        };
        for (Case const& c : cases) {
            // The background is hidden before each row; otherwise the first row, which shows it,
            // would decide the next one's result.
            background->SetVisible(false);
            funds->SetVisible(c.fundsShown);
            state.paused = c.paused;
            app.Pause();
            EXPECT_EQ(background->IsVisible(), c.backgroundShown) << c.what;
            EXPECT_TRUE(app.IsPaused()) << c.what;
            // The application is resumed so that the next row's Pause() starts from a running one.
            app.Resume();
        }
    }
    Application::s_instance = nullptr;
    vnf::DestroyGlobals();
}
