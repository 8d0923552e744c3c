// What the buttons' events make the player do: iron sight (held back by a sniper's shot or a
// weapon change, winning over a tap on fire in the same frame), the refused shot's click,
// grenades taken, thrown and released with the throw display in place of the movement stick,
// the weapon strip's swipe, the kill-chain strip, the detonator, the gunship's weapons, melee
// by button or shake, and the clickable object.
#include "HudTestSupport.h"

#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "gameplay/weapons/WeaponFixture.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Input/AccelerometerBase.h"
#include "Level/WorldQueries.h"
#include "Weapons/Grenade.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace hudtest;
namespace gd = vntools::gamedata;

namespace {

// An object that counts who used it.
struct Usable : GameObject {
    using GameObject::GameObject;
    // Records the call instead of acting on it, so a test can check who used the object and with
    // which bit. Both vectors grow together: entry i of one belongs to entry i of the other.
    void Trigger(GameObject* user, int bit, GameObject* triggerer) override
    {
        (void)triggerer;
        users.push_back(user);
        bits.push_back(bit);
    }
    std::vector<GameObject*> users;
    std::vector<int> bits;
};

// A view whose camera sees the objects it is told of.
struct SightView : CameraView {
    std::vector<GameObject const*> clear;
    // Mutable because ClearFromCamera is const; the count lets a test show that an object was used
    // without asking the camera at all.
    mutable int rays = 0;
    // Objects are matched by address, so anything not listed is hidden. An empty list is how the
    // tests put an object behind a wall.
    bool ClearFromCamera(GameObject const& o) const override
    {
        ++rays;
        return std::find(clear.begin(), clear.end(), &o) != clear.end();
    }
};

// A player with a ten-round rifle in slot 0, attached to a HUD whose layout is built in code.
// Tests queue events through Press and then look at the player's action and at the controls, which
// they find by name.
class HudActionsTest : public WeaponWorld {
protected:
    void SetUp() override
    {
        gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        // The returned reference points into root.children and the next push_back may move it, so
        // each call sets its extra field in the same statement. The clip gets the same 100 by 60
        // size as its control.
        auto add = [&](int type, char const* name, int x, int y) -> gd::HudLayoutControl& {
            rig.movie.clips[name] = {100, 60};
            gd::HudLayoutControl c = Control(type, name, x, y, 100, 60);
            c.clipPath = name;
            root.children.push_back(c);
            return root.children.back();
        };
        // Controls that the actions have to bring up start hidden or inactive, so a later check
        // that one is visible or active shows a change made by the HUD.
        add(1, "grenadeThrow", 600, 400).visibleAtStart = false;
        add(1, "Thumbstick_move", 150, 450);
        //                                    threshold range left|right
        add(11, "mc_weapons", 800, 560).typeInts = {10, 100, 68};
        add(1, "killchain", 80, 200).visibleAtStart = false;
        add(11, "killchain_icon", 80, 140).typeInts = {10, 100, 68};
        add(1, "perk", 80, 300).visibleAtStart = false;
        add(9, "ClickableObject", 480, 300).activeAtStart = false;
        add(1, "GrenadeThrowback", 700, 300).activeAtStart = false;
        add(1, "MeleeBack", 700, 200).activeAtStart = false;
        add(1, "Action0", 600, 200).activeAtStart = false;
        // A fatal failure here ends SetUp and the test body is then not run, so no test works on a
        // layout that did not load.
        ASSERT_TRUE(hudtest::SetLayout(hud, &rig.tracker, root));
        player = Player();
        rifle = Rifle(player);
        rifle->SetAmmo(10);
        player->SetCurrentWeaponIndex(0);
        // Comes last, when the layout is in place and the player already holds the loaded rifle.
        hud.AttachCharacter(player);
    }
    // Takes the engine away from the HUD while the rig and the base fixture's world still exist;
    // they are destroyed only after TearDown.
    void TearDown() override { hud.SetEngine(nullptr); }
    HUDControl* C(char const* name) { return hud.GetEngine()->FindControlByName(name); }
    // Gives null when the control is of another class, which is why the tests assert on the result
    // before using it.
    DraggableSWF* Strip(char const* name) { return dynamic_cast<DraggableSWF*>(C(name)); }
    // One frame of the actions with the events given.
    void Press(std::initializer_list<int> events)
    {
        for (int e : events)
            hud.SetEvent(e);
        // An empty list still runs a frame. Tests use Press({}) to let a waiting request through
        // or to let a button go, since the same event in two successive calls counts as one button
        // held down.
        hud.UpdateActions(33);
    }
    // A finger drags across the strip and lets go.
    void Swipe(DraggableSWF& strip, float dx)
    {
        // Read once before the touch starts, so that both ends of the drag are measured from the
        // same point even if the strip moves under the finger.
        HUDControl::Vec const at = strip.GetAbsolutePosition();
        // The id 7 ties the three touch calls to one finger, and the frame after each lets the
        // engine see the press, the move and the release separately. This only moves the strip:
        // the player's action follows when the test sends the strip's event through Press.
        rig.tracker.touchBegan({at.X, at.Y}, 7);
        Frames(1);
        rig.tracker.touchMoved({at.X + dx, at.Y}, 7);
        Frames(1);
        rig.tracker.touchEnded({at.X + dx, at.Y}, 7);
        Frames(1);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the tracker reads it, by the same 33 that the engine is
            // given, so touch times and control updates stay in step.
            rig.now += 33;
            rig.tracker.update(rig.now);
            hud.GetEngine()->Update(33);
        }
    }

