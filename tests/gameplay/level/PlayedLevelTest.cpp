// A generated level played by the game's in-game state over the game scene's rooms: the world
// hands its rooms to the objects and to itself, the player is the game's character (its health
// drives the objectives and the screen effects, its weapons and ammunition the checkpoint), a
// checkpoint saved and restored in place gives the player back as it was, and the level's
// music, curtains, room look and loading screen are there.
#include "Core/MathConstants.h"
#include "gameplay/scene/NullScene.h"
#include "gameplay/scene/RoomLevel.h"
#include "gameplay/world/LevelFolder.h"
#include "PlayedLevel.h"
#include "PlayedRoomsLevel.h"
#include "support/GameplayStateHost.h"
#include "support/TempDir.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Managers/LevelCharacterManagers.h"
#include "Data/GameSettings.h"
#include "Effects/PostEffects.h"
#include "Level/CheckPointRecord.h"
#include "Level/ObjectiveEngine.h"
#include "Level/ScreenEffects.h"
#include "Level/WorldCheckPoint.h"
#include "Level/WorldEnvironment.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelManagers.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/ScriptInstructionSet.h"
#include "vnwebtools/SafeFile.h"
#include "World/World.h"
#include "vntools/ObjectivesFile.h"

#include "lumora/scene/camera/CCameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

using gametest::PlayedLevel;

// Walks the world's object list once, tallying objects per room, then checks each tally against a
// second walk that starts from the room's own first object. The two agree only if both the room
// pointers and the order of the list are right.
TEST_F(PlayedLevel, TheWorldGivesTheLevelsObjectsTheRoomsAtTheirPlaces)
{
    EXPECT_EQ(world().GetRoomScene(), manager.get());
    EXPECT_EQ(manager->GetWorld(), &world()) << "the scene's camera step reaches the world";
    std::map<SceneRoom*, int> listed;
    int roomed = 0;
    for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next) {
        // Objects without a room are left out of the tally, so what follows holds only for those
        // that have one.
        if (!o->m_room)
            continue;
        ++roomed;
        ++listed[o->m_room];
        GameObject::vec3 const p = o->GetPosition();
        // The room stored on the object must be the one the scene picks for the object's position,
        // so an object listed under a neighbouring room fails here by name.
        EXPECT_EQ(o->m_room, manager->PickRoom({p.X, p.Y, p.Z}, true)) << o->m_name;
    }
    // Keeps the loop above from passing with nothing checked: if no object had a room, none of its
    // comparisons would run.
    EXPECT_GT(roomed, 10);
    EXPECT_GE(listed.size(), 3u) << "objects stand in every room";
    // A room's objects follow one another from its first: a walk over the room reads them all.
    for (auto const& [room, count] : listed) {
        // The walk stops at the first object of another room, so the room's objects must be
        // contiguous in the list. With the order a, a, b, a the tally for a is 3 but the walk
        // counts 2.
        int walked = 0;
        for (GameObject* o = room->GetFirst(); o && o->m_room == room; o = o->m_next)
            ++walked;
        EXPECT_EQ(walked, count);
    }
    // A ray from the player's room meets the player's neighbours in the room.
    EXPECT_NE(Player()->m_room, nullptr);
}

