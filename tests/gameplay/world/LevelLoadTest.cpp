// A generated level loads through the gameplay state's stages and the world's 25 stages in
// order, runs frames and unloads, leaving no object of the level alive; a level whose file is
// missing or damaged fails at the stage that reads it, logs the file and leaves nothing behind.
#include "LevelFolder.h"
#include "support/GameplayStateHost.h"

#include "App/LoadingState.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Context/GameCharacterContext.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "InGame/Gameplay.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"
#include "AI/PathFindingGrid.h"
#include "World/World.h"
#include "World/LevelData/LevelResource.h"
#include "World/LevelData/WorldDescriptor.h"
#include "vecta/Library.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"
#include "vnf/console/Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

// Default member initializers read the live counters, so constructing one takes a snapshot at that
// moment. A test keeps one from before the level is loaded and compares it with a fresh
// LiveCounts() afterwards, which tolerates objects that were already alive.
struct LiveCounts {
    int worlds = World::LiveCount();
    int objects = GameObject::LiveCount();
    int scenes = LevelSceneObject::LiveCount();
    int grids = PathFindingGrid::LiveCount();
    int descriptors = WorldDescriptor::LiveCount();
    int huds = GameplayHud::LiveCount();
    // Memberwise comparison, so a counter added to the struct takes part at once; the printer
    // below has to be extended by hand.
    bool operator==(LiveCounts const&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print both
// snapshots when a comparison fails, which tells which kind of object was left over.
std::ostream& operator<<(std::ostream& out, LiveCounts const& c)
{
    return out << "worlds " << c.worlds << " objects " << c.objects << " scenes " << c.scenes << " grids " << c.grids
               << " descriptors " << c.descriptors << " huds " << c.huds;
}

// Global because the sink is a plain function that carries no object with it. The text stays after
// a LogCapture is destroyed and is emptied when the next one is made.
std::string gLog;

// Appends the text exactly as it arrives and adds no line break, so any newline in gLog came from
// the game's own logging.
void Capture(char const* text)
{
    gLog += text;
}

// Captures what the game logs while it lives.
class LogCapture {
public:
    // Keeps the previous sink and output switch for the destructor. The log is emptied and the
    // sink put in place before output is switched on, so the first line logged already lands in
    // gLog.
    LogCapture()
    {
        gLog.clear();
        m_sink = vnf::detail::SetConsoleSink(Capture);
        m_output = vnf::Console::SetOutputDebugString(true);
    }
    // Puts the two settings back in reverse order: output returns to its former state while
    // Capture is still the sink, then the former sink comes back.
    ~LogCapture()
    {
        vnf::Console::SetOutputDebugString(m_output);
        vnf::detail::SetConsoleSink(m_sink);
    }

private:
    vnf::detail::ConsoleSink m_sink;
    bool m_output;
};

// The load driven as the loading state drives it: once per frame until it answers true.
struct LoadTrace {
    std::vector<int> steps;       // the gameplay state's label after each call
    std::vector<int> worldSteps;  // the world's label after each call that ran its load
    int freshWorlds = 0;          // calls that ran a new world's first stage
};

// Starts the load and calls LoadWorld until it answers true, noting the labels after each call.
// True means that loading is over, not that it worked, so callers check LoadFailed() before they
// touch the world.
LoadTrace LoadLevel(Gameplay& gameplay)
{
    LoadTrace trace;
    gameplay.StartLoadWorld();
    // The bound turns a load that never finishes into failed expectations instead of a hang. An
    // ordinary level needs 37 calls, and one whose world is loaded twice needs more, still well
    // under 200.
    for (int call = 0; call < 200; ++call) {
        bool const done = gameplay.LoadWorld();
        // Recorded before the exit test below, so the label of the finishing call is part of the
        // trace too.
        trace.steps.push_back(gameplay.LoadStep());
        int const label = trace.steps.back();
        World const* world = gameplay.GetWorld();
        // The world's label is followed just under the gameplay labels that drive a world's load:
        // 961 and 965 for the first world, 980 and 985 for a second one. A world that was made but
        // has run no stage yet has step 0 and is skipped.
        if (world && world->LoadStep() > 0 && (label == 961 || label == 965 || label == 980 || label == 985)) {
            // When the world's label did not move since the last entry, it is not entered again.
            // This matters at 980 and 985 of an ordinary level, where the finished world still
            // shows its last stage. The first stage, 313, is entered whenever it is seen.
            if (trace.worldSteps.empty() || trace.worldSteps.back() != world->LoadStep() || world->LoadStep() == 313)
                trace.worldSteps.push_back(world->LoadStep());
            // Adds one when the world stands at its first stage, so a level that builds its world
            // twice ends with 2.
            trace.freshWorlds += world->LoadStep() == 313;
        }
        if (done)
            break;
    }
    return trace;
}

// Walks the manager's linked list from head to end. Unspawned and pooled objects are in that list
// as well, so they count.
int CountObjects(GameObjectManager const& objects)
{
    int n = 0;
    for (GameObject* o = objects.Head(); o; o = o->m_next)
        ++n;
    return n;
}

// Loads a level whose plain objects have state machines, runs frames until their scripts have
// acted, then feeds script instructions straight to one object and reads what reached the HUD, the
// world and the level's statistics. Later parts depend on state left by earlier ones, so their
// order matters.
TEST(LevelLoad, PlainObjectsRunTheirStateMachinesWithTheWorld)
{
    gd::LevelOptions options;
    options.objectMachines = true;
    gametest::LevelFolder folder(options);
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    LoadLevel(gameplay);
    // Has to stop the test here: after a failed load GetWorld() is null and the next line
    // dereferences it.
    ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
    World& world = *gameplay.GetWorld();
    // Gaining focus is what starts the loaded world; the updates below count on it.
    gameplay.FocusGain();
    std::vector<GameObject*> plain;
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_type == 0 && o->GetStateMachine())
            plain.push_back(o);
    // Without this an empty list would let the loops below pass without checking anything, and
    // plain.front() would have no element to return.
    ASSERT_FALSE(plain.empty());
    // After one frame the objects are active but their script value is still 0. Six more frames
    // bring the total to seven, 7 * 33 = 231 ms of play, by which time the value has become 7.
    gameplay.Update(33);
    for (GameObject* o : plain) {
        EXPECT_TRUE(o->m_flags & GameObject::ACTIVE) << o->GetName();
        EXPECT_EQ(o->m_scriptValue, 0) << o->GetName();
    }
    for (int frame = 0; frame < 6; ++frame)
        gameplay.Update(33);
    for (GameObject* o : plain)
        EXPECT_EQ(o->m_scriptValue, 7) << o->GetName();
    // HUD instructions reach the gameplay state's HUD: 1 shows an element, anything else hides it.
    ASSERT_NE(gameplay.GetHud(), nullptr);
    plain.front()->ProcessScriptInstruction(319, 1);
    EXPECT_TRUE(gameplay.GetHud()->IsElementActive(11));
    plain.front()->ProcessScriptInstruction(319, 2);
    EXPECT_FALSE(gameplay.GetHud()->IsElementActive(11));
    // The look limits: a range of arg degrees (half of it each side), limit A's centre.
    GameplayHud::ScriptLookLimit const& limit = gameplay.GetHud()->m_scriptLookLimit;
    // 90 degrees leave 45 on each side, and 45 * pi / 180 = 0.7853982. The reference limit stays
    // bound to the HUD's own record, so each check reads what the latest instruction wrote.
    plain.front()->ProcessScriptInstruction(370, 90);
    EXPECT_EQ(limit.limit, 1);
    EXPECT_NEAR(limit.halfRange, 0.7853982f, 1e-5f);
    plain.front()->ProcessScriptInstruction(367, -5);
    EXPECT_EQ(limit.limit, 0);
    EXPECT_EQ(limit.halfRange, -1.0f) << "a negative range frees the view";
    // The angle is converted to radians and not wrapped: 270 degrees give 3 * pi / 2 = 4.712389,
    // not the equivalent -pi / 2.
    plain.front()->ProcessScriptInstruction(368, 270);
    EXPECT_NEAR(limit.centre, 4.712389f, 1e-5f);
    EXPECT_EQ(limit.blendMs, 500);
    // Sets the same centre as 368 but at once: 30 degrees are pi / 6 = 0.5235988, and the blend
    // time drops from 500 ms to 0.
    plain.front()->ProcessScriptInstruction(369, 30);
    EXPECT_NEAR(limit.centre, 0.5235988f, 1e-5f);
    EXPECT_EQ(limit.blendMs, 0);
    // The radio, the countdown (in seconds) and the timed bar.
    std::vector<std::string>& calls = gameplay.GetHud()->m_scriptCalls;
    // m_scriptCalls grows with each call the HUD receives, so it is emptied before a group whose
    // calls are compared as a whole.
    calls.clear();
    // The countdown's argument is in seconds and the HUD takes milliseconds: 90 becomes 90000,
    // while 0x7fffffff times 1000 does not fit an int and is held at 2147483647.
    for (auto [opcode, arg] : std::vector<std::pair<int, int>>{{298, 12}, {299, 0}, {300, 3}, {301, 90}, {301, 0x7fffffff},
                                                              {302, 0}, {303, 2}, {305, 4000}, {306, 0}, {307, 0},
                                                              {308, 1}, {309, 77}})
        plain.front()->ProcessScriptInstruction(opcode, arg);
    // Comparing whole vectors checks order as well as content. Twelve instructions leave eleven
    // entries, because 302 and 303 together account for the single PauseTimer 1.
    EXPECT_EQ(calls, (std::vector<std::string>{"StartDialog 12", "StopDialog 0", "SetDialogFace 3", "StartTimer 90000",
                                               "StartTimer 2147483647", "PauseTimer 1", "StartProgressBar 4000",
                                               "StopProgressBar 0", "PauseProgressBar 0", "ShowProgressBar 1",
                                               "SetProgressBarInfo 77"}));
    // Markers over a manned turret: on for any non-zero argument.
    calls.clear();
    for (int arg : {1, 0, -3})
        plain.front()->ProcessScriptInstruction(27, arg);
    EXPECT_EQ(calls, (std::vector<std::string>{"ForceShowObjectivesInTurretMode 1", "ForceShowObjectivesInTurretMode 0",
                                               "ForceShowObjectivesInTurretMode 1"}));
    // The HUD's other script calls, one row per opcode: blinks (1 starts, anything else
    // stops), warnings shown until hidden, hints, the stick, the detonator, the gunship's
    // display, the air strike's recovery and selector, the named controls, a vehicle's
    // display, the switches turned on whatever the argument, and limit B's centre.
    struct HudRow {
        // One instruction and the single entry it must leave in m_scriptCalls.
        int opcode, arg;
        char const* call;
    };
    // Arguments are treated differently from row to row. 328 activates for 1 and deactivates for
    // 2, whereas 227 activates for any non-zero value, -2 included, and deactivates for 0. 257
    // turns 4 into 1, but 292 passes its 3 on unchanged.
    HudRow const hudRows[] = {
        {329, 1, "StartBlink 0 1"},   {329, 0, "StopBlink 0"},      {330, 1, "StartBlink 1 1"},
        {331, 1, "StartBlink 11 1"},  {332, 1, "StartBlink 3 1"},   {333, 2, "StopBlink 10"},
        {334, 1, "StartBlink 4 1"},   {335, 1, "StartBlink 6 1"},   {336, 1, "StartBlink 7 1"},
        {337, -1, "StopBlink 5"},     {340, 1, "StartBlink 9 1"},   {341, 1, "StartBlink 12 1"},
        {341, 0, "StopBlink 12"},     {281, 55, "ShowWarningMessage 1 55 -1"},
        {282, 56, "ShowWarningMessage 0 56 -1"},                    {283, 9, "ShowHint 9"},
        {284, 0, "HideHint 0"},       {257, 0, "ActivateJoystick 0"}, {257, 4, "ActivateJoystick 1"},
        {292, 3, "ActivateDetonator 3"}, {316, 0, "ActivateAC130Display 0"},
        {221, 0, "SetAirStrikeRecoveryTimer 0"},
        {328, 1, "ActivateButton ExitTurret 1"},  {328, 2, "DesactivateButton ExitTurret 0"},
        {342, 1, "StartBlink weapon_selector_AC130 1"}, {342, 0, "StopBlink weapon_selector_AC130"},
        {343, 1, "StartBlink AC130_InvertColor 1"},      {343, 5, "StopBlink AC130_InvertColor"},
        {344, 2, "AnimateElement Thumbstick_move 2 0"},  {349, 1, "AnimateElement weapon_selector 1 0"},
        {354, 3, "AnimateElement upDown 3 0"},           {355, 4, "AnimateElement Thumbstick_move 4 1"},
        {361, 0, "AnimateElement Fire 0 1"},             {365, 7, "AnimateElement upDown 7 1"},
        {437, 1, "SetVehicleDisplaySwitch 0 1"},         {437, 0, "SetVehicleDisplaySwitch 0 1"},
        {438, 9, "SetVehicleDisplaySwitch 1 1"},         {439, 0, "ActivateVehicleDisplay 0"},
        {227, 1, "ActivateButton airstrike_selector 1"}, {227, -2, "ActivateButton airstrike_selector 1"},
        {227, 0, "DesactivateButton airstrike_selector 0"},
        {31, 0, "SetCameraRecenterSwitch 1"},            {304, 0, "SetTimerDisplaySwitch 1"},
        {373, 0, "SetMovementSwitch 0 1"},               {374, 7, "SetMovementSwitch 1 1"},
    };
    // Has to be read before the table runs, since the first row with opcode 227 changes the answer
    // for good; even the row that deactivates the selector leaves it true.
    EXPECT_FALSE(world.IsAirStrikeSelectorShown());
    for (HudRow const& row : hudRows) {
        // Emptied for each row, so the comparison with a one-entry vector also fails when an
        // instruction makes a second call or none.
        calls.clear();
        plain.front()->ProcessScriptInstruction(row.opcode, row.arg);
        EXPECT_EQ(calls, std::vector<std::string>{row.call}) << row.opcode << " " << row.arg;
    }
    // The selector taken away takes a grenade from the player's hand first; from the first
    // selector row on, the level offers air strikes.
    EXPECT_TRUE(world.IsAirStrikeSelectorShown());
    {
        // Declared before the character that is built with it, so it is destroyed after that
        // character.
        CharacterContext characters;
        Character grabbing(GameObject::kTypeCharacter, nullptr, &world, &characters);
        GameObject* const levelPlayer = world.GetPlayer();
        world.SetPlayer(&grabbing);
        // This action makes the difference: the same instruction in the table above, run with the
        // level's own player, left the deactivation as its only entry.
        grabbing.SetAction(Character::ACTION_GRAB_GRENADE);
        calls.clear();
        plain.front()->ProcessScriptInstruction(227, 0);
        EXPECT_EQ(calls, (std::vector<std::string>{"ReleaseGrenade 0", "DesactivateButton airstrike_selector 0"}));
        // The character is local to this block, so the world must stop pointing at it before the
        // block ends.
        world.SetPlayer(levelPlayer);
    }
    // The player's pick-ups reach the game's HUD.
    calls.clear();
    // The context is handed no HUD, yet its calls land in the same list, which shows that it finds
    // the running gameplay state's HUD by itself.
    GameCharacterContext game;
    game.ShowAmmos(1, 25);
    EXPECT_EQ(calls, std::vector<std::string>{"ShowAmmos 1 25"});
    // A turret grabbed and released switches the game's HUD there and back.
    calls.clear();
    // Grabbing and releasing each leave one entry, and the context's own turretDisplay flag must
    // be false again afterwards.
    game.ActivateTurretDisplay(true);
    game.ActivateTurretDisplay(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"ActivateTurretDisplay 0", "ActivateNormalDisplay 0"}));
    EXPECT_FALSE(game.turretDisplay);
    // The air strike's reset also forgets the tanks it destroyed.
    world.GetLevelStats().tankKillsWithAirStrike = 3;
    plain.front()->ProcessScriptInstruction(221, 0);
    EXPECT_EQ(world.GetLevelStats().tankKillsWithAirStrike, 0);
    // Limit B's pair works like A's 368 and 369: 371 moves the centre over 500 ms, here to 90
    // degrees = pi / 2 = 1.5707964, and 372 sets it without a blend. The limit field reads 1 for B
    // and 0 for A.
    plain.front()->ProcessScriptInstruction(371, 90);
    EXPECT_EQ(limit.limit, 1);
    EXPECT_NEAR(limit.centre, 1.5707964f, 1e-5f);
    EXPECT_EQ(limit.blendMs, 500);
    plain.front()->ProcessScriptInstruction(372, 45);
    EXPECT_EQ(limit.limit, 1);
    EXPECT_EQ(limit.blendMs, 0);
    // The conditions that ask the HUD: the countdown's remaining time and a grenade nearby.
    Structs::GameObjectState record;
    GameObjectState state{record};
    GameplayHud& hud = *gameplay.GetHud();
    struct ConditionRow {
        int id, timer;
        bool grenade;
        int expected;
    };
    // Condition 333 hands back the countdown's value as it stands, -1 included. Condition 375
    // reduces the list of nearby grenades to 0 or 1.
    for (ConditionRow const& row : std::vector<ConditionRow>{{333, -1, false, -1}, {333, 4200, false, 4200},
                                                             {375, -1, false, 0}, {375, -1, true, 1}}) {
        hud.m_timerValue = row.timer;
        // Emptied for each row so that a grenade added for one row cannot answer for another.
        hud.m_grenadesNear.clear();
        if (row.grenade)
            hud.m_grenadesNear.push_back(plain.front());
        EXPECT_EQ(plain.front()->SA_CheckCondition(state, row.id), row.expected) << row.id;
    }
    // Unloads the level, so the references and object pointers collected above must not be used
    // after this call.
    gameplay.FocusLost();
}

