// Object states and their animations: picks from animation tables (alternatives, variants,
// exclusion), idle poses and move directions, names resolved through the resource table into
// the 3D object's animations, and a state's animation at focus gain with its loop and restart
// rules.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/States/CharacterWeaponState.h"
#include "World/Zones/InteractionZone.h"
#include "World/States/IdleState.h"
#include "World/States/InteractionState.h"
#include "World/States/MoveState.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "Data/FileManager.h"
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/world/AnimatedModel.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

namespace gd = vntools::gamedata;
using G = GameObject;

using FakeModel = gametest::AnimatedModel;
using FakeScene = gametest::AnimatedScene;

TEST(AnimTable, PicksAlternativesVariantsAndExclusion)
{
    GameObjectStateAnimId one;
    // With one entry there is nothing else to pick, so 7 comes back although 7 is also the
    // excluded id.
    one.Set({7});
    for (bool flag : {false, true})
        EXPECT_EQ(one.GetAnimId(flag, flag, flag, 7), 7);
    GameObjectStateAnimId variants;
    // The flags say which variants follow the base, in the order one-hand, grip, grip-offset. A
    // missing one leaves no gap: without a grip entry the grip-offset 22 sits at index 2.
    variants.Set({20, 21, 22}, true, false, true);  // base, one-hand, grip-offset
    EXPECT_EQ(variants.GetAnimId(false, true, false, -1), 20) << "no grip variant: the base";
    EXPECT_EQ(variants.GetAnimId(false, false, true, -1), 22);
    EXPECT_EQ(variants.GetAnimId(true, false, false, -1), 21);
    GameObjectStateAnimId empty;
    EXPECT_EQ(empty.GetAnimId(false, false, false, -1), -1);
    GameObjectStateAnimId three;
    three.Set({1, 2, 3});
    // One pick could miss the 2 by chance. Were the exclusion ignored and the three equally
    // likely, all fifty picks would miss it with a chance of (2/3)^50, under two in a billion.
    for (int i = 0; i < 50; ++i) {
        int const id = three.GetAnimId(false, false, false, 2);
        EXPECT_NE(id, 2) << "the excluded one is never repeated";
        EXPECT_TRUE(id == 1 || id == 3);
    }
    // This overload takes a plain index: 5 is past the end and gives -1, while 2 gives the third
    // entry.
    EXPECT_EQ(three.GetAnimId(5), -1);
    EXPECT_EQ(three.GetAnimId(2), 3);
}

struct IdleCase {
    bool calm, crouched, alt, stop;
    int expected;
};

TEST(AnimTable, IdlePosesByStance)
{
    Structs::GameObjectState record;
    record.type = 14;
    IdleState idle(record);
    idle.m_main.Set({1});
    idle.m_secondary.Set({2});
    idle.m_poses[IdleState::kCalm].Set({3});
    idle.m_poses[IdleState::kCrouchedAlt].Set({4});
    idle.m_poses[IdleState::kAlt].Set({5});
    idle.m_poses[IdleState::kCalmStop].Set({6});
    idle.m_poses[IdleState::kStop].Set({7});
    // Each expected number names the table it must come from. Crouched alone uses the secondary
    // table, crouched with alt has a pose of its own, and stop outranks both: crouched, alt and
    // stop together give 7, not 4.
    for (IdleCase c : {IdleCase{false, false, false, false, 1}, IdleCase{false, true, false, false, 2},
                       IdleCase{true, false, false, false, 3}, IdleCase{false, true, true, false, 4},
                       IdleCase{false, false, true, false, 5}, IdleCase{true, false, false, true, 6},
                       IdleCase{false, true, true, true, 7}}) {
        EXPECT_EQ(idle.GetAnimId(c.calm, c.crouched, c.alt, c.stop, false), c.expected)
            << c.calm << c.crouched << c.alt << c.stop;
    }
    // An empty table counts as a missing pose. With calm and alt both asked for, the choice moves
    // on to alt's 5 and does not drop to the main table's 1.
    idle.m_poses[IdleState::kCalm].Set({});
    EXPECT_EQ(idle.GetAnimId(true, false, true, false, false), 5) << "no calm pose: the alternative";
}

struct DirCase {
    float x, z;
    int expected;
};