    // Declared before hud, which is a reference to a part of it.
    Rig rig;
    Hud& hud = rig.hud;
    Character* player = nullptr;
    Weapon* rifle = nullptr;
};

} // namespace

TEST_F(HudActionsTest, IronSightTogglesWinsOverFireAndWaitsForASnipersShotOrAWeaponChange)
{
    Press({26, 0});
    EXPECT_TRUE(player->IsInIronSight());
    EXPECT_FALSE(player->IsPressingTrigger()) << "the tap on fire in the same frame is ignored";
    // The shot must not stay requested either, or it would go off in a later frame.
    EXPECT_FALSE(hud.m_shotRequested);
    Press({26});
    EXPECT_FALSE(player->IsInIronSight()) << "a second press leaves the sight";

    // While a weapon changes or a sniper fires, the press waits and is honoured afterwards.
    Weapon* sniper = Give(player, gd::WeaponRecord("SVD", Weapon::CLASS_SNIPER, 9));
    // Slot 0 holds the rifle and slot 1 the sniper weapon just given. The two weapon changes are
    // tried with the rifle, the shot with the sniper weapon, because it is a sniper's shot that
    // holds the press back.
    struct Case {
        int currentWeapon;
        int action;
    } const waits[] = {{0, Character::ACTION_SWITCH_NEXT}, {0, Character::ACTION_SWAP_WEAPON}, {1, Character::ACTION_SHOOT}};
    for (Case const& c : waits) {
        player->SetCurrentWeaponIndex(c.currentWeapon);
        player->SetAction(c.action);
        Press({26});
        EXPECT_FALSE(player->IsInIronSight()) << c.action;
        EXPECT_TRUE(hud.m_ironSightPending) << c.action;
        player->EndAction();
        // No event 26 is sent in this frame, so the sight can only come from the request kept
        // pending.
        Press({});
        EXPECT_TRUE(player->IsInIronSight()) << c.action;
        EXPECT_FALSE(hud.m_ironSightPending);
        // The button toggles, so the next case has to start outside the sight again; otherwise its
        // press would mean leaving it.
        player->ExitIronSight(-1);
    }
    (void)sniper;
    // A slide drops the request; a reload lets the frame's other buttons act instead.
    player->SetCurrentWeaponIndex(0);
    player->SetSliding(true);
    Press({26});
    player->SetSliding(false);
    // The slide is over and nothing new is pressed: staying out of the sight shows that the
    // earlier press was dropped rather than kept pending.
    Press({});
    EXPECT_FALSE(player->IsInIronSight());
    player->SetAction(Character::ACTION_RELOAD);
    Press({26, 25});
    EXPECT_FALSE(player->IsInIronSight());
    EXPECT_FALSE(hud.DetectEvent(25, false)) << "the grenade switch ran instead";
}

TEST_F(HudActionsTest, AShotTheWeaponRefusesClicksOnceAndANewPressEndsAReload)
{
    RecordedSounds sounds;
    // The instance points at a local object, so it is set back to null at the end of the test,
    // before that object goes away. The checks in between are EXPECTs, which do not return early.
    SoundManager::s_instance = &sounds;
    rifle->SetAmmo(0);
    // Clears the reserve of each type as well as the rifle's own rounds, so there is nothing left
    // to fire.
    for (int type = 0; type < Character::kAmmoTypes; ++type)
        CharacterInventory(*player).SetAmmo(type, 0);
    Press({0});
    Press({0});
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 77), 1) << "only when the button goes down";
    // A frame without event 0 lets the button go, so the next Press({0}) counts as a new press.
    Press({});

    rifle->SetAmmo(5);
    player->SetAction(Character::ACTION_RELOAD);
    Press({0});
    EXPECT_NE(player->CurrentAction(), Character::ACTION_RELOAD) << "a new press with rounds left";
    // Event 0 was already sent in the frame before and no empty frame lies between, so the button
    // counts as held when this second reload starts, and the reload goes on.
    player->SetAction(Character::ACTION_RELOAD);
    Press({0});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_RELOAD) << "held across the reload it waits";
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), 77), 1);
    SoundManager::s_instance = nullptr;
}