// Gives the player distinctive values, saves, overwrites the live values, then asks for a reload
// and compares. The overwriting in the middle is what shows that the values come from the save and
// not from state that survived the reload.
TEST_F(PlayedLevel, ACheckpointGivesThePlayerBackAsItWasSaved)
{
    EXPECT_TRUE(std::filesystem::exists(saves.Path() + "/" + CheckPointRecord::kFileName))
        << "the level's start is saved as it loads";
    Character* player = Player();
    EXPECT_NE(dynamic_cast<CheckPointPlayer*>(world().GetPlayer()), nullptr);
    // Each ammunition type gets its own amount, 10 for type 0, 13 for type 1, 16 for type 2, so
    // amounts restored into the wrong slot show up.
    for (int k = 0; k < Character::kAmmoTypes; ++k)
        CharacterInventory(*player).SetAmmo(k, 10 + 3 * k);
    // The count comes first and the grenade kind second: 3 of kind 0 and 1 of kind 1, as the
    // getters confirm after the reload.
    player->SetNumGrenades(3, 0);
    player->SetNumGrenades(1, 1);
    player->SetCanUseMelee(false);
    player->SetPosition({1234.0f, 0.0f, 55.0f});
    player->SetRotation({0.0f, 1.5f, 0.0f});
    world().GetLevelStats().kills = 4;
    world().SetCheckPointCooldown(0);
    // The checkpoint's first object file is the level's first: the one with the player.
    world().SetCheckPointIndex(-1);
    ASSERT_TRUE(world().GetCheckPoint().SaveCheckPointFile(false, nullptr, false));

    // From here on, ammunition, grenades, the melee switch, position and kills all differ from
    // what was saved, so a reload that skipped one of them would leave a wrong value behind.
    for (int k = 0; k < Character::kAmmoTypes; ++k)
        CharacterInventory(*player).SetAmmo(k, 0);
    player->SetNumGrenades(0, 0);
    player->SetNumGrenades(0, 1);
    player->SetCanUseMelee(true);
    player->SetPosition({0.0f, 0.0f, 0.0f});
    world().GetLevelStats().kills = 99;
    // Counted after the save and just before the reload. The same number afterwards means the
    // reload released as many objects as it made.
    int const live = GameObject::LiveCount();

    // Drops the calls recorded so far, so that the counts of one below speak of this reload alone.
    gameplay->GetHud()->m_scriptCalls.clear();
    // The reload is requested through a flag and carried out inside the next update, which also
    // clears the flag. A single update must be enough for both.
    gameplay->m_reloadCheckpointRequested = true;
    gameplay->Update(33);
    EXPECT_FALSE(gameplay->m_reloadCheckpointRequested);
    ASSERT_NE(gameplay->GetWorld(), nullptr) << gameplay->LoadError();
    // The HUD is told before the world reloads and after it is given the reloaded world.
    std::vector<std::string> const& calls = gameplay->GetHud()->m_scriptCalls;
    auto const start = std::find(calls.begin(), calls.end(), "StartReloadCheckpoint 0");
    auto const end = std::find(calls.begin(), calls.end(), "EndReloadCheckpoint 0");
    // Both calls must be found before their order is compared: a missing one would give the end
    // iterator, and the comparison would say nothing about order.
    ASSERT_NE(start, calls.end());
    ASSERT_NE(end, calls.end());
    EXPECT_LT(start, end);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartReloadCheckpoint 0"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndReloadCheckpoint 0"), 1);
    ASSERT_NE(world().GetPlayer(), nullptr);
    // The player is fetched again because the reload makes new objects. The earlier pointer is
    // used after this only for its address, and must not be dereferenced.
    Character* restored = Player();
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, player) << "the level's objects are made again";
    EXPECT_EQ(GameObject::LiveCount(), live);
    for (int k = 0; k < Character::kAmmoTypes; ++k)
        EXPECT_EQ(restored->GetReserveAmmo(k), 10 + 3 * k) << "ammunition type " << k;
    EXPECT_EQ(restored->GetNumGrenades(0), 3);
    EXPECT_EQ(restored->GetNumGrenades(1), 1);
    EXPECT_FALSE(restored->CanUseMelee());
    // Exact comparison works here because 1234, 55 and 1.5 are all represented exactly as floats.
    EXPECT_EQ(restored->GetPosition().X, 1234.0f);
    EXPECT_EQ(restored->GetPosition().Z, 55.0f);
    EXPECT_EQ(restored->GetRotation().Y, 1.5f);
    EXPECT_EQ(world().GetLevelStats().kills, 4);
    // Checked first because a null room would compare equal to a null result of the lookup by name
    // on the next line.
    ASSERT_NE(restored->m_room, nullptr);
    EXPECT_EQ(restored->m_room, manager->PickRoomByName("room_b")) << "in the room at its restored place";
    EXPECT_TRUE(world().IsReallyStarted());
    // Play goes on from there.
    for (int frame = 0; frame < 5; ++frame)
        gameplay->Update(33);
    EXPECT_EQ(Player(), restored);
}