TEST(AnimTable, MoveDirectionChoosesMixOrTable)
{
    Structs::GameObjectState record;
    record.type = 13;
    MoveState move(record);
    move.m_main.Set({1});
    move.m_tables[MoveState::kBackward].Set({2});
    move.m_tables[MoveState::kSideMinusX].Set({3});
    move.m_tables[MoveState::kSidePlusX].Set({4});
    // Slot i holds 100 + i, so an expected id shows the slot picked. Without the one-hand flag the
    // four diagonals take the even slots; with it, +x +z takes 101 instead of 100.
    for (int i = 0; i < MoveState::kBlended; ++i)
        move.m_blended[i] = 100 + i;
    // A component of 0.05 still counts as straight, so those directions use a single table; real
    // diagonals take a mix.
    for (DirCase c : {DirCase{0.05f, 1, 1}, DirCase{0, -1, 2}, DirCase{-1, 0.05f, 3}, DirCase{1, 0, 4},
                      DirCase{1, 1, 100}, DirCase{-1, 1, 102}, DirCase{1, -1, 104}, DirCase{-1, -1, 106}}) {
        float speed = 0, fw = 0, sw = 0;
        EXPECT_EQ(move.GetAnimFromDir({c.x, 0, c.z}, false, speed, fw, sw), c.expected) << c.x << "," << c.z;
        EXPECT_NEAR(fw + sw, 1.0f, 1e-6f);
    }
    float speed = 0, fw = 0, sw = 0;
    EXPECT_EQ(move.GetAnimFromDir({1, 0, 1}, true, speed, fw, sw), 101) << "the one-hand mix";
    // Two unit motions at right angles, weighted 0.5 each, add up to a length of sqrt(0.5), about
    // 0.707; a speed of about 1.414 brings that back to 1.
    EXPECT_NEAR(speed, 1.0f / std::sqrt(0.5f), 1e-5f);
}

// The members' order matters: the world is built on the scene, and the manager is a reference to
// the one the world creates, so both must be declared before it.
struct Animated : ::testing::Test {
    // Writes one state machine and a fixed set of animation files, starts the FileManager on them
    // and returns the machine's resource id. Tests call it before Add, because an object is given
    // its machine by that id and animation names are resolved through the same table. The
    // animation files contain just "x", since the tests go by their names.
    int Write(std::vector<gd::MachineState> const& states)
    {
        std::vector<gd::File> files = {{{"data/sm/door.sm", "machine_door"}, gd::StateMachineFile(states)}};
        // The guard has no grip variant and the arms have the base alone; the tests of variants
        // and of actors count on this.
        for (char const* anim : {"door_open_lsdb", "door_shut_lsdb", "door_loop_lsdb", "guard_aim_lsdb",
                                 "guard_aim_1h_lsdb", "guard_aim_gripoffset_lsdb", "arms_aim_lsdb"})
            files.push_back({{std::string("data/anims/") + anim + ".bin", anim}, "x"});
        EXPECT_TRUE(folder.WriteGameData(files));
        EXPECT_TRUE(FileManager::Init());
        return FileManager::s_mgr->_GetId("machine_door");
    }
    // The name doubles as the animation prefix, so "door_" with a state's "open" leads to
    // door_open_lsdb. A negative machine leaves the object's list of machines empty, and a meshId
    // of -1 gives an object without a model.
    G* Add(char const* name, int machine, int type = 0, char const* baseAnim = "", int meshId = 5)
    {
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        r->baseAnim = baseAnim;
        r->type = type;
        r->animPrefix = name;
        r->meshId = meshId;
        if (machine >= 0)
            r->stateMachineIds = {machine};
        auto* o = new G(type, nullptr, &world);
        o->Load(std::move(r));
        manager.Add(o, false);
        return o;
    }

    gametest::GameDataFolder folder;
    FakeScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Animated, NamesResolveThroughTheResourceTableWithVariants)
{
    Write({gd::ObjectState(9, {}, {})});
    G* guard = Add("guard_", -1, 8);
    GameObjectStateAnimId table;
    // The name is in capitals and the files are not: the lookup ignores case.
    EXPECT_EQ(table.ResolveAnims("AIM", *guard), 3) << "base, one-hand, grip-offset";
    EXPECT_TRUE(table.HasOneHand());
    EXPECT_FALSE(table.HasGrip());
    EXPECT_TRUE(table.HasGripOffset());
    EXPECT_EQ(table.GetAnimId(false, false, true, -1), table.GetAnimId(2));
    G* door = Add("door_", -1);
    GameObjectStateAnimId plain;
    // There is an aim for the guard and for the arms, but the object's own prefix is part of the
    // name looked up, so the door gets none.
    EXPECT_EQ(plain.ResolveAnims("aim", *door), 0) << "an unknown name resolves to nothing";
    EXPECT_EQ(plain.ResolveAnims("open", *door), 1);
    GameObjectStateAnimId special;
    EXPECT_EQ(special.ResolveAnims("&", *door), 1);
    EXPECT_EQ(special.GetAnimId(0), 1) << "the base animation's index";
    GameObjectStateAnimId wild;
    EXPECT_EQ(wild.ResolveAnims("*", *door), 3) << "every animation of the folder with the prefix";
}