TEST_F(HudActionsTest, GrenadeButtonsTakeTheirTypeAndTheGameThrowsWhenItAims)
{
    player->SetNumGrenades(2, 0);
    player->SetNumGrenades(1, 1);
    player->SetNumGrenades(1, 2);
    // Events 21 and 20 both end up with type 0, event 22 takes type 1 and event 28 type 2.
    struct Case {
        int event;
        int grabbed;
    } const cases[] = {{21, 0}, {22, 1}, {20, 0}, {28, 2}};
    for (Case const& c : cases) {
        player->ResetAll();
        player->SetCurrentWeaponIndex(0);
        Press({c.event});
        EXPECT_EQ(player->CurrentAction(), Character::ACTION_GRAB_GRENADE) << c.event;
        EXPECT_EQ(player->GetGrabbedGrenade(), c.grabbed) << c.event;
        // The aiming setting is left alone in this test, and one frame without events is enough to
        // turn the grab into a throw.
        Press({});
        EXPECT_EQ(player->CurrentAction(), Character::ACTION_THROW_GRENADE) << "aimed by the game: thrown at once";
    }
    // Without grenades of the type nothing is taken; a running action keeps its hands.
    for (int type : {1, 2}) {
        player->ResetAll();
        player->SetNumGrenades(0, type);
        Press({type == 1 ? 22 : 28});
        EXPECT_EQ(player->CurrentAction(), Character::ACTION_NONE) << type;
    }
    player->SetAction(Character::ACTION_RELOAD);
    Press({21});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_RELOAD);
}

TEST_F(HudActionsTest, AimedByThePlayerTheThrowDisplayReplacesTheStickUntilThrownOrReleased)
{
    // Declared before the settings, so the directory is still there when they are destroyed.
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    // Stops a grab from turning into a throw by itself. The settings are not handed to the HUD or
    // the player, so the object has to stay alive for as long as the presses run.
    settings.m_autoAimGrenade = false;
    player->SetNumGrenades(3, 0);
    HUDControl* stick = C("Thumbstick_move");
    Press({21});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_GRAB_GRENADE);
    EXPECT_TRUE(C("grenadeThrow")->IsVisible());
    EXPECT_FALSE(stick->IsActive());
    EXPECT_TRUE(stick->IsVisible()) << "the stick keeps its visibility";
    // The same empty frame that throws at once when the game aims; here the grenade stays in the
    // hand.
    Press({});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_GRAB_GRENADE) << "held until the player throws";

    // A weapon swipe while holding it puts it away.
    Press({17});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_RELEASE_GRENADE);
    EXPECT_FALSE(C("grenadeThrow")->IsVisible());
    EXPECT_TRUE(stick->IsActive());

    // Taken again and thrown at the screen's mark.
    player->ResetAll();
    player->SetCurrentWeaponIndex(0);
    Press({21});
    // The test puts a pooled grenade of type 0 into the hand itself before event 27 asks for the
    // throw.
    player->TakeGrenade(Pooled(Character::GrenadeMetatype(0, true)));
    Press({27});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_THROW_GRENADE);
    EXPECT_FALSE(C("grenadeThrow")->IsVisible());
    EXPECT_TRUE(stick->IsActive());

    // The type-2 button puts a grenade in hand away; it leaves another action alone.
    player->ResetAll();
    Press({21});
    Press({28});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_RELEASE_GRENADE);
    // Event 28 released the grenade a moment ago; with a melee running it must neither stop the
    // blow nor start a grab.
    player->SetAction(Character::ACTION_MELEE);
    Press({28});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_MELEE);
}