// Differs from the reload in place in that the world is unloaded between saving and loading, so
// the restored values cannot come from the old world's objects. The level is then loaded with the
// checkpoint flag set.
TEST_F(PlayedLevel, ContinuingFromTheCheckpointLoadsThePlayerAsSaved)
{
    Character* player = Player();
    CharacterInventory(*player).SetAmmo(2, 41);
    player->SetNumGrenades(2, 1);
    player->SetPosition({2100.0f, 0.0f, 100.0f});
    world().GetLevelStats().headShots = 5;
    world().SetCheckPointCooldown(0);
    world().SetCheckPointIndex(-1);
    ASSERT_TRUE(world().GetCheckPoint().SaveCheckPointFile(false, nullptr, false));
    // Leaves the level the way a player would, first to the menu and then unloading, before the
    // same level is loaded again.
    gameplay->QuitToMenu();
    gameplay->UnloadWorld();

    // From the menu: the level again, continued from its checkpoint.
    ASSERT_TRUE(gametest::LoadLevel(*gameplay, folder.DescriptorId(), true));
    Character* restored = Player();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetReserveAmmo(2), 41);
    // The setter took the count 2 and then the kind 1, so kind 1 must hold 2.
    EXPECT_EQ(restored->GetNumGrenades(1), 2);
    EXPECT_EQ(restored->GetPosition().X, 2100.0f);
    ASSERT_EQ(manager->GetNumRooms(), 3) << "the scene made the rooms again";
    EXPECT_NE(restored->m_room, nullptr);
    EXPECT_EQ(restored->m_room, manager->PickRoomByName("room_c"));
    EXPECT_EQ(world().GetLevelStats().headShots, 5);
    // The cooldown was set to 0 before the save, and loading runs no frames, so this is the value
    // exactly as the load left it.
    EXPECT_EQ(world().GetCheckPointCooldown(), WorldCheckPoint::kCooldownUpdates) << "read, not saved over";
}

// Builds an objectives file in memory, a list holding one kill objective, and feeds it to the
// engine through the same kind of reader that level data uses. The target is tied to the soldier
// by name only.
TEST_F(PlayedLevel, AKillObjectiveCompletesWhenTheGamesCharacterDies)
{
    Character* soldier = FirstSoldier();
    ASSERT_NE(soldier, nullptr);
    gd::ObjectiveNode kill;
    kill.completionType = 0;
    kill.targetName = soldier->m_name;
    gd::ObjectiveNode list;
    list.kind = 1;
    list.subObjectives = {kill};
    // Held in a named local because the reader is given a raw pointer into it; the string has to
    // stay alive and unchanged while the objectives are loaded.
    std::string const bytes = gd::ObjectivesFile(list);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    ObjectiveEngine& objectives = *gameplay->GetObjectiveEngine();
    ASSERT_TRUE(objectives.LoadObjectives(in, "test objectives"));
    // One frame with the soldier still alive, so the objective is seen running first and its
    // completion is a real change of state.
    gameplay->Update(33);
    EXPECT_EQ(objectives.GetRoot()->GetState(), Objective::kRunning);
    // Health is set directly, without going through damage, so the objective has to complete from
    // the character's state and not from a hit. A few frames are allowed for the engine to notice.
    soldier->SetCurrentHealth(0.0f);
    for (int frame = 0; frame < 3; ++frame)
        gameplay->Update(33);
    EXPECT_EQ(objectives.GetRoot()->GetState(), Objective::kComplete);
}

TEST_F(PlayedLevel, ThePlayersSprintBlursTheScreen)
{
    PostEffects stack(manager.get());
    gameplay->SetPostEffects(&stack);
    // Only the second option is on, and the sprint blur shows with it. The wounds test switches
    // all three off and still gets its hurt and flash effects.
    gameplay->GetScreenEffects().m_options = {false, true, false};
    Character* player = Player();
    player->SetSprintMode(true);
    // Puts the sprint well under way at once, so a single frame is enough to bring the level above
    // 1.
    player->SetSprintElapsed(2000);
    gameplay->Update(33);
    EXPECT_GT(gameplay->GetScreenEffects().SprintLevel(), 1.0f);
    EXPECT_TRUE(stack.IsEffectActive(PostEffects::RadialCircleBlur));
    player->SetSprintMode(false);
    gameplay->Update(33);
    // One frame after the sprint ends the level is already negative, so code reading it has to
    // expect values below zero as well as above one.
    EXPECT_LT(gameplay->GetScreenEffects().SprintLevel(), 0.0f) << "fading back";
    // The effect stack is a local of this test while the gameplay object belongs to the fixture
    // and outlives it, so the pointer is taken back before the stack is destroyed. The other tests
    // that install a stack do the same.
    gameplay->SetPostEffects(nullptr);
}