TEST_F(Animated, FocusGainPlaysOnceOrLoopsAndDoesNotRestartAnUnfinishedAnimation)
{
    constexpr int kAnimFinished = 20;
    gd::ObjectStateFields open;
    // Speed is in percent: 200 plays twice as fast, and the blend time becomes 200 * 200 / 100 =
    // 400.
    open.anim = "open";
    open.blendTime = 200;
    open.speed = 200;
    gd::ObjectStateFields loop;
    loop.anim = "loop";
    gd::ObjectStateFields again;
    again.anim = "loop";
    // Each pair is a condition and the index of the state it leads to: the first state goes to the
    // second when its animation finishes, and the other two lead to each other. Neither of those
    // waits for an animation's end, which is why the second one loops.
    int const id = Write({gd::ObjectState(9, {{kAnimFinished, 1}}, open),
                          gd::ObjectState(9, {{46, 2}}, loop),
                          gd::ObjectState(9, {{47, 1}}, again)});
    G* door = Add("door_", id);
    auto* model = static_cast<FakeModel*>(door->Get3DObject());
    ASSERT_NE(model, nullptr);
    door->Update(100);
    int const openAnim = model->GetCurrentAnim();
    EXPECT_GE(openAnim, 10);
    EXPECT_EQ(model->GetBlendTime(), 400) << "blend time scaled by the state's speed";
    EXPECT_FALSE(model->IsAnimLooping()) << "a transition waits for its end: played once";
    // The first update of 100 counted as 200 and this one adds 600; at 800 the animation is still
    // unfinished, so the state must hold.
    door->Update(300);  // 600 ms at double speed: 800 in all
    EXPECT_EQ(door->GetStateMachine()->GetCurrentStateType(), 9);
    EXPECT_EQ(model->GetCurrentAnim(), openAnim);
    // Another 400 makes 1200, past the end. After the short update that follows, the next state's
    // animation must be playing.
    door->Update(200);  // finished
    door->Update(10);
    int const loopAnim = model->GetCurrentAnim();
    EXPECT_NE(loopAnim, openAnim);
    EXPECT_TRUE(model->IsAnimLooping()) << "no end-of-animation condition: it loops";
    door->Update(2500);
    EXPECT_FALSE(model->IsAnimFinished());
    // Counting the switches shows a restart that the index alone would hide, since the third state
    // names the same "loop" as the second.
    int const switches = model->switches;
    door->Trigger(nullptr, 0, nullptr);
    door->Update(10);
    door->Update(10);
    EXPECT_EQ(model->switches, switches) << "the same animation, unfinished: not restarted";
    EXPECT_EQ(model->GetCurrentAnim(), loopAnim);
}

TEST_F(Animated, BaseAnimationIsPreloadedAndPlayedByAStateNamingIt)
{
    gd::ObjectStateFields base;
    base.anim = "&";
    int const id = Write({gd::ObjectState(9, {}, base)});
    G* door = Add("door_", id, 0, "LOOP");
    door->PreloadBaseAnimations();
    auto* model = static_cast<FakeModel*>(door->Get3DObject());
    // FindAnim gives a negative index for an animation the model has not loaded. No update has run
    // yet, so one found here comes from the preload; the capitals of "LOOP" do not matter either.
    int const loop = model->FindAnim(FileManager::s_mgr->_GetId("door_loop_lsdb"));
    ASSERT_GE(loop, 0);
    EXPECT_EQ(door->GetBaseAnimId(), loop);
    door->Update(10);
    EXPECT_EQ(model->GetCurrentAnim(), loop);
}