// Follows one ordinary level through its whole life: the labels of the load, the state the load
// leaves behind, ten frames of play, and the unloading when focus is lost.
TEST(LevelLoad, GeneratedLevelLoadsStageByStageRunsAndUnloads)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    // Taken once the folder is written and before the gameplay state exists, so the final
    // comparison covers just what the gameplay state and its level created.
    LiveCounts const before;
    {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        // The constructor registers the new gameplay state as the current instance.
        EXPECT_EQ(Gameplay::s_instance, &gameplay);
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadTrace const trace = LoadLevel(gameplay);
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();

        // One stage per call; the world's load repeats stage 965 until it completes.
        // Stage 961 makes the world; the next 24 calls run the world's first 24 stages.
        std::vector<int> expected = {782, 917};
        // The full trace is 2 + 25 + 10 = 37 calls. Label 961 covers the call that makes the world
        // and the first 24 world stages; the 25th world stage runs in the single call labelled
        // 965.
        expected.insert(expected.end(), 25, 961);
        for (int label : {965, 972, 980, 985, 992, 1006, 1032, 1058, 1064, 1082})
            expected.push_back(label);
        EXPECT_EQ(trace.steps, expected);
        // Each world stage must appear once and in the order of the world's own table. LoadLevel
        // leaves out repeats, so the calls after the world is finished add nothing here.
        EXPECT_EQ(trace.worldSteps, std::vector<int>(std::begin(World::kLoadStages), std::end(World::kLoadStages)));
        // One more call after the end still answers true and leaves the label alone, so a driver
        // that calls once too often does no harm.
        EXPECT_TRUE(gameplay.LoadWorld());
        EXPECT_EQ(gameplay.LoadStep(), 1082);

        World& world = *gameplay.GetWorld();
        GameObjectManager const& objects = *world.GetGameObjectManager();
        // The files' objects, the campaign's reserve object, 3 pooled rockets and 8 grenades.
        EXPECT_EQ(CountObjects(objects), folder.Level().objectCount + 1 + 3 + 8);
        ASSERT_NE(world.GetPlayer(), nullptr);
        EXPECT_STREQ(world.GetPlayer()->GetName(), "player");
        ASSERT_NE(world.GetReserveObject(), nullptr);
        // The reserve object is in the object list, and so in the count above, but it waits there
        // unspawned.
        EXPECT_TRUE(world.GetReserveObject()->IsUnspawned());
        // The metatypes table is dropped at the end of the load; the conditions taken from it are
        // kept, as the check on GetMetatypeCondition further down shows.
        EXPECT_FALSE(objects.MetatypesLoaded());
        EXPECT_EQ(world.PathFindingGridCount(), 1);
        ASSERT_NE(world.GetPathFindingGrid(0), nullptr);
        EXPECT_EQ(world.GetPathFindingGrid(0)->Columns(), 32);
        EXPECT_EQ(world.SharedInstanceCount(folder.Id("m1_shared.lsdb")), 2);
        EXPECT_FALSE(world.GetCoverZones().empty());
        // The spawned cover, interaction and jump-down zones, in list order.
        std::vector<GameObject*> zones;
        // Gathers the zones independently of the world, so the comparison below covers the
        // selection and the order at once.
        for (GameObject* o = objects.Head(); o; o = o->m_next)
            if (!o->IsUnspawned() && (o->m_type == GameObject::kTypeCoverZone ||
                                      o->m_type == GameObject::kTypeInteractionZone ||
                                      o->m_type == GameObject::kTypeJumpDownZone))
                zones.push_back(o);
        EXPECT_EQ(world.GetCoverZones(), zones);
        // World time begins at 1, not 0, which is where the extra 1 in the time check after the
        // frames comes from.
        EXPECT_EQ(world.GetTime(), 1);
        EXPECT_EQ(world.GetStepHeight(), 40);
        EXPECT_EQ(world.GetFailTexts(), (std::vector<std::int32_t>{0x50010, 0x50011}));
        EXPECT_EQ(world.GetTitleText(), 0x50001);
        ASSERT_NE(world.GetMetatypeCondition(gd::kPooledMetatype), nullptr);
        // The descriptor is gone once loading ends.
        EXPECT_EQ(WorldDescriptor::LiveCount(), before.descriptors);
        // Holds for each object in the list, the unspawned reserve object and the pooled ones
        // included.
        for (GameObject* o = objects.Head(); o; o = o->m_next)
            EXPECT_TRUE(o->m_status & GameObject::INITIALIZED);

        gameplay.FocusGain();
        EXPECT_TRUE(world.IsStarted());
        // Every frame updates first and then prepares the render, and the world counts it as one
        // frame.
        for (int frame = 0; frame < 10; ++frame) {
            gameplay.Update(33);
            gameplay.PrepareRender();
        }
        EXPECT_EQ(world.GetFrameCount(), 10);
        // Ten frames of 33 ms on top of the starting value give 331.
        EXPECT_EQ(world.GetTime(), 1 + 10 * 33);
        EXPECT_EQ(world.GetPlayer()->m_updateCount, 10);
        EXPECT_TRUE(world.IsReallyStarted());
        // Losing focus is enough to unload the level; no quit was requested before it.
        gameplay.FocusLost();
        EXPECT_EQ(gameplay.GetWorld(), nullptr);
        EXPECT_EQ(gameplay.GetHud(), nullptr);
    }
    // Compared after the block has closed, so the gameplay state's destructor has run as well.
    EXPECT_EQ(LiveCounts(), before);
}