TEST_F(PlayedLevel, ThePlayersWoundsAndFlashBangsShowOnTheScreen)
{
    PostEffects stack(manager.get());
    gameplay->SetPostEffects(&stack);
    ScreenEffects& effects = gameplay->GetScreenEffects();
    effects.m_options = {false, false, false};
    Character* player = Player();
    Character* soldier = FirstSoldier();
    ASSERT_NE(soldier, nullptr);
    player->SetCharacterFlag(Character::CF_VULNERABLE, true);
    // The two hits straddle the half-health line. With a full health of 100 and damage taken as
    // given, the first leaves 80 and shows nothing, the second leaves 40 and starts the hurt
    // effect.
    player->DamageHealth(soldier, player->GetFullHealth() * 0.2f, Character::DAMAGE_BULLET);
    EXPECT_EQ(effects.Current(), -1) << "above half health no wound shows";
    player->DamageHealth(soldier, player->GetFullHealth() * 0.4f, Character::DAMAGE_BULLET);
    // Confirms the premise of the next check: the second hit really took the player below half.
    ASSERT_LT(player->GetCurrentHealth(), player->GetFullHealth() / 2);
    EXPECT_EQ(effects.Current(), ScreenEffects::kHurt);
    gameplay->Update(33);
    EXPECT_EQ(stack.GetDefaultEffect(), PostEffects::Photo) << "the hurt shake";
    // Twenty frames of 33 ms make 660 ms, comfortably past the half second that the shake lasts.
    for (int frame = 0; frame < 20; ++frame)
        gameplay->Update(33);
    EXPECT_EQ(effects.Current(), -1) << "half a second of shake";
    // Health is still under half, so even one point of damage is enough to start the effect again
    // once the previous one has ended.
    player->DamageHealth(soldier, 1.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(effects.Current(), ScreenEffects::kHurt) << "the next wound shows again";

    // The hurt effect is still current at this point, so this also shows that a flash takes over
    // from it.
    player->Flash(soldier, 3000, true);
    EXPECT_EQ(effects.Current(), ScreenEffects::kFlash);
    EXPECT_EQ(effects.m_flashDuration, 5.0f);
    gameplay->Update(33);
    EXPECT_EQ(stack.GetDefaultEffect(), PostEffects::Flash);
    gameplay->SetPostEffects(nullptr);
}

TEST_F(PlayedLevel, ScriptsSaveCheckpointsAndStartScreenEffects)
{
    Character* soldier = FirstSoldier();
    ASSERT_NE(soldier, nullptr);
    // Moves the soldier to a place of his own, so the position in the saved record tells whose it
    // is.
    soldier->SetPosition({1500.0f, 0.0f, 70.0f});
    // The index is compared with its earlier value because the checkpoint saved while the level
    // loads may already have moved it.
    int const index = world().GetCheckPointIndex();
    EXPECT_EQ(ScriptInstructionSet::Run(*soldier, 123, 1), 0);
    EXPECT_EQ(world().GetCheckPointIndex(), index + 1);
    std::string bytes, why;
    // Reads the record back from disk and parses it, so the check covers the file that was written
    // and not only the world's index.
    ASSERT_TRUE(vnwt::ReadWholeFile(saves.Path() + "/" + CheckPointRecord::kFileName, bytes));
    CheckPointRecord record;
    ASSERT_TRUE(CheckPointRecord::Read(bytes, record, why)) << why;
    EXPECT_EQ(record.checkPointIndex, index + 1);
    EXPECT_EQ(record.position[0], 1500) << "at the object that ran the instruction";
    EXPECT_EQ(record.position[2], 70);

    PostEffects stack(manager.get());
    gameplay->SetPostEffects(&stack);
    // The instruction's argument selects the effect. It becomes current at once, but the
    // post-effect stack follows only with the next update, hence the frame before the stack is
    // checked.
    ScriptInstructionSet::Run(*soldier, 474, ScreenEffects::kWakeUp);
    EXPECT_EQ(gameplay->GetScreenEffects().Current(), ScreenEffects::kWakeUp);
    gameplay->Update(33);
    EXPECT_EQ(stack.GetDefaultEffect(), PostEffects::Blur);
    // Ending the effect also works at once: no update is needed before the current effect reads as
    // none.
    ScriptInstructionSet::Run(*soldier, 475, 0);
    EXPECT_EQ(gameplay->GetScreenEffects().Current(), ScreenEffects::kNone);
    gameplay->SetPostEffects(nullptr);
}

TEST_F(PlayedLevel, MovingOnToTheNextSectionCarriesThePlayersKit)
{
    Character* player = Player();
    CharacterInventory(*player).SetAmmo(3, 77);
    player->SetNumGrenades(4, 0);
    world().SetCheckPointCooldown(0);
    // Moving on does not load anything here. It sets the quit result and writes both the settings
    // and a record for the section to come, and the test reads them straight away.
    gameplay->ChangeWorld(0, false);
    EXPECT_EQ(gameplay->GetQuitResult(), Gameplay::kNextSection);
    EXPECT_EQ(settings.m_savedLevel, 0);
    EXPECT_EQ(settings.m_savedCheckpoint, 1) << "the saved context is the next section";
    std::string bytes, why;
    ASSERT_TRUE(vnwt::ReadWholeFile(saves.Path() + "/" + CheckPointRecord::kFileName, bytes));
    CheckPointRecord record;
    ASSERT_TRUE(CheckPointRecord::Read(bytes, record, why)) << why;
    // The record marks a start of a level, yet carries the kit: chapter 0 and section 1 match the
    // saved settings, and the ammunition and grenades use the same slots as the setters above.
    EXPECT_TRUE(record.IsLevelStart());
    EXPECT_EQ(record.chapter, 0);
    EXPECT_EQ(record.section, 1);
    EXPECT_EQ(record.reserveAmmo[3], 77);
    EXPECT_EQ(record.grenades[0], 4);
}

// Takes the record through its stages: a level-start record after moving on, a checkpoint with
// index 0 once the section has been entered, and index 1 after the first real checkpoint. The
// objects loaded at index 0 must match those of a fresh load.
TEST_F(PlayedLevel, ContinuingTheNextSectionLoadsItsObjectsFromItsStart)
{
    // A multiset, because objects can share a name: a lost or doubled object shows even when
    // another of the same name exists. The world is looked up on each call, so the lambda stays
    // usable across reloads.
    auto names = [this] {
        std::multiset<std::string> listed;
        for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next)
            listed.insert(o->m_name);
        return listed;
    };
    // Uses the non-fatal checks because the fatal ones return without a value and cannot be used
    // in a lambda that returns a record. After a failure the caller goes on with whatever the
    // record holds.
    auto saved = [this] {
        std::string bytes, why;
        CheckPointRecord record;
        EXPECT_TRUE(vnwt::ReadWholeFile(saves.Path() + "/" + CheckPointRecord::kFileName, bytes));
        EXPECT_TRUE(CheckPointRecord::Read(bytes, record, why)) << why;
        return record;
    };
    // The level as a fresh load makes it, before any frame.
    gameplay->UnloadWorld();
    ASSERT_TRUE(gametest::LoadLevel(*gameplay, folder.DescriptorId(), false));
    std::multiset<std::string> const fromStart = names();

    world().SetCheckPointCooldown(0);
    gameplay->ChangeWorld(0, false);
    ASSERT_EQ(gameplay->GetQuitResult(), Gameplay::kNextSection);
    gameplay->UnloadWorld();
    // The campaign's next section names no level file here: this level stands in for it.
    ASSERT_TRUE(gametest::LoadLevel(*gameplay, folder.DescriptorId(), true));
    // The file is read again here because the load just done has replaced the level-start record
    // with an ordinary checkpoint.
    CheckPointRecord const entered = saved();
    EXPECT_FALSE(entered.IsLevelStart()) << "entering the section saves the player where it stands";
    EXPECT_EQ(entered.checkPointIndex, 0) << "the section's start, not its first checkpoint";
    EXPECT_EQ(world().GetCheckPointIndex(), 0);

    // Continuing from the menu: the section's objects from its first file on.
    gameplay->QuitToMenu();
    ASSERT_TRUE(gametest::LoadLevel(*gameplay, folder.DescriptorId(), true));
    // This load starts from the checkpoint with index 0, not from a level-start record, and still
    // has to bring in every object that a fresh load does.
    EXPECT_EQ(names(), fromStart);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(world().GetCheckPointIndex(), 0);

    // The section's first checkpoint is still the first.
    world().SetCheckPointCooldown(0);
    ASSERT_TRUE(world().SaveCheckPoint(false, nullptr));
    EXPECT_EQ(saved().checkPointIndex, 1);
}