// The level's load preloads every object's base animation (interaction zones preload theirs on
// their actors) and then gives each model its animation usage.
TEST_F(Animated, TheLevelPreloadsBaseAnimationsThenMarksAnimationUsage)
{
    Write({gd::ObjectState(9, {}, {})});
    G* door = Add("door_", -1, 0, "LOOP");
    // A plain GameObject with the zone's type number: the preload has to pass it over by its type,
    // although it names the same base animation as the door.
    G* zone = Add("door_", -1, G::kTypeInteractionZone, "LOOP");
    for (G* o : {door, zone})
        o->m_initialFlags = G::ANIMATORS;
    world.PreloadAnims();
    auto* model = static_cast<FakeModel*>(door->Get3DObject());
    int const loop = model->FindAnim(FileManager::s_mgr->_GetId("door_loop_lsdb"));
    ASSERT_GE(loop, 0);
    EXPECT_EQ(door->GetBaseAnimId(), loop);
    EXPECT_EQ(model->usage, 4u);
    auto* zoneModel = static_cast<FakeModel*>(zone->Get3DObject());
    EXPECT_EQ(zone->GetBaseAnimId(), -1) << "a zone's animations are its actors'";
    EXPECT_EQ(zoneModel->usage, 4u);
}

// An interaction zone finds its animation in its actor's model as the level loads: the
// character whose animation prefix is the zone's actor name (case aside), or the player's arms
// for a zone of the player's; without an actor it finds nothing.
TEST_F(Animated, InteractionZonesPreloadTheirAnimationOnTheirActors)
{
    Write({gd::ObjectState(9, {}, {})});
    G* player = Add("player_", -1, G::kTypeCharacter);
    world.SetPlayer(player);
    G* arms = Add("arms_", -1, G::kTypeFPArms);
    arms->m_owner = player;
    G* other = Add("other_arms_", -1, G::kTypeFPArms);
    // A character of the actor's name without a model, listed first, is never the actor.
    G* ghost = Add("guard_", -1, G::kTypeCharacter, "", -1);
    ASSERT_EQ(ghost->Get3DObject(), nullptr);
    G* guard = Add("GUARD_", -1, G::kTypeCharacter);
    // Makes real InteractionZones, which Add cannot, since their record has fields of its own. The
    // restriction decides where the actor is looked for: 1 means the player's arms, while 0 and 2
    // find a character by name.
    auto zone = [this](char const* actor, int restriction) {
        auto r = std::make_unique<Structs::InteractionZone>();
        r->name = "zone";
        r->type = G::kTypeInteractionZone;
        r->interactionAnim = "aim";
        r->interactionName = actor;
        r->playerRestriction = restriction;
        auto* z = new InteractionZone(G::kTypeInteractionZone, nullptr, &world);
        z->Load(std::move(r));
        manager.Add(z, false);
        return z;
    };
    struct Case {
        InteractionZone* zone;
        G* actor;  // null: none
        char const* anim;
    } const cases[] = {
        {zone("guard_", 0), guard, "guard_aim_lsdb"},
        {zone("Guard_", 2), guard, "guard_aim_lsdb"},
        {zone("arms_", 1), arms, "arms_aim_lsdb"},
        {zone("nobody_", 0), nullptr, nullptr},
    };
    auto loadedIn = [](G* model, char const* anim) {
        return static_cast<FakeModel*>(model->Get3DObject())->FindAnim(FileManager::s_mgr->_GetId(anim)) >= 0;
    };
    // Checked before the preload, so that the animations found later can be put down to it.
    EXPECT_FALSE(loadedIn(guard, "guard_aim_lsdb"));
    EXPECT_FALSE(loadedIn(arms, "arms_aim_lsdb"));
    world.PreloadAnims();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.zone->InteractionName());
        if (!c.actor) {
            EXPECT_EQ(c.zone->InteractionAnim().Count(), 0);
            continue;
        }
        EXPECT_GE(c.zone->InteractionAnim().Count(), 1);
        EXPECT_TRUE(loadedIn(c.actor, c.anim));
        // An animation index belongs to one model, so the zone must hold the index from its
        // actor's model.
        EXPECT_EQ(c.zone->InteractionAnim().GetAnimId(0),
                  static_cast<FakeModel*>(c.actor->Get3DObject())->FindAnim(FileManager::s_mgr->_GetId(c.anim)));
    }
    EXPECT_TRUE(static_cast<FakeModel*>(other->Get3DObject())->loaded.empty()) << "arms the player does not own";
    // The player's zone loads into the arms and leaves the player's own model alone.
    EXPECT_TRUE(static_cast<FakeModel*>(player->Get3DObject())->loaded.empty());
}