// Chapter two makes the gameplay state build a second world in place of the first during the same
// load.
TEST(LevelLoad, WorldOfChapterTwoIsLoadedTwice)
{
    gd::LevelOptions options;
    options.chapter = 2;
    gametest::LevelFolder folder(options);
    ASSERT_TRUE(folder.Written());
    LiveCounts const before;
    {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadTrace const trace = LoadLevel(gameplay);
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
        EXPECT_EQ(trace.freshWorlds, 2);
        // Two worlds were started but one is left alive, so the first was released before the load
        // ended.
        EXPECT_EQ(World::LiveCount(), before.worlds + 1);
        // An ordinary level passes 980 in one call. Here the second world is made and loaded under
        // it, which takes 25 calls, as many as 961 takes for the first world.
        EXPECT_EQ(std::count(trace.steps.begin(), trace.steps.end(), 980), 25);
    }
    // No focus was lost in this test, so the gameplay state's destructor alone had to unload the
    // level.
    EXPECT_EQ(LiveCounts(), before);
}

// The world's cover zones are the level's spawned cover, interaction and jump-down zones in list
// order (a level of every type of object), gathered again without one that is unspawned.
TEST(LevelLoad, TheCoverZonesAreTheSpawnedZonesOfTheirThreeKindsInListOrder)
{
    gd::LevelOptions options;
    // With 22 objects in a file all three kinds of zone are present, which the any_of check below
    // confirms, so none can be left out unnoticed.
    options.objectsPerFile = 22;
    gametest::LevelFolder folder(options);
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    LoadLevel(gameplay);
    ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
    World& world = *gameplay.GetWorld();
    // Walks the list anew on each call, so the call after the unspawning gives the expected result
    // for the new state.
    auto const walked = [&world] {
        std::vector<GameObject*> zones;
        for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
            if (!o->IsUnspawned() && (o->m_type == GameObject::kTypeCoverZone ||
                                      o->m_type == GameObject::kTypeInteractionZone ||
                                      o->m_type == GameObject::kTypeJumpDownZone))
                zones.push_back(o);
        return zones;
    };
    std::vector<GameObject*> const zones = walked();
    EXPECT_EQ(world.GetCoverZones(), zones);
    for (int type : {GameObject::kTypeCoverZone, GameObject::kTypeInteractionZone, GameObject::kTypeJumpDownZone})
        EXPECT_TRUE(std::any_of(zones.begin(), zones.end(), [type](GameObject* o) { return o->m_type == type; })) << type;
    // The next step uses zones[1], so the test has to end here if there are fewer than two.
    ASSERT_GE(zones.size(), 2u);
    zones[1]->Unspawn(false);
    // Starts with a null entry on purpose: the result can only match if the function empties the
    // vector before filling it.
    std::vector<GameObject*> again = {nullptr};
    // Run again after loading, when the metatypes table is gone, the call must still keep the
    // conditions, which the check on GetMetatypeCondition below covers.
    world.CacheMetatypeConditions(&again);
    EXPECT_EQ(again, walked());
    EXPECT_EQ(again.size(), zones.size() - 1);
    ASSERT_NE(world.GetMetatypeCondition(gd::kPooledMetatype), nullptr);
    gameplay.FocusLost();
}