TEST_F(PlayedLevel, ThePlayTimeRunsAndASkippedCutsceneWakesTheNextRooms)
{
    float const played = world().GetLevelStats().playTime;
    // The factor and its target are set alike so that the factor stays at 0.5 during the update.
    // The 100 ms frame then counts as 50 ms of world time, which is 0.05 s.
    world().SetSpeedFactorTarget(0.5f);
    world().SetSpeedFactor(0.5f);
    gameplay->Update(100);
    EXPECT_FLOAT_EQ(world().GetLevelStats().playTime, played + 0.05f) << "world time, in seconds";

    SceneRoom* a = manager->PickRoomByName("room_a");
    SceneRoom* b = manager->PickRoomByName("room_b");
    SceneRoom* c = manager->PickRoomByName("room_c");
    for (SceneRoom* room : {a, b, c})
        room->Desactivate();
    // Visibility is collected from room a after all three rooms are put to sleep, giving the
    // update its starting room.
    manager->CollectVisibleRooms(a);
    // The control case: the same update without the flag must leave room b asleep, so its waking
    // below can be put down to the flag.
    world().Update(33);
    EXPECT_FALSE(b->IsActive()) << "only while a cutscene is skipped";
    world().SetSkippingCutscene(true);
    world().Update(33);
    world().SetSkippingCutscene(false);
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(c->IsActive()) << "two rooms away";
}