TEST_F(HudActionsTest, WhileThePlayerAimsAGrenadeTheWorldsMarkerShowsWhereItLands)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_autoAimGrenade = false;
    hud.LoadAfterWorld(world);
    // SetUp attached the player before the HUD had been given the world, so the attachment is made
    // again after LoadAfterWorld.
    hud.AttachCharacter(player);
    // One marker is pooled for each of the two metatypes. The grab takes both out of their pools,
    // though the near one is the one shown at first.
    GameObject* nearMarker = Pooled(WorldQueries::kGrenadeDestNear);
    GameObject* farMarker = Pooled(WorldQueries::kGrenadeDestFar);
    player->SetNumGrenades(3, 0);
    Press({21});
    EXPECT_EQ(world.GetGrenadeMarker().shown, nearMarker) << "taken from its pool";
    EXPECT_FALSE(nearMarker->IsUnspawned());
    EXPECT_FALSE(farMarker->IsUnspawned());
    EXPECT_FALSE(nearMarker->m_flags & GameObject::VISIBLE) << "hidden until a finger places it";
    // Filled in by GetGrenadeDestination and not read until that call has returned true.
    lumora::core::vector3df aim;
    EXPECT_FALSE(world.GetGrenadeDestination(aim)) << "no destination to throw at yet";
    // The finger on the throw display places it, frame after frame.
    HUDControl::Vec const at = C("grenadeThrow")->GetAbsolutePosition();
    rig.tracker.touchBegan({at.X, at.Y}, 3);
    rig.now += 33;
    rig.tracker.update(rig.now);
    hud.UpdateControls(33, false);
    // The touch is expected in whole units: the cast to int drops the fraction, so a position of
    // 650.5 would be stored as 650.
    EXPECT_EQ(world.GetGrenadeMarker().touchX, static_cast<float>(static_cast<int>(at.X)));
    EXPECT_EQ(world.GetGrenadeMarker().touchY, static_cast<float>(static_cast<int>(at.Y)));
    rig.tracker.touchEnded({at.X, at.Y}, 3);
    // Placed on the ground (as the camera's ray would), it is where the throw aims.
    nearMarker->SetPosition({40, 0, 900});
    // While the marker was hidden no destination was given; once it is placed and visible, its own
    // position is the answer.
    nearMarker->SetVisible(true);
    ASSERT_TRUE(world.GetGrenadeDestination(aim));
    EXPECT_EQ(aim, lumora::core::vector3df(40, 0, 900));
    // Put away, the markers go back to their pools.
    Press({17});
    EXPECT_EQ(world.GetGrenadeMarker().shown, nullptr);
    EXPECT_TRUE(nearMarker->IsUnspawned());
    EXPECT_TRUE(farMarker->IsUnspawned());
    // Thrown at the mark, the same.
    player->ResetAll();
    player->SetCurrentWeaponIndex(0);
    Press({21});
    // Getting the same object back shows that putting the grenade away really returned the marker
    // to its pool.
    EXPECT_EQ(world.GetGrenadeMarker().shown, nearMarker);
    player->TakeGrenade(Pooled(Character::GrenadeMetatype(0, true)));
    Press({27});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_THROW_GRENADE);
    EXPECT_EQ(world.GetGrenadeMarker().shown, nullptr);
    EXPECT_TRUE(nearMarker->IsUnspawned());
}

TEST_F(HudActionsTest, TheWeaponStripsSwipeChoosesTheDirectionAndSlidesTheStrip)
{
    // With these two the player has three rifles, so there is another weapon to go to in either
    // direction from slot 0.
    Rifle(player);
    Rifle(player);
    DraggableSWF* strip = Strip("mc_weapons");
    ASSERT_NE(strip, nullptr);
    // Dragging left by 60 asks for the next weapon and slides the strip to 0; dragging right by 60
    // asks for the previous one and slides it to 100.
    struct Case {
        float dx;
        int action;
        int slide;
    } const cases[] = {{-60, Character::ACTION_SWITCH_NEXT, DraggableSWF::kSlideTo0},
                       {60, Character::ACTION_SWITCH_PREVIOUS, DraggableSWF::kSlideTo100}};
    for (Case const& c : cases) {
        player->ResetAll();
        player->SetCurrentWeaponIndex(0);
        Swipe(*strip, c.dx);
        // The swipe has only set the strip's direction; event 16 is what makes the HUD act on it.
        Press({16});
        EXPECT_EQ(player->CurrentAction(), c.action) << c.dx;
        EXPECT_EQ(strip->m_slideState, c.slide) << c.dx;
    }
    // Refused (already switching): the strip goes back to the centre.
    Swipe(*strip, -60);
    Press({16});
    EXPECT_EQ(strip->m_slideState, DraggableSWF::kReturnToCentre);
    // On a turret the strip does not change the weapon.
    player->ResetAll();
    player->SetUsingTurret(true);
    Press({17});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(HudActionsTest, TheKillChainStripCyclesToTheNextKindHeldAndShowsIt)
{
    HudKillChains& chains = hud.GetKillChains();
    chains.Resize(6);
    // Of the six kinds, 0 to 5, only 1 and 4 are held, so cycling on from 1 has to skip the empty
    // 2 and 3 and stop at 4.
    chains.SetCount(1, 1);
    chains.SetCount(4, 2);
    chains.Select(1);
    DraggableSWF* strip = Strip("killchain_icon");
    ASSERT_NE(strip, nullptr);
    Swipe(*strip, -50);
    // Drops what the swipe itself logged, so that the calls examined below come from the press.
    rig.movie.log.calls.clear();
    Press({36});
    EXPECT_EQ(chains.GetSelected(), 4);
    EXPECT_TRUE(C("killchain")->IsVisible());
    // A reference to the log, not a copy, so the second check further down sees the log as it is
    // after being cleared again.
    auto const& calls = rig.movie.log.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "killchain_icon: setKillChains(4,1,false)"), calls.end());
    // The same pair is not sent again.
    rig.movie.log.calls.clear();
    hud.SetKillChainIcon();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](std::string const& s) { return s.find("setKillChains") != std::string::npos; }));
}