TEST(LevelLoad, MatchClientLeavesNoSpawnPointInTheList)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    // The pass without a client shows that the level does hold spawn points; without it the count
    // of 0 in the client pass would prove nothing.
    for (bool client : {false, true}) {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        // Must be set before the load, since the spawn points are left out of the list while
        // loading.
        gameplay.m_isMatchClient = client;
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadLevel(gameplay);
        ASSERT_FALSE(gameplay.LoadFailed());
        int spawnPoints = 0;
        for (GameObject* o = gameplay.GetWorld()->GetGameObjectManager()->Head(); o; o = o->m_next)
            spawnPoints += o->m_type == GameObject::kTypeSpawnPoint;
        EXPECT_EQ(spawnPoints == 0, client);
    }
}

TEST(LevelLoad, MoreGridsThanFloorsAreIgnoredWithALine)
{
    gd::LevelOptions options;
    // Three grids against the level's one floor: the load succeeds, one grid is kept, and the
    // mismatch is reported in the log alone.
    options.grids = 3;
    gametest::LevelFolder folder(options);
    ASSERT_TRUE(folder.Written());
    // Has to exist before the load, because the line about the grids is logged during it.
    LogCapture log;
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    LoadLevel(gameplay);
    ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
    EXPECT_EQ(gameplay.GetWorld()->PathFindingGridCount(), 1);
    EXPECT_NE(gLog.find("data/m1floor.pf holds 3 grids for 1 floors"), std::string::npos) << gLog;
}