TEST_F(PlayedLevel, TheLevelsMusicCurtainsLookAndLoadingScreenAreThere)
{
    EXPECT_NE(world().GetMusic(), nullptr);
    CurtainManager* curtains = world().GetCurtainManager();
    ASSERT_NE(curtains, nullptr);
    // The curtains hang under the node that is always rendered, which is why the test of leaving
    // the level can look for them among that node's children.
    EXPECT_EQ(curtains->getParent(), manager->GetAlwaysRenderNode());

    GameplayHud const& hud = *gameplay->GetHud();
    EXPECT_EQ(hud.m_loadingScreens, 1);
    EXPECT_EQ(hud.m_sectionScreens, 0);
    EXPECT_EQ(hud.m_loadingTexts.title, folder.Level().descriptor.titleText);
    EXPECT_EQ(hud.m_loadingTexts.locationTitle, folder.Level().descriptor.locationTitleText);

    // The camera in room a: the scene's camera step puts room a's look on the screen.
    SceneRoom* a = manager->PickRoomByName("room_a");
    ASSERT_NE(a, nullptr);
    // The camera is added only for this check and removed at the end, as the scene belongs to the
    // fixture.
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(
        new lumora::scene::CCameraSceneNode(0, {0, 100, 0}, {1000, 100, 0}));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    manager->CollectVisibleRooms(a);
    world().PrepareRenderForCameraDependentObjects();
    EXPECT_NE(world().GetEnvironment(), nullptr);
    camera->remove();
}

TEST_F(PlayedLevel, LeavingTheLevelEmptiesTheScene)
{
    // Holds its own reference so that the node can still be inspected after the world has been
    // unloaded.
    boost::intrusive_ptr<lumora::scene::ISceneNode> always(manager->GetAlwaysRenderNode());
    ASSERT_NE(always, nullptr);
    gameplay->QuitToMenu();
    gameplay->UnloadWorld();
    EXPECT_EQ(manager->GetWorld(), nullptr);
    EXPECT_EQ(manager->GetNumRooms(), 0);
    EXPECT_EQ(always->getChildren().size(), 0u) << "the curtains went with the level";
}

// The level names camera-bound objects: a sky box, a weather box and a sun glow (all of the
// level's main model, the one scene file it has).
class PlayedLevelOutdoors : public PlayedLevel {
protected:
    // Works on a copy of the descriptor and writes it over the level file, so it has to run before
    // the level is loaded. The three angles differ, so a heading applied to the wrong box would be
    // noticed.
    void PrepareData() override
    {
        gd::LevelDescriptor d = folder.Level().descriptor;
        d.skyBox = d.weatherBox = d.sunGlow = d.models.front();
        d.skyBoxAngle = 90;
        d.weatherBoxAngle = 180;
        d.sunGlowAngle = 45;
        folder.Replace("m1.lvl", gd::LevelDescriptorBytes(d));
    }
};