TEST_F(HudActionsTest, TheDetonatorFiresOnceAndLeavesTheSight)
{
    // The arms play the detonator's animation.
    auto* arms = new Usable(GameObject::kTypeFPArms, nullptr, &world);
    manager.Add(arms, false);
    player->SetFPArms(arms);
    // The 3 given here comes back as the bit with which the arms are triggered.
    hud.ActivateDetonator(3);
    ASSERT_TRUE(C("perk")->IsActive());
    // Put into the sight first, so that the check after the press shows the detonator taking the
    // player out of it.
    player->EnterIronSight(-1);
    Press({37});
    EXPECT_FALSE(C("perk")->IsActive());
    EXPECT_FALSE(C("perk")->IsVisible());
    EXPECT_FALSE(player->IsInIronSight());
    ASSERT_EQ(arms->users.size(), 1u);
    EXPECT_EQ(arms->users[0], player);
    EXPECT_EQ(arms->bits[0], 3);
    player->SetFPArms(nullptr);
}

TEST_F(HudActionsTest, TheGunshipsButtonsSwitchToTheFirstWeaponOfTheirClass)
{
    // The rifle keeps slot 0, so these three, each of its own class, land in slots 1, 2 and 3.
    for (int k = 0; k < 3; ++k)
        Give(player, gd::WeaponRecord("AC" + std::to_string(k), Hud::kAC130FirstClass + k, 23 + k));
    // Events 38, 39 and 40 stand for the first, second and third class. With slot 2 in hand, event
    // 39 asks for the weapon already held: no action starts and the target slot stays at -1.
    struct Case {
        int current;
        int event;
        int action;
        int slot;
    } const cases[] = {{0, 38, Character::ACTION_SWITCH_TO, 1}, {0, 40, Character::ACTION_SWITCH_TO, 3},
                       {2, 39, Character::ACTION_NONE, -1}, {1, 39, Character::ACTION_SWITCH_TO, 2}};
    for (Case const& c : cases) {
        player->ResetAll();
        player->SetCurrentWeaponIndex(c.current);
        // Clears the slot that the previous case may have set, so a leftover cannot pass for this
        // case's answer.
        player->SetSwitchToWeapon(-1);
        Press({c.event});
        EXPECT_EQ(player->CurrentAction(), c.action) << c.event;
        EXPECT_EQ(player->GetSwitchToWeapon(), c.slot) << c.event;
    }
}

TEST_F(HudActionsTest, MeleeByButtonOrShakeUnlessTheFrameSwallowsIt)
{
    Character* enemy = Soldier();
    AccelerometerBase accelerometer;
    hud.SetAccelerometer(&accelerometer);
    // With an enemy in reach, events 10 and 9 both strike, and so does a shake of 0.5 but not one
    // of 0.2. Event 29 or a press on fire in the same frame keeps event 10 from striking, and so
    // does having no target.
    struct Case {
        bool inReach;
        std::vector<int> events;
        float shake;
        bool strikes;
    } const cases[] = {
        {true, {10}, 0, true},   {true, {9}, 0, true},      {true, {}, 0.5f, true}, {true, {}, 0.2f, false},
        {true, {29, 10}, 0, false}, {false, {10}, 0, false}, {true, {0, 10}, 0, false},
    };
    for (Case const& c : cases) {
        player->ResetAll();
        player->SetCurrentWeaponIndex(0);
        player->SetMeleeTarget(c.inReach ? enemy : nullptr);
        accelerometer.m_x = c.shake;
        // Press takes an initializer_list, which a vector cannot be passed as, so its two steps
        // are written out here.
        for (int e : c.events)
            hud.SetEvent(e);
        hud.UpdateActions(33);
        EXPECT_EQ(player->CurrentAction() == Character::ACTION_MELEE, c.strikes) << c.events.size() << " " << c.shake;
        // An event that the frame swallowed must not strike in the next case.
        hud.ClearEvents();
    }
}

TEST_F(HudActionsTest, TheClickableObjectIsUsedOnlyWhenTheCameraSeesIt)
{
    SightView view;
    hud.SetTargetView(&view);
    auto* clickable = dynamic_cast<ClickableObject*>(C("ClickableObject"));
    ASSERT_NE(clickable, nullptr);
    auto* door = new Usable(GameObject::kTypeObject, nullptr, &world);
    manager.Add(door, false);
    auto* rack = new Usable(GameObject::kTypeWeaponRack, nullptr, &world);
    manager.Add(rack, false);

    clickable->SetObjectToTarget(door);
    Press({34});
    EXPECT_TRUE(door->users.empty()) << "behind a wall";
    // The press just before was refused; the very next one already goes by the camera's new
    // answer.
    view.clear.push_back(door);
    Press({34});
    ASSERT_EQ(door->users.size(), 1u);
    EXPECT_EQ(door->users[0], player);
    // Busy hands or a cutscene: not used.
    player->SetAction(Character::ACTION_RELOAD);
    Press({34});
    // The reload is ended before the cutscene starts, so each of the two refusals is tested alone.
    // The door's count stays at 1 through both.
    player->SetAction(Character::ACTION_NONE);
    player->SetInCutscene(true);
    Press({34});
    player->SetInCutscene(false);
    EXPECT_EQ(door->users.size(), 1u);
    // A rack needs no ray.
    int const rays = view.rays;
    // The rack was not added to the view's list, so a camera test would refuse it; the unchanged
    // ray count shows that none was made.
    clickable->SetObjectToTarget(rack);
    Press({34});
    EXPECT_EQ(rack->users.size(), 1u);
    EXPECT_EQ(view.rays, rays);
    hud.SetTargetView(nullptr);
}