// A metatypes resource with only the first count slots, the reserve object at 1631 when it fits.
std::string FewMetatypes(int count)
{
    // Every slot starts as an empty metatype, so the resource is well formed whatever its size and
    // a load fails on what is absent, not on its layout.
    std::vector<std::string> slots(static_cast<std::size_t>(count), gd::EmptyMetatype());
    // Slot numbers start at 0, so slot 1631 needs a count of at least 1632: 1700 gets the reserve
    // object, 100 does not.
    if (count > gd::kReserveMetatype) {
        gd::ObjectRecord reserve;
        reserve.head.type = 0;
        reserve.head.metatype = gd::kReserveMetatype;
        slots[gd::kReserveMetatype] = gd::ObjectRecordBytes(reserve);
    }
    return gd::ObjectFile(slots);
}

// One way to spoil a level: the file to change, how it is changed, the world stage that must fail,
// and the text that the error and the log must contain.
struct FailureCase {
    char const* file;
    bool remove;
    // Written in place of the file when remove is false, where an empty string leaves an empty
    // file; not used when remove is true.
    std::string bytes;
    int worldStage;  // 0: the gameplay state's preparation fails
    char const* named;
};

class LevelLoadFailure : public ::testing::TestWithParam<FailureCase> {};

// Spoils one file of a good level, loads it, and checks the stage, the message and the clean-up.
TEST_P(LevelLoadFailure, FailsAtItsStageNamingTheFileAndLeavesNothingAlive)
{
    FailureCase const& c = GetParam();
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    if (c.remove)
        folder.Remove(c.file);
    else
        folder.Replace(c.file, c.bytes);
    // Taken after the file was spoiled and before the gameplay state is made; it serves both
    // comparisons below.
    LiveCounts const before;
    LogCapture log;
    {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadTrace const trace = LoadLevel(gameplay);
        EXPECT_TRUE(gameplay.LoadFailed());
        // A failed load keeps answering true, so a loop that waits for the end does stop;
        // LoadFailed() is what tells failure from success.
        EXPECT_TRUE(gameplay.LoadWorld());
        EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kToMenu);
        EXPECT_EQ(gameplay.FailedWorldStage(), c.worldStage);
        EXPECT_NE(gameplay.LoadError().find(c.named), std::string::npos) << gameplay.LoadError();
        EXPECT_EQ(gameplay.GetWorld(), nullptr);
        EXPECT_EQ(gameplay.GetHud(), nullptr);
        // Compared while the gameplay state is still alive, so the failing load itself has to
        // release what it made, not the destructor.
        EXPECT_EQ(LiveCounts(), before);
        EXPECT_NE(gLog.find(c.named), std::string::npos) << gLog;
        // Asks for at least one newline, so the log holds a finished line and not just a fragment
        // of text.
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), '\n') > 0, true);
    }
    EXPECT_EQ(LiveCounts(), before);
}