TEST_F(Animated, WeaponAnimationsAreSortedByWeaponClass)
{
    std::vector<gd::File> files;
    for (char const* anim : {"aim_rifle", "aim_rifle_long", "aim_rifle_grip", "aim_pistol", "aim_rifle_grip_x"})
        files.push_back({{std::string("data/anims/") + anim + ".bin", anim}, "x"});
    ASSERT_TRUE(folder.WriteGameData(files));
    ASSERT_TRUE(FileManager::Init());
    auto id = [](char const* name) { return FileManager::s_mgr->_GetId(name); };
    // Longer names go in before the shorter ones they extend, so taking the first match instead of
    // the shortest would fail.
    GameObjectStateAnimId::AnimNames names;
    for (char const* anim : {"aim_rifle_long", "aim_rifle_grip_x", "aim_rifle", "aim_rifle_grip", "aim_pistol"})
        names.ids[names.count++] = id(anim);
    GameObjectStateAnimId::AnimNames sorted;
    CharacterWeaponState::SortByWeaponIds({{3, "rifle"}, {5, "smg"}, {7, "pistol"}}, names, sorted);
    EXPECT_EQ(sorted.count, CharacterWeaponState::kEntries);
    // Class n has its entry at n and its grip entry at n + 32: rifle is class 3, so its two are at
    // 3 and 35.
    EXPECT_EQ(sorted.ids[3], id("aim_rifle")) << "the shortest without grip";
    EXPECT_EQ(sorted.ids[3 + 32], id("aim_rifle_grip")) << "the shortest with grip";
    EXPECT_EQ(sorted.ids[5], -1) << "a pattern that matches nothing";
    EXPECT_EQ(sorted.ids[5 + 32], -1);
    EXPECT_EQ(sorted.ids[7], id("aim_pistol"));
    EXPECT_EQ(sorted.ids[7 + 32], -1);

    Structs::GameObjectState record;
    record.type = 20;
    CharacterWeaponState weapon(record);
    std::vector<int> table(CharacterWeaponState::kEntries, -1);
    table[3] = 30;
    table[3 + 32] = 31;
    table[7] = 70;
    weapon.m_main.Set(table);
    EXPECT_EQ(weapon.GetAnimIdFromWeapon(3, true), 31);
    EXPECT_EQ(weapon.GetAnimIdFromWeapon(7, true), 70) << "no grip entry: the class's";
    EXPECT_EQ(weapon.GetAnimIdFromWeapon(40, false), -1);
    InteractionState interaction(record);
    GameObjectStateAnimId replacement;
    replacement.Set({9, 8});
    interaction.SetInteractionAnim(replacement);
    EXPECT_EQ(interaction.m_main.Count(), 2);
}

TEST(ModuleWord, NibblesOfTheChoiceAreRepeatedInTheUpperBits)
{
    struct Case {
        int resolved, word;
    };
    // The low three nibbles stay. The second is repeated in bits 12 to 19 and the third in bits 20
    // to 27, so 0xA50 gives 0xAA55A50. Whatever stood in those bits is dropped, as 0x0FFFF000
    // giving 0 shows. The lowest nibble is not repeated and the top four bits pass through, as
    // with 0x7000000F.
    for (Case c : {Case{0, 0}, Case{0x0F0, 0x00FF0F0}, Case{0xA50, 0xAA55A50}, Case{0x7000000F, 0x7000000F},
                   Case{0x0FFFF000, 0}, Case{static_cast<int>(0xF0000123), static_cast<int>(0xF1122123)}}) {
        EXPECT_EQ(GameObject::ModuleWord(c.resolved), c.word) << std::hex << c.resolved;
    }
}

TEST_F(Animated, SynchronisingCopiesThePlaceToTheModel)
{
    Write({gd::ObjectState(9, {}, {})});
    G* door = Add("door_", -1);
    door->m_position = G::vec3(1, 2, 3);
    door->m_rotation = G::vec3(0.1f, 0.2f, 0.3f);
    door->m_flags = G::VISIBLE;
    EXPECT_EQ(door->Get3DObject()->GetModules(), 0) << "chosen when the model was made";
    door->Synchronize3dObject();
    LevelSceneObject::Place const& place = door->Get3DObject()->GetPlace();
    EXPECT_EQ(place.position[2], 3.0f);
    EXPECT_EQ(place.rotation[1], 0.2f);
    EXPECT_TRUE(place.visible);
    EXPECT_FALSE(door->m_status & G::DIRTY);
}