TEST_F(PlayedLevelOutdoors, TheSkyWeatherAndSunObjectsAreMadeTurnedAndFollowTheCamera)
{
    LevelSceneObject* sky = world().GetSkyBox();
    LevelSceneObject* weather = world().GetWeatherBox();
    LevelSceneObject* sun = world().GetSunGlow();
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(weather, nullptr);
    ASSERT_NE(sun, nullptr);
    // Headings of level objects turn the other way round from the engine's turn of the boxes.
    EXPECT_NEAR(sky->GetPlace().rotation[1], -kPi / 2, 1e-5f);
    // The descriptor's angles are in degrees and the places hold radians with the sign turned: 180
    // becomes minus pi here, 90 minus half pi for the sky and 45 minus a quarter pi for the sun.
    EXPECT_NEAR(weather->GetPlace().rotation[1], -kPi, 1e-5f);
    EXPECT_NEAR(sun->GetPlace().rotation[1], -kPi / 4, 1e-5f);
    for (LevelSceneObject* box : {sky, weather, sun})
        EXPECT_FALSE(box->m_lighting) << "lit by nothing of its own";
    EXPECT_EQ(sky->GetCurrentAnim(), 0);
    EXPECT_EQ(weather->GetCurrentAnim(), 0);

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera =
        roomlevel::Camera(*manager, {120, 150, -40}, {1000, 150, -40});
    world().PrepareRenderForCameraDependentObjects();
    EXPECT_EQ(weather->GetPlace().position[0], 120.0f);
    EXPECT_EQ(weather->GetPlace().position[1], 150.0f);
    EXPECT_EQ(weather->GetPlace().position[2], -40.0f);
    // Without a room look to put it back at its height, the sky moves on by the camera's place.
    EXPECT_EQ(sky->GetPlace().position[0], 120.0f);
    // The camera has not moved between the two calls. The weather box is set to the camera's place
    // and stays at 120, while the sky adds it again: 120 + 120 = 240.
    world().PrepareRenderForCameraDependentObjects();
    EXPECT_EQ(sky->GetPlace().position[0], 240.0f);
    EXPECT_EQ(weather->GetPlace().position[0], 120.0f);
    camera->remove();
}

// Thermal vision switched in the scene reaches the world: the sun goes out and the sky box is
// lit while it lasts, and both come back when it ends; a sky box merged into a batch is left as
// the batch draws it.
TEST_F(PlayedLevelOutdoors, ThermalVisionPutsOutTheSunAndLightsTheSkyBoxUntilItEnds)
{
    LevelSceneObject* sky = world().GetSkyBox();
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(world().GetRoomScene(), nullptr);
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera =
        roomlevel::Camera(*manager, {120, 150, -40}, {1000, 150, -40});
    // One camera step before the first checks, so that the environment and its sun are up to date
    // before anything is switched.
    world().PrepareRenderForCameraDependentObjects();
    ASSERT_NE(world().GetEnvironment(), nullptr);
    EXPECT_TRUE(world().IsSunGlowEnabled());
    EXPECT_TRUE(world().GetEnvironment()->m_sun.enabled);
    EXPECT_FALSE(sky->m_lighting);

    // The first two fields are what a row sets, the last two what it expects.
    struct Case {
        bool batched, thermal, sun, skyLit;
    };
    // The rows run in order on the same world and each starts from what the last one left. The
    // second row puts the sky's lighting out before the batched rows begin, which is why those
    // expect it unlit even with thermal vision on.
    Case const cases[] = {
        {false, true, false, true},
        {false, false, true, false},
        {true, true, false, false},  // batched: its lighting stays as it was
        {true, false, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "batched " << c.batched << ", thermal " << c.thermal);
        sky->m_batched = c.batched;
        // Switched through the scene but checked on the world. The world's sun switch and the
        // sky's lighting change at once, while the environment's sun is checked only after the
        // next camera step.
        world().GetRoomScene()->EnableThermalVision(c.thermal);
        EXPECT_EQ(world().IsSunGlowEnabled(), c.sun);
        EXPECT_EQ(sky->m_lighting, c.skyLit);
        world().PrepareRenderForCameraDependentObjects();
        EXPECT_EQ(world().GetEnvironment()->m_sun.enabled, c.sun) << "the sun glow follows the switch";
    }
    // The last row leaves the sky marked as batched, so the mark is taken off before the fixture
    // tears the level down.
    sky->m_batched = false;
    camera->remove();
}

} // namespace