// Builds a complete object file around a record cut to half its length, so reading fails inside
// the record and not at the file as a whole.
std::string DamagedObjectFile()
{
    gd::ObjectRecord r;
    r.head.type = 8;
    std::string record = gd::ObjectRecordBytes(r);
    record.resize(record.size() / 2);
    return gd::ObjectFile({record});
}

// Rows follow the order of the stages. c.metatypes appears three times to reach three of them:
// removed it fails at 687, with 100 slots at 727, and with 1700 slots it passes that point and
// fails at 788. The grid file's bytes are given with their length of 12, since a zero byte would
// otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    EachFileInTurn, LevelLoadFailure,
    ::testing::Values(FailureCase{"m1.lvl", true, {}, 0, "data/m1.lvl"},
                      FailureCase{"m1.lvl", false, "short", 0, "data/m1.lvl"},
                      FailureCase{"m1.lsdb", true, {}, 332, "data/m1.lsdb"},
                      FailureCase{"m1.room", false, {}, 344, "data/m1.room"},
                      FailureCase{"m1_light.lsdb", false, {}, 367, "data/m1_light.lsdb"},
                      FailureCase{"m1_dynamic.lsdb", true, {}, 413, "data/m1_dynamic.lsdb"},
                      FailureCase{"m1_weather.lsdb", true, {}, 432, "data/m1_weather.lsdb"},
                      FailureCase{"m1.wmap", false, {}, 439, "data/m1.wmap"},
                      FailureCase{"m1.sh", true, {}, 527, "data/m1.sh"},
                      FailureCase{"m1_shared.lsdb", true, {}, 546, "data/m1_shared.lsdb"},
                      FailureCase{"m1floor.lsdb", true, {}, 599, "data/m1floor.lsdb"},
                      FailureCase{"m1floor.pf", false, std::string("\x01\0\0\0\0\0\0\0\x40\0\0\0", 12), 636,
                                  "data/m1floor.pf"},
                      FailureCase{"c.metatypes", true, {}, 687, "data/c.metatypes"},
                      FailureCase{"m1_objects1.obj", false, DamagedObjectFile(), 687, "data/m1_objects1.obj"},
                      FailureCase{"c.metatypes", false, FewMetatypes(100), 727, "data/c.metatypes"},
                      FailureCase{"c.metatypes", false, FewMetatypes(1700), 788, "data/c.metatypes"},
                      FailureCase{"m1_sky.lsdb", true, {}, 938, "data/m1_sky.lsdb"},
                      FailureCase{"m1_sun.lsdb", true, {}, 944, "data/m1_sun.lsdb"}));

// A scene layer that refuses the level's rooms, as the real one does with a damaged room file.
class RefusingScene : public WorldScene {
public:
    // Runs the normal initialisation first, so the refusal comes from a scene that has already
    // been set up and the failing load has something to undo.
    bool InitWorld(World& world, float lodFactor, std::string& error) override
    {
        WorldScene::InitWorld(world, lodFactor, error);
        // Set after the base call so that the base class cannot overwrite it.
        error = "rooms of data/m1.lsdb refused";
        return false;
    }
};

TEST(LevelLoad, SceneLayerThatRefusesTheRoomsFailsTheLoad)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    LiveCounts const before;
    {
        // The gameplay state takes ownership of the scene layer through the unique_ptr.
        Gameplay gameplay(gametest::Machine(), gametest::Record(), std::make_unique<RefusingScene>());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadLevel(gameplay);
        EXPECT_TRUE(gameplay.LoadFailed());
        // The same stage at which a damaged room file fails, since the scene takes in the rooms
        // there.
        EXPECT_EQ(gameplay.FailedWorldStage(), 344);
        EXPECT_EQ(LiveCounts(), before);
    }
}

TEST(LevelLoad, DrawingDriverBatchesTheSceneAndDropsTheMainDatabase)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    for (bool nullDriver : {true, false}) {
        // Both passes use the same folder; the driver setting is all that differs between them.
        WorldSettings settings;
        settings.nullDriver = nullDriver;
        // Taken anew in each pass, so the difference below counts this level's scene objects
        // alone: 3 databases, 2 shared instances and 4 others make 9.
        int const scenes = LevelSceneObject::LiveCount();
        // The scene argument is null here, and GetScene() below still has a scene to return, so
        // the gameplay state provides its own.
        Gameplay gameplay(gametest::Machine(), gametest::Record(), nullptr, settings);
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadLevel(gameplay);
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
        EXPECT_EQ(gameplay.GetScene().m_batchCompiled, !nullDriver);
        EXPECT_EQ(gameplay.GetScene().m_batchFog, !nullDriver) << "the batch is fogged as its rooms were";
        // Main, light and dynamic databases, two shared instances, the physical map, sky, sun
        // and weather; the main one goes once batched.
        EXPECT_EQ(LevelSceneObject::LiveCount() - scenes, nullDriver ? 9 : 8);
    }
}

TEST(LevelLoad, ImpactPoolsTakeOnlyTheSurfacesTheLevelHasObjectsFor)
{
    // The generated level's slot 76 holds its rockets; the other impact slots are empty.
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    for (bool effects : {false, true}) {
        WorldSettings settings;
        settings.effects = effects;
        Gameplay gameplay(gametest::Machine(), gametest::Record(), nullptr, settings);
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        LoadLevel(gameplay);
        ASSERT_FALSE(gameplay.LoadFailed()) << effects << ": " << gameplay.LoadError();
        GameObjectManager const& objects = *gameplay.GetWorld()->GetGameObjectManager();
        EXPECT_FALSE(objects.HasMetatype(76)) << "the table goes once the level is loaded";
        // Counts the objects of one metatype that carry the POOLED flag. It has to look at the
        // objects, as the table they were made from is already gone.
        auto pooled = [&objects](int metatype) {
            int n = 0;
            for (GameObject const* o = objects.Head(); o; o = o->m_next)
                n += o->m_metatype == metatype && (o->m_status & GameObject::POOLED) ? 1 : 0;
            return n;
        };
        // With effects on, the impact pool raises the level's own three rockets to the minimum;
        // with effects off those three are all there is.
        EXPECT_EQ(pooled(76), effects ? World::kPooledMinimum : 3) << "the level's three, or the impacts' minimum";
        // Slot 83 is empty in the generated level, so no pool is made for it, even with effects
        // on.
        EXPECT_EQ(pooled(83), 0);
    }
}