TEST_F(HudActionsTest, AccessIsTestedAgainOnlyAfterFourFramesUnlessForced)
{
    SightView view;
    hud.SetTargetView(&view);
    auto* door = new Usable(GameObject::kTypeObject, nullptr, &world);
    manager.Add(door, false);
    // The first question, at frame 10, gets the answer no. At 14 the difference is 4 and that
    // answer is still given although the door is now in view; at 15 the difference is 5 and the
    // camera is asked again.
    hud.m_framesSinceIntro = 10;
    EXPECT_FALSE(hud.IsObjectAccessible(door, false));
    view.clear.push_back(door);
    hud.m_framesSinceIntro = 14;
    EXPECT_FALSE(hud.IsObjectAccessible(door, false)) << "the last answer, four frames on";
    hud.m_framesSinceIntro = 15;
    EXPECT_TRUE(hud.IsObjectAccessible(door, false));
    view.clear.clear();
    // The frame is still 15, where the remembered answer is yes; forcing asks the camera again and
    // gets no.
    EXPECT_FALSE(hud.IsObjectAccessible(door, true));
    EXPECT_FALSE(hud.IsObjectAccessible(nullptr, true));
    hud.SetTargetView(nullptr);
}

TEST_F(HudActionsTest, TheKillStreakButtonAsksTheMatchAndSpendsTheSelectedKind)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.GetMatchSettings().SetMilitarySupport(true);
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH);
    hud.m_multiplayer = true;
    hud.SetMatch(match.sync.get());
    HudKillChains& chains = hud.GetKillChains();
    chains.Resize(6);
    // One each of kinds 2 and 4, so the two requests spend them in turn and the selection goes
    // from 4 to 2 and then to -1, which means none.
    chains.SetCount(2, 1);
    chains.SetCount(4, 1);
    chains.Select(4);
    HUDControl* button = C("killchain");

    // The match's message of kind 4 (world event 24) comes from the host's own player.
    Press({35});
    ASSERT_EQ(match.world.events.size(), 1u);
    // The message number is 43 plus the kind: 47 for kind 4 here, and 45 for kind 2 at the next
    // press.
    EXPECT_EQ(match.world.events[0].message, 43 + 4);
    EXPECT_EQ(match.world.events[0].id, match.sync->GetLocalPlayerId());
    EXPECT_EQ(chains.GetCount(4), 0);
    EXPECT_EQ(chains.GetSelected(), 2) << "the highest kind still held";
    EXPECT_TRUE(button->IsActive());
    EXPECT_TRUE(button->IsVisible());
    Press({35});
    ASSERT_EQ(match.world.events.size(), 2u);
    EXPECT_EQ(match.world.events[1].message, 43 + 2);
    EXPECT_EQ(chains.GetSelected(), -1);
    // Nothing left: nothing asked, no warning.
    Press({35});
    EXPECT_EQ(match.world.events.size(), 2u);
    EXPECT_NE(hud.m_alertState, 3);

    // Without military support the button does nothing; in a finished match it warns.
    chains.SetCount(1, 1);
    // A kind is held and selected again, so the refusals below come from the match's state and not
    // from an empty strip.
    chains.Select(1);
    settings.GetMatchSettings().SetMilitarySupport(false);
    Press({35});
    EXPECT_EQ(chains.GetCount(1), 1);
    settings.GetMatchSettings().SetMilitarySupport(true);
    match.sync->FinishMatch();
    Press({35});
    EXPECT_EQ(chains.GetCount(1), 1);
    EXPECT_EQ(hud.m_alertState, 3) << "warning shown";
    // Still the two events from the successful requests: neither refusal reached the match.
    EXPECT_EQ(match.world.events.size(), 2u);
}

TEST_F(HudActionsTest, AKillStreakWaitsForTheMatchsFirstSeconds)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.GetMatchSettings().SetMilitarySupport(true);
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH, 0, 10);
    hud.m_multiplayer = true;
    hud.SetMatch(match.sync.get());
    HudKillChains& chains = hud.GetKillChains();
    chains.Resize(6);
    chains.SetCount(0, 1);
    // Kind 0 is a real kind that can be selected; only -1 stands for none.
    chains.Select(0);
    Press({35});
    EXPECT_EQ(hud.m_alertState, 3);
    EXPECT_EQ(chains.GetCount(0), 1) << "kept for later";
    EXPECT_TRUE(match.world.events.empty());
}

