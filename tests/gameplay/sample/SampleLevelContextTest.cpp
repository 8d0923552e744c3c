// The game's character context in the played sample: its floor, grid and room questions are
// answered from the level the game loaded, and the level hands the characters its tile size and
// heights.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Arms/FPArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "Profiles/PlayerProfileLocal.h"
#include "World/World.h"
#include "World/Objects/GameObjectManager.h"
#include "Level/LevelStats.h"
#include "AI/PathFinding.h"
#include "AI/PathFindingGrid.h"
#include "Scene/Rooms/PhysicalMap.h"

#include <cmath>

namespace sampletest {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

constexpr float kTile = 100.0f;

class LevelContext : public SampleMission {
protected:
    void SetUp() override
    {
        SampleMission::SetUp();
        world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        player = dynamic_cast<Character*>(world->GetPlayer());
        ASSERT_NE(player, nullptr);
    }
    CharacterContext& Context() const { return player->Context(); }
    // The centre of a grid tile at floor height.
    static vec3 TileCentre(int column, int row) { return vec3((column + 0.5f) * kTile, 0.0f, (row + 0.5f) * kTile); }

    World* world = nullptr;
    Character* player = nullptr;
};

TEST_F(LevelContext, TheLevelGivesTheCharactersItsTileSizeAndChapter)
{
    EXPECT_EQ(&Context(), &CharacterContext::Default());
    EXPECT_EQ(Context().gridTileSize, static_cast<int>(kTile));
    EXPECT_EQ(Context().levelIndex, 0);
    EXPECT_FALSE(Context().multiplayerMap);
    EXPECT_EQ(Context().fallHeightThreshold, world->GetStepHeight());
    EXPECT_EQ(Context().slideHeightLimit, world->GetStepHeight());
}

TEST_F(LevelContext, TheGridFloorIsFoundUnderWalkableTilesOnly)
{
    int const perRoom = static_cast<int>(sample::kRoomSize / kTile);
    struct Case {
        char const* what;
        vec3 point;
        bool found;
    } const cases[] = {
        {"a corner of room a", TileCentre(1, 1), true},
        {"a corner of room b", TileCentre(perRoom + 2, 8), true},
        {"a tile of the wall between rooms a and b", TileCentre(perRoom - 1, 0), false},
        {"outside the grid", vec3(-500.0f, 0.0f, 500.0f), false},
        {"beyond the last room", vec3(sample::kRoomCount * sample::kRoomSize + 200.0f, 0.0f, 500.0f), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        float height = -1.0f;
        std::uint32_t tile = 0;
        ASSERT_EQ(Context().ProbeGridFloor(c.point, height, tile), c.found);
        EXPECT_EQ(Context().PathGridAt(c.point), c.found ? 0 : -1);
        if (c.found) {
            EXPECT_EQ(height, 0.0f);
            EXPECT_EQ(tile & 1u, 1u);
        }
    }
    // The player stands on the grid, on a walkable tile he leaves free.
    float height = -1.0f;
    std::uint32_t tile = 0;
    EXPECT_TRUE(Context().ProbeGridFloor(player->GetPosition(), height, tile));
    EXPECT_EQ(tile & 0x1c1u, 1u);
    EXPECT_EQ(Context().PathGridAt(player->GetPosition()), 0);
}

// The level's floors are the floor scene's meshes: an object finds the floor under it on them,
// the rail over the lower floor too, whose tiles the grid leaves unwalkable.
TEST_F(LevelContext, ObjectsStandOnTheFloorScenesMeshesAndTheGridOnlyWhereTheyFindNone)
{
    ASSERT_NE(world->GetFloorMap(), nullptr);
    EXPECT_EQ(world->GetFloorMap()->GetNumFloors(), 1);
    using Hit = PhysicalMap::CollisionResult;
    float const railZ = sample::kRoomSize - 1.5f * kTile;
    struct Case {
        char const* what;
        vec3 point;
        float floor;
    } const cases[] = {
        {"room a's upper floor", vec3(500.0f, 100.0f, 500.0f), 0.0f},
        {"room a's lower floor", vec3(250.0f, -60.0f, 750.0f), -sample::kLedgeDrop},
        {"the rail", vec3(250.0f, 100.0f, railZ), sample::kLedgeRailHeight},
        {"room c", vec3(2500.0f, 100.0f, 300.0f), 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Hit const hit = player->CollideSafeFloor(c.point, nullptr, -1, false);
        ASSERT_GT(hit.m_distance, 0.0f) << hit.m_type << " at " << hit.m_position.Y << " player " << player->GetPosition().X << "," << player->GetPosition().Y << "," << player->GetPosition().Z;
        EXPECT_EQ(hit.m_type, Hit::k_floor);
        EXPECT_NEAR(hit.m_position.Y, c.floor, 0.5f);
    }
    // The grid has no walkable tile there: without the meshes nothing would be found.
    float height = 0.0f;
    std::uint32_t tile = 0;
    EXPECT_FALSE(Context().ProbeGridFloor(vec3(250.0f, 100.0f, railZ), height, tile));
}

TEST_F(LevelContext, RoomsAreTheSceneRoomsAtThePoint)
{
    int const a = Context().RoomAt(vec3(500.0f, 100.0f, 500.0f));
    int const b = Context().RoomAt(vec3(1500.0f, 100.0f, 500.0f));
    int const c = Context().RoomAt(vec3(2500.0f, 100.0f, 500.0f));
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_GE(c, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(Context().RoomAt(player->GetPosition()), a);
}

TEST_F(LevelContext, ACharactersTileCostSpreadsOnTheLevelsGrid)
{
    PathFinding* finder = world->GetPathFinding();
    ASSERT_NE(finder, nullptr);
    // Room b's corner, away from the guard and the player.
    vec3 const at = TileCentre(12, 8);
    vec3 const next = at + vec3(kTile, 0.0f, 0.0f);
    int const before = PathFindingGrid::Cost(finder->GetRealTile(0, at.X, at.Z));
    int const nextBefore = PathFindingGrid::Cost(finder->GetRealTile(0, next.X, next.Z));
    Context().UpdateTileCost(0, static_cast<int>(at.X), static_cast<int>(at.Z), 16);
    EXPECT_EQ(PathFindingGrid::Cost(finder->GetRealTile(0, at.X, at.Z)), before + 16);
    EXPECT_EQ(PathFindingGrid::Cost(finder->GetRealTile(0, next.X, next.Z)), nextBefore + 12);
    Context().UpdateTileCost(0, static_cast<int>(at.X), static_cast<int>(at.Z), -16);
    EXPECT_EQ(PathFindingGrid::Cost(finder->GetRealTile(0, at.X, at.Z)), before);
    EXPECT_EQ(PathFindingGrid::Cost(finder->GetRealTile(0, next.X, next.Z)), nextBefore);
    // The sample's floor is flat everywhere: no holes.
    EXPECT_FALSE(Context().IsHole(at, 4));
}

TEST_F(LevelContext, DropsLandOnTheCentreOfAWalkableTileInTheCharactersRoom)
{
    // The player stands in room a.
    struct Case {
        char const* what;
        vec3 pos;
        bool tryCentre;
        bool accepted;
        vec3 expected;
    } const cases[] = {
        {"the tile's own centre", {523.0f, 75.0f, 488.0f}, true, true, {550.0f, -5.0f, 450.0f}},
        {"the first neighbour", {523.0f, 75.0f, 488.0f}, false, true, {450.0f, -5.0f, 450.0f}},
        // The room map's tile over the doorway (x 950-1050) is room b's: its floor there stands
        // higher than room a's. The neighbour toward room a past it is room a's.
        {"a neighbour back in room a", {970.0f, 75.0f, 450.0f}, false, true, {850.0f, -5.0f, 450.0f}},
        {"only room b around: the first as fallback", {1250.0f, 75.0f, 450.0f}, false, false, {1150.0f, -5.0f, 450.0f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        bool haveFallback = false;
        vec3 pos = c.pos;
        vec3 fallback;
        ASSERT_EQ(player->GetSafeDropPosition(haveFallback, pos, fallback, c.tryCentre), c.accepted);
        vec3 const got = c.accepted ? pos : fallback;
        EXPECT_TRUE(c.accepted || haveFallback);
        EXPECT_EQ(got.X, c.expected.X);
        EXPECT_EQ(got.Y, c.expected.Y);
        EXPECT_EQ(got.Z, c.expected.Z);
    }
}

// A kill's credits reach the player's profile.
TEST_F(LevelContext, CreditsReachTheProfile)
{
    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    PlayerProfileLocal* profile = settings->GetPlayerProfileLocal();
    ASSERT_NE(profile, nullptr);
    int const before = profile->GetTotalCredits();
    Context().AddCredits(10);
    EXPECT_EQ(profile->GetTotalCredits(), before + 10);
    // The sample's settings hold no trophy table: an unlock is kept and goes no further.
    Context().UnlockTrophy(13);
    EXPECT_EQ(settings->GetTrophyCount(), 0);
}

// What the characters report of the player's play reaches the game: the stealth melee kills
// the settings count and the overheated turret the level's statistics mark.
TEST_F(LevelContext, TheCharactersReportsReachTheGame)
{
    GameSettings* settings = GameSettings::GetInstance();
    ASSERT_NE(settings, nullptr);
    int const kills = settings->m_stealthMeleeKills;
    Context().IncStealthMeleeKills();
    EXPECT_EQ(settings->m_stealthMeleeKills, kills + 1);
    world->GetLevelStats().turretOverheated = false;
    Context().MarkTurretOverheated();
    EXPECT_TRUE(world->GetLevelStats().turretOverheated);
    // A hit's shake and a throw's end of the kill camera reach the player's arms safely.
    Context().ShakeArms(1, 1.0f);
    Context().StopKillCam();
}

// A match skill counts with its value in the armory's table at the character's upgrade level:
// extra health 25 % (35 % upgraded), sprint stamina 2 x 15 % (2 x 30 %); its slot too.
TEST_F(LevelContext, SkillsCountWithTheArmorysValues)
{
    EXPECT_EQ(Context().SkillValue(8, 0), 15);
    EXPECT_EQ(Context().SkillValue(8, 1), 30);
    EXPECT_EQ(Context().SkillCategory(7), 1);
    EXPECT_EQ(Context().SkillCategory(2), 0);

    player->SetMaxHealthPoints(100);
    EXPECT_EQ(player->GetMaxHealthPoints(), 100);
    EXPECT_FLOAT_EQ(player->SprintStaminaMax(), 100.0f);
    player->SetSkill(5);
    player->SetSkill(8);
    EXPECT_EQ(player->GetMaxHealthPoints(), 125);
    EXPECT_FLOAT_EQ(player->SprintStaminaMax(), 130.0f);
    player->SetSkillLevels(std::vector<std::uint8_t>(16, 0));
    player->SetSkillLevel(5, 1);
    player->SetSkillLevel(8, 1);
    EXPECT_EQ(player->GetMaxHealthPoints(), 135);
    EXPECT_FLOAT_EQ(player->SprintStaminaMax(), 160.0f);
}

// A marker grenade's throw withdraws the HUD's first action button.
TEST_F(LevelContext, TheHudsActionButtonIsWithdrawn)
{
    auto* hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
    ASSERT_NE(hud, nullptr);
    hud->ActivateActionButton(3, 0);
    ASSERT_EQ(hud->GetActionButtonStatus(0), 3);
    Context().DeactivateHudButton(0);
    EXPECT_EQ(hud->GetActionButtonStatus(0), -1);
}

// In a scripted camera the player stands behind his arms on the floor under them, however high
// the camera lifts them, also while a level script has him following something; and so when
// the camera gives him back.
TEST_F(LevelContext, InACutsceneThePlayerStandsOnTheFloorUnderHisArms)
{
    auto* rig = dynamic_cast<FPArms*>(player->GetFPArms());
    ASSERT_NE(rig, nullptr);
    Character* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    ASSERT_NE(guard, nullptr);
    for (bool const following : {false, true}) {
        SCOPED_TRACE(following ? "following the guard" : "on his own");
        player->SetPosition(vec3(600.0f, 0.0f, 500.0f));
        player->SetRotation(vec3(0.0f, 0.0f, 0.0f));
        player->InitRoom();
        player->UpdateFloor(false);
        for (int i = 0; i < 5; ++i)
            mGame->Frame();
        ASSERT_NEAR(player->GetPosition().Y, 0.0f, 0.5f);
        if (following)
            player->SetFollowObject(guard, 0);
        rig->StartCutscene(false, false, false);
        // The camera lifts the arms 100 units over room a's lower floor.
        rig->SetPosition(vec3(250.0f, 100.0f - sample::kLedgeDrop, 780.0f));
        rig->UpdateFloor(false);
        ASSERT_NEAR(rig->m_floor.m_position.Y, -sample::kLedgeDrop, 0.5f);
        vec3 const behind = rig->GetPosition() - vec3(4.7f, 0.0f, FPArms::ForwardOffset(0.0f));
        for (int i = 0; i < 3; ++i) {
            mGame->Frame();
            ASSERT_TRUE(player->IsInCutscene());
            EXPECT_NEAR(player->m_floor.m_position.Y, -sample::kLedgeDrop, 0.5f) << "frame " << i;
            EXPECT_NEAR(player->GetPosition().Y, -sample::kLedgeDrop, 0.5f) << "on the lower floor, frame " << i;
            EXPECT_NEAR(player->GetPosition().X, behind.X, 0.01f);
            EXPECT_NEAR(player->GetPosition().Z, behind.Z, 0.01f);
        }
        rig->EndCutscene(true);
        player->SetFollowObject(nullptr, 0);
        EXPECT_FALSE(player->IsInCutscene());
        EXPECT_NEAR(player->GetPosition().Y, -sample::kLedgeDrop, 0.5f) << "given back on the lower floor";
        EXPECT_FLOAT_EQ(player->GetRotation().Y, rig->GetRotation().Y);
    }
}

} // namespace
} // namespace sampletest