TEST(LevelLoad, LoadLeftPartWayLeavesNothingAlive)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    LiveCounts const before;
    // Chosen along the 37 calls of a full load: 1 and 2 stop before a world exists, 3 right after
    // it is made, 10 and 20 among its stages, and 30 once it is complete but the gameplay state's
    // own stages are not.
    for (int calls : {1, 2, 3, 10, 20, 30}) {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        for (int call = 0; call < calls; ++call)
            gameplay.LoadWorld();
        // The quit is requested first and losing focus then unloads. The comparison follows while
        // the gameplay state still exists, so the destructor cannot be what cleans up.
        gameplay.QuitToMenu();
        gameplay.FocusLost();
        EXPECT_EQ(LiveCounts(), before) << calls;
    }
}

TEST(LevelLoad, FailedLoadCanBeFollowedByAGoodOne)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    // An id far beyond the level's own, so the load fails before there is a world.
    gameplay.SetWorldToLoad(folder.DescriptorId() + 1000000, false);
    LoadLevel(gameplay);
    EXPECT_TRUE(gameplay.LoadFailed());
    // The same gameplay state is used again: choosing a world and starting over must clear the
    // earlier failure.
    gameplay.SetWorldToLoad(folder.DescriptorId(), false);
    LoadLevel(gameplay);
    EXPECT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
    EXPECT_NE(gameplay.GetWorld(), nullptr);
}

// A level left for the menus (or the campaign's end), then another loaded from them: the
// loading state hands the new level over to play instead of unloading it for the old quit; a
// load that fails on the way is still unloaded.
TEST(LevelLoad, ALevelLoadedAfterAQuitToTheMenusIsHandedOverToPlay)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    // Makes a new loading state for each load, as entering it from the menus would. It is not
    // given the gameplay state and works on the current instance.
    auto loadThroughTheLoadingState = [&](int worldId) {
        gameplay.SetWorldToLoad(worldId, false);
        LoadingState loading(gametest::Machine(), gametest::Record());
        loading.FocusGain();
        // Ends after 400 frames at the latest, so a load that gets stuck fails the check below
        // instead of hanging.
        for (int frame = 0; frame < 400 && !loading.IsLoaded(); ++frame)
            loading.Update(33);
        EXPECT_TRUE(loading.IsLoaded());
        // The point of handover: when the loading state loses focus, a good level must stay loaded
        // and a failed one must be unloaded.
        loading.FocusLost();
    };
    // Each quit shapes the load that comes after it, so the second pass loads after kToMenu, the
    // third after kCampaignEnd, and the last kToMenu precedes the failing load below.
    for (int quit : {Gameplay::kToMenu, Gameplay::kCampaignEnd, Gameplay::kToMenu}) {
        SCOPED_TRACE(quit);
        loadThroughTheLoadingState(folder.DescriptorId());
        ASSERT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
        ASSERT_NE(gameplay.GetWorld(), nullptr) << "the loaded level was unloaded as play began";
        EXPECT_NE(gameplay.GetHud(), nullptr);
        gameplay.FocusGain();
        gameplay.Update(33);
        EXPECT_EQ(gameplay.GetWorld()->GetFrameCount(), 1);
        // Written directly, so the old quit result is in place when the next level is chosen.
        gameplay.m_quitResult = quit;
        gameplay.FocusLost();
        EXPECT_EQ(gameplay.GetWorld(), nullptr);
    }
    // IsLoaded() becomes true for this load too, so the failure shows in LoadFailed() and in the
    // absent world.
    loadThroughTheLoadingState(folder.DescriptorId() + 1000000);
    EXPECT_TRUE(gameplay.LoadFailed());
    EXPECT_EQ(gameplay.GetQuitResult(), Gameplay::kToMenu);
    EXPECT_EQ(gameplay.GetWorld(), nullptr);
}

TEST(LevelLoad, ALevelRegistersTheNativesOfItsKindOfPlay)
{
    for (bool multiplayer : {false, true}) {
        gd::LevelOptions options;
        options.multiplayer = multiplayer;
        gametest::LevelFolder folder(options);
        ASSERT_TRUE(folder.Written());
        // The method map is shared by the whole process, so it is set back to the standard methods
        // in each pass; otherwise natives registered by the first pass would still be found in the
        // second.
        vecta::clearStandardMethodMap();
        vecta::standardMethodMapInit();
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // A single call is enough, as the natives are registered in the load's first stage.
        gameplay.LoadWorld();
        EXPECT_EQ(vecta::get_builtin(vecta::kBuiltinObject, "NativeBuyItemSP", nullptr), !multiplayer) << multiplayer;
        EXPECT_EQ(vecta::get_builtin(vecta::kBuiltinObject, "NativeGetScoreBoard", nullptr), multiplayer) << multiplayer;
        // Belongs to both kinds of play, which shows that the two sets are added to a common one.
        EXPECT_TRUE(vecta::get_builtin(vecta::kBuiltinObject, "NativePlayOptionsMusic", nullptr)) << multiplayer;
        gameplay.QuitToMenu();
        gameplay.FocusLost();
    }
    // Leaves the shared map with the standard methods alone, for the tests that run after this
    // one.
    vecta::clearStandardMethodMap();
    vecta::standardMethodMapInit();
}

// A level asks the sound manager for its dialogue voices, wakes the ambient sounds' update and,
// in a match, loads the match's own sounds; the step and impact sounds follow the device's
// settings (without the effects setting only the first impact sound).
struct LevelSounds : SoundManager {
    // Writes the arguments into one string, flags as 0 or 1, so a call for bank -1 in a match
    // reads "dialog -1 1 0".
    void LoadDialogAISounds(int bank, bool multiplayer, bool unload) override
    {
        calls.push_back("dialog " + std::to_string(bank) + " " + std::to_string(multiplayer) + " " + std::to_string(unload));
    }
    void PauseAmbientSoundsUpdate(bool paused) override { calls.push_back("ambient " + std::to_string(paused)); }
    void LoadMultiplayerSounds() override { calls.push_back("multiplayer"); }
    // Notes forced loads alone; a request without force leaves no trace and cannot disturb the
    // expected lists.
    void LoadSound(int id, bool force) override
    {
        if (force)
            loaded.push_back(id);
    }
    std::vector<std::string> calls;
    std::vector<int> loaded;
};