TEST_F(HudActionsTest, GrenadesNearThePlayerOfferTheThrowBackUntilNoneIsLeftNear)
{
    Character* thrower = Soldier("thrower");
    // Builds a live grenade at the given distance along the third axis. By default another soldier
    // has thrown it, because the player's own are not offered for throwing back.
    auto grenade = [&](float distance, int metatype = 7, GameObject* by = nullptr) {
        auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, &world, &context);
        g->m_metatype = metatype;
        g->m_thrower = by ? by : thrower;
        g->SetPosition({0, 0, distance});
        manager.Add(g, false);
        return g;
    };
    HUDControl* button = C("GrenadeThrowback");
    // Two ranges are at work: at 800 a grenade is remembered but the button stays off, at 300 the
    // button comes on, and at 1200, further down, a remembered one is dropped.
    Grenade* far = grenade(800);
    EXPECT_TRUE(hud.AddGrenadeInProximity(far));
    EXPECT_FALSE(button->IsActive()) << "near, but out of reach";
    Grenade* near = grenade(300);
    EXPECT_TRUE(hud.AddGrenadeInProximity(near));
    EXPECT_TRUE(button->IsActive());
    EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(hud.AddGrenadeInProximity(near)) << "already known";

    // Not offered: the player's own, the marker grenade, a carrier, anything while on a turret.
    EXPECT_FALSE(hud.AddGrenadeInProximity(grenade(200, 7, player)));
    EXPECT_FALSE(hud.AddGrenadeInProximity(grenade(200, 206)));
    EXPECT_FALSE(hud.AddGrenadeInProximity(grenade(200, Grenade::kCarrierMetatype)));
    player->SetUsingTurret(true);
    EXPECT_FALSE(hud.AddGrenadeInProximity(grenade(200)));
    player->SetUsingTurret(false);
    EXPECT_EQ(hud.GetAttachedCharacter(), player);

    // The throw-back takes the last one added.
    Press({23});
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_THROW_GRENADE);
    EXPECT_EQ(player->GetHeldGrenade(), near);
    player->ResetAll();
    // The other one rolls away and the button goes.
    hud.UpdateGrenadesInProximity(33);
    EXPECT_TRUE(hud.HasGrenadeInProximity());
    far->SetPosition({0, 0, 1200});
    hud.UpdateGrenadesInProximity(33);
    EXPECT_FALSE(hud.HasGrenadeInProximity());
    EXPECT_FALSE(button->IsActive());
    EXPECT_FALSE(button->IsVisible());

    // An exploded one is forgotten too; so is the last level's at the next.
    Grenade* live = grenade(100);
    ASSERT_TRUE(hud.AddGrenadeInProximity(live));
    // At 100 it is well within reach, so only the explosion can take it off the list.
    live->m_explodeNow = true;
    hud.UpdateGrenadesInProximity(33);
    EXPECT_FALSE(hud.HasGrenadeInProximity());
}

TEST_F(HudActionsTest, ThrowingBackTheOnlyGrenadeNearTakesTheThrowBackButtonAway)
{
    auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, &world, &context);
    g->m_metatype = 7;
    g->m_thrower = Soldier("thrower");
    g->SetPosition({0, 0, 300});
    manager.Add(g, false);
    HUDControl* button = C("GrenadeThrowback");
    ASSERT_TRUE(hud.AddGrenadeInProximity(g));
    ASSERT_TRUE(button->IsActive());
    Press({23});
    EXPECT_EQ(player->GetHeldGrenade(), g);
    // The grenade leaves the list with the press itself; the button is checked only after the
    // upkeep call that follows.
    EXPECT_FALSE(hud.HasGrenadeInProximity());
    // Still in hand, and later flying off: the next frames' upkeep takes the button away.
    hud.UpdateGrenadesInProximity(33);
    EXPECT_FALSE(button->IsActive());
    EXPECT_FALSE(button->IsVisible());
}