// The model's animation usage takes bit 2 for an object whose loaded flags ask for animators and
// bit 1 as well for the extra blenders; the flags the object has now do not count.
TEST_F(Animated, AnimationUsageFollowsTheLoadedAnimatorFlags)
{
    Write({gd::ObjectState(9, {}, {})});
    struct Case {
        std::uint32_t initialFlags;
        bool keepsUsage;
        unsigned usageBefore, usageAfter;
    };
    constexpr std::uint32_t kOn = G::ANIMATORS, kExtra = G::ANIMATORS_EXTRA;
    // ANIMATORS alone adds 4, and with the extra flag it is 4 + 2 = 6. The bits are added to what
    // is there: 0x11 | 4 = 0x15.
    Case const cases[] = {
        {0, true, 0, 0},
        {kOn, true, 0, 4},
        {kOn | kExtra, true, 0, 6},
        {kExtra, true, 0, 0},  // extra blenders without animators ask for nothing
        {kOn, true, 0x11, 0x15},  // other bits are kept
        {kOn | kExtra, false, 0, 0},  // a model that keeps no usage
    };
    for (Case const& c : cases) {
        G* door = Add("door_", -1);
        auto* model = static_cast<FakeModel*>(door->Get3DObject());
        ASSERT_NE(model, nullptr);
        model->keepsUsage = c.keepsUsage;
        model->usage = c.usageBefore;
        door->m_initialFlags = c.initialFlags;
        // Both flags are on in the object's present state in every case, so a marking that read
        // them would give 6 even where the loaded flags are 0.
        door->m_flags = kOn | kExtra;
        door->InitAnimationUsage();
        EXPECT_EQ(model->usage, c.usageAfter) << std::hex << c.initialFlags;
    }
    G bare(0, nullptr, nullptr);
    bare.m_initialFlags = kOn;
    bare.InitAnimationUsage();  // no model: nothing to mark
}

} // namespace

namespace {

TEST(BackgroundAnim, AdvancesByFractionsWrapsAndKeepsItsTimeOverASwitch)
{
    FakeModel model(1);
    EXPECT_FALSE(model.UpdateBackgroundAnim(400.0f));  // nothing plays: no time passes
    EXPECT_EQ(model.GetBackgroundAnimTime(), 0.0f);
    model.SwitchBackgroundAnim(12, 132);
    EXPECT_EQ(model.GetCurrentBackgroundAnim(), 12);
    EXPECT_EQ(model.GetBackgroundBlendTime(), 132);
    EXPECT_EQ(model.GetCurrentAnim(), -1);  // the main animation is apart
    // Quarters are exact in a float: three steps of 300.25 give 900.75, where whole steps of 300
    // would give 900.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(model.UpdateBackgroundAnim(300.25f));
    EXPECT_FLOAT_EQ(model.GetBackgroundAnimTime(), 900.75f);
    // 900.75 + 300.25 = 1201, past the length of 1000, so the call answers true and the time
    // becomes 201.
    EXPECT_TRUE(model.UpdateBackgroundAnim(300.25f));
    EXPECT_FLOAT_EQ(model.GetBackgroundAnimTime(), 201.0f);
    // A jump of many cycles lands at its phase.
    EXPECT_TRUE(model.UpdateBackgroundAnim(5099.0f));
    // 201 + 5099 = 5300, which is five full cycles and 300 over.
    EXPECT_NEAR(model.GetBackgroundAnimTime(), 300.0f, 0.01f);
    // Zero and negative steps change nothing: the time read after the switch below is still 300.
    EXPECT_FALSE(model.UpdateBackgroundAnim(0.0f));
    EXPECT_FALSE(model.UpdateBackgroundAnim(-50.0f));
    model.SwitchBackgroundAnim(13, 132);
    EXPECT_NEAR(model.GetBackgroundAnimTime(), 300.0f, 0.01f);
    model.SetBackgroundMixedAnimWeight(0.25f, 0.75f);
    EXPECT_EQ(model.GetBackgroundMixedAnimWeight(0), 0.25f);
    EXPECT_EQ(model.GetBackgroundMixedAnimWeight(1), 0.75f);
    model.SetMotionFilterEnabled(true);
    EXPECT_TRUE(model.IsMotionFilterEnabled());
    model.SwitchBackgroundAnim(-1, 0);
    EXPECT_EQ(model.GetCurrentBackgroundAnim(), -1);
    EXPECT_FALSE(model.UpdateBackgroundAnim(100.0f));
}

}  // namespace