TEST(LevelLoad, TheLevelLoadsTheSoundsOfItsKindOfPlayAndOfTheDevicesSettings)
{
    // The kind of play decides the calls, and the two settings decide the loaded ids. 6772 is in
    // each row, step sounds put five ids in front of it, and effects add 6773 to 6776 behind it.
    // The order is part of the check.
    struct Case {
        bool multiplayer, steps, effects;
        std::vector<std::string> calls;
        std::vector<int> loaded;
    } const cases[] = {
        {false, false, false, {"dialog -1 0 0", "ambient 0"}, {6772}},
        {false, true, true, {"dialog -1 0 0", "ambient 0"}, {6790, 6791, 6793, 6794, 6795, 6772, 6773, 6774, 6775, 6776}},
        {true, false, false, {"dialog -1 1 0", "ambient 0", "multiplayer"}, {6772}},
        {true, true, false, {"dialog -1 1 0", "ambient 0", "multiplayer"}, {6790, 6791, 6793, 6794, 6795, 6772}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.multiplayer << c.steps << c.effects);
        gd::LevelOptions options;
        options.multiplayer = c.multiplayer;
        gametest::LevelFolder folder(options);
        ASSERT_TRUE(folder.Written());
        LevelSounds sounds;
        // Set before the gameplay state is made, so the whole load talks to this recorder.
        SoundManager::s_instance = &sounds;
        WorldSettings settings;
        settings.stepSounds = c.steps;
        settings.effects = c.effects;
        {
            Gameplay gameplay(gametest::Machine(), gametest::Record(), nullptr, settings);
            gameplay.SetWorldToLoad(folder.DescriptorId(), false);
            LoadLevel(gameplay);
            // EXPECT and not ASSERT: returning from here would skip the reset below and leave the
            // global pointer aimed at a destroyed local.
            EXPECT_FALSE(gameplay.LoadFailed()) << gameplay.LoadError();
            EXPECT_EQ(sounds.calls, c.calls);
            EXPECT_EQ(sounds.loaded, c.loaded);
        }
        // Reset after the gameplay state is gone and before sounds goes out of scope.
        SoundManager::s_instance = nullptr;
    }
}

// The loading screen, the load's first stage, comes up over emptied glyph textures.
TEST(LevelLoad, TheLoadingScreenEmptiesTheGlyphTextures)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    // The test starts the player library itself and shuts it down at the end, so no earlier test
    // may have left it running.
    ASSERT_EQ(vecta::getDefaultContext(), nullptr);
    vecta::initialize(vecta::InitializationParameters{});
    // Answers all ones when there is no provider or no cache, so the absence of a glyph texture
    // cannot pass for a real stamp.
    auto stamp = [] {
        vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(vecta::getDefaultContext());
        vecta::TextureCache* cache = glyphs ? glyphs->getTextureCache() : nullptr;
        return cache ? cache->resetStamp : ~std::uint64_t{0};
    };
    std::uint64_t const before = stamp();
    ASSERT_NE(before, ~std::uint64_t{0}) << "the player runs with a glyph texture";
    {
        Gameplay gameplay(gametest::Machine(), gametest::Record());
        gameplay.SetWorldToLoad(folder.DescriptorId(), false);
        gameplay.StartLoadWorld();
        // One call runs the stage that brings up the loading screen; the load is then abandoned.
        gameplay.LoadWorld();
        ASSERT_NE(gameplay.GetHud(), nullptr);
        EXPECT_EQ(gameplay.GetHud()->m_loadingScreens, 1);
        EXPECT_NE(stamp(), before) << "emptied as the loading screen came up";
        gameplay.QuitToMenu();
        gameplay.FocusLost();
    }
    vecta::finalize();
}

// A stage checks a file once however many models it makes of it; what it found missing it
// looks for again, and once the stage's scope closes every file is opened afresh.
TEST(LevelLoad, AResourceFoundGoodIsTakenAsGoodOnlyWhileItsCheckScopeIsOpen)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    int const shared = folder.Id("m1_shared.lsdb");
    int const light = folder.Id("m1_light.lsdb");
    // Five bytes that are no scene database: the check opens the file and wants it to hold
    // something, but does not read its format.
    std::string const lightBytes = "light";
    std::string error;
    {
        // While a scope is open, each resource that passes is remembered by its id.
        level::CheckedResourcesScope outer;
        EXPECT_TRUE(level::CheckResource(shared, "shared model", error)) << error;
        folder.Remove("m1_light.lsdb");
        // A failure is not remembered, so the same id passes below as soon as the file is back.
        EXPECT_FALSE(level::CheckResource(light, "light scene database", error));
        EXPECT_NE(error.find("data/m1_light.lsdb: missing"), std::string::npos) << error;
        folder.Replace("m1_light.lsdb", lightBytes);
        EXPECT_TRUE(level::CheckResource(light, "light scene database", error)) << error;
        {
            level::CheckedResourcesScope inner;
            folder.Remove("m1_shared.lsdb");
            // The file has just been removed, so the answer can only come from the check made
            // earlier in the outer scope: a nested scope shares what is known.
            EXPECT_TRUE(level::CheckResource(shared, "shared model", error));
        }
        // The outer scope still holds what was found.
        EXPECT_TRUE(level::CheckResource(shared, "shared model", error));
    }
    // Emptied so that the text found below comes from the next check.
    error.clear();
    EXPECT_FALSE(level::CheckResource(shared, "shared model", error));
    EXPECT_NE(error.find("data/m1_shared.lsdb: missing"), std::string::npos) << error;
    // No scope: each check opens the file.
    folder.Replace("m1_light.lsdb", "");
    // This id passed earlier inside the scope and its file is now empty, so the failure shows that
    // the file was opened again.
    EXPECT_FALSE(level::CheckResource(light, "light scene database", error));
    EXPECT_NE(error.find("damaged (empty)"), std::string::npos) << error;
}

} // namespace