TEST_F(HudActionsTest, TheMeleeButtonComesForAnEnemyInReachAndTheActionButtonsGiveWay)
{
    // The 2 set here is what GetActionButtonStatus still returns while the button stands down.
    // Because the status is kept, the button can come back without being set again.
    ASSERT_TRUE(hud.SetActionButton(2, -1));
    HUDControl* melee = C("MeleeBack");
    HUDControl* action = hud.GetActionButton(0);
    hud.UpdateMeleeButton();
    EXPECT_FALSE(melee->IsActive()) << "no enemy in reach";
    EXPECT_TRUE(action->IsActive());

    // With the throw-back button up, the clickable object and action buttons stand down.
    auto* clickable = dynamic_cast<ClickableObject*>(C("ClickableObject"));
    auto* door = new Usable(GameObject::kTypeObject, nullptr, &world);
    manager.Add(door, false);
    clickable->SetObjectToTarget(door);
    ASSERT_TRUE(clickable->IsActive());
    // Switched on directly, since UpdateMeleeButton looks at the button and no grenade is needed
    // for it.
    C("GrenadeThrowback")->Activate();
    hud.UpdateMeleeButton();
    EXPECT_FALSE(clickable->IsActive());
    // The clickable object loses its target as well, while the action button only goes inactive
    // and keeps its status.
    EXPECT_EQ(clickable->GetTargetObject(), nullptr);
    EXPECT_FALSE(action->IsActive());
    EXPECT_EQ(hud.GetActionButtonStatus(0), 2) << "offered again once the way is clear";
    C("GrenadeThrowback")->DeActivate();
    hud.UpdateMeleeButton();
    EXPECT_TRUE(action->IsActive());
    EXPECT_TRUE(action->IsVisible());
    EXPECT_EQ(hud.GetMeleeCandidate(), nullptr);
}

#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/Init.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"

// The iron-sight button marks the sight as toggled (sprinting waits, the red dots stay) until
// the scene's blend of the change has run to its end, whichever way the sight went.
TEST_F(HudActionsTest, TheSightCountsAsToggledUntilTheBlendOfTheToggleEnds)
{
    // Comes before any scene or driver is made; the matching exit is the last call, after the
    // test's handles to them have been released.
    lumora::init();
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver =
        new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
    boost::intrusive_ptr<CustomSceneManager> scene = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
    auto camera = [&](float fov) {
        boost::intrusive_ptr<lumora::scene::CCameraSceneNode> c(new lumora::scene::CCameraSceneNode(
            -1, lumora::core::vector3df(0, 0, -150), lumora::core::vector3df(0, 0, 0), false));
        c->setFOV(fov);
        scene->getRootSceneNode()->addChild(c);
        return c;
    };
    auto hip = camera(1.2f), sight = camera(0.4f);
    scene->setActiveCamera(hip);
    // A reference into the player's context, so each check reads the current value.
    bool& toggled = player->Context().ironSightToggle;

    struct Way {
        char const* what;
        bool inSightAfter;
        std::function<void()> startBlend;  // the sight's camera change (null: none runs)
    } const ways[] = {
        {"into the sight", true, [&] { scene->setActiveCameraWithFOVInterpolation(sight.get(), 100, 0.4f); }},
        {"out of the sight", false, [&] { scene->setActiveCameraWithFOVInterpolation(hip.get(), 100, 1.2f); }},
        {"into the sight without a blend", true, nullptr},
    };
    for (Way const& way : ways) {
        SCOPED_TRACE(way.what);
        // Event 26 only toggles, so each way starts from the opposite state: one that ends in the
        // sight begins outside it.
        if (way.inSightAfter)
            player->ExitIronSight(-1);
        else
            player->EnterIronSight(-1);
        // Entering or leaving the sight by a direct call does not set the mark; the button does.
        ASSERT_FALSE(toggled);
        Press({26});
        ASSERT_EQ(player->IsInIronSight(), way.inSightAfter);
        EXPECT_TRUE(toggled);
        EXPECT_FALSE(player->CanSprint()) << "no sprint while the sight is toggled";
        int frames = 0;
        if (way.startBlend) {
            way.startBlend();
            // The scene moves on by 33 each time, to 33, 66, 99 and 132, and the first value past
            // 100 is the fourth, hence four frames. The limit of 20 ends the loop if the blend
            // never finishes.
            for (; frames < 20 && !(scene->IsInterpolationFOVComplete() && scene->IsInterpolationPositionComplete()); ++frames) {
                // Called before the scene's update, so the HUD still finds the blend running in
                // that frame. The call after the loop is the first to find it finished.
                hud.UpdateCameraControls(33);
                EXPECT_TRUE(toggled) << "frame " << frames << ": the blend still runs";
                scene->update(33.0f, false);
            }
            EXPECT_EQ(frames, 4) << "100 ms in frames of 33 ms";
        }
        hud.UpdateCameraControls(33);
        EXPECT_FALSE(toggled) << "the blend has ended";
    }
    // Without a scene nothing blends: the next frame ends the toggle.
    player->ExitIronSight(-1);
    // Everything that holds the cameras lets go before the scene does: its active camera, its node
    // tree, then the two handles. The lambdas above refer to these variables and are not called
    // again.
    scene->setActiveCamera(nullptr);
    hip->remove();
    sight->remove();
    hip.reset();
    sight.reset();
    scene->clear();
    scene.reset();
    Press({26});
    EXPECT_TRUE(toggled);
    hud.UpdateCameraControls(33);
    EXPECT_FALSE(toggled);
    // The driver is released before the library is shut down.
    driver.reset();
    lumora::exit();
}
