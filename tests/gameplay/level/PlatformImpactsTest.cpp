// The player's shots while he rides a lift, in a played level: the shot meets the lift's floor
// before the room's, leaves the lift's own impact there, sounds a hit on metal, and the impact
// rides along with the lift; a shot past the lift marks the room's floor and stays there.
#include "PlayedRoomsLevel.h"

#include "Characters/Context/CharacterContext.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using vec3 = lumora::core::vector3df;

constexpr int kLiftModel = 7001;
constexpr float kLiftHalf = 200.0f;
constexpr int kMetalHitSound = 6774;

// The lift's model: its collision is its floor, a square 400 wide at the height of its place.
struct LiftFloor : LevelSceneObject {
    LiftFloor() : LevelSceneObject(kLiftModel) {}
    bool CollideRay(vec3 const& start, vec3 const& direction, vec3& point, lumora::core::triangle3df& triangle) override
    {
        Place const& place = GetPlace();
        vec3 const c(place.position[0], place.position[1], place.position[2]);
        if (direction.Y == 0.0f)
            return false;
        float const t = (c.Y - start.Y) / direction.Y;
        vec3 const p = start + direction * t;
        if (t <= 0.0f || t > 1.0f || std::fabs(p.X - c.X) >= kLiftHalf || std::fabs(p.Z - c.Z) >= kLiftHalf)
            return false;
        point = p;
        triangle = {c + vec3(-kLiftHalf, 0, -kLiftHalf), c + vec3(-kLiftHalf, 0, kLiftHalf), c + vec3(kLiftHalf, 0, kLiftHalf)};
        ++rays;
        return true;
    }
    int rays = 0;
};

class PlatformImpacts : public gametest::PlayedLevel {
protected:
    void SetUp() override
    {
        PlayedLevel::SetUp();
        if (HasFatalFailure())
            return;
        player = Player();
        roomA = manager->PickRoomByName("room_a");
        ASSERT_NE(roomA, nullptr);
        static_cast<gametest::RoomsScene&>(world().GetScene()).models = [](int meshId) -> std::unique_ptr<LevelSceneObject> {
            return meshId == kLiftModel ? std::make_unique<LiftFloor>() : nullptr;
        };
        // The lift: its floor 20 above the room's, under the player.
        lift = new GameObject(0, nullptr, &world());
        lift->m_flags |= GameObject::UNIQUE_MODEL;
        world().GetGameObjectManager()->Add(lift, false);
        ASSERT_NE(lift->CreateAndAddMesh(kLiftModel), nullptr);
        lift->SetPosition({0, 20, 0});
        lift->Synchronize3dObject();
        player->SetPosition({0, 20, 0});
        player->ChangeRoom(roomA);
        player->m_rotation.Y = -std::numbers::pi_v<float> / 2.0f;  // facing +x
        player->SetShootTarget(nullptr);
        ownArms = player->GetFPArms();
        player->SetFPArms(nullptr);

        // The player's rifle: every shot traced and leaving its impact, its muzzle a node.
        rifle = HoldRifle(*player, model, vec3(20, 100, 0));
        ASSERT_NE(rifle, nullptr);
        platformImpact = Pooled(CharacterShot::kPlatformImpact);
        plainImpact = Pooled(world().GetShotState().defaultImpact);
    }
    void TearDown() override
    {
        if (player) {
            player->SetFollowObject(nullptr, 0);
            player->SetFPArms(ownArms);
        }
        if (model)
            model->remove();
        model.reset();
        PlayedLevel::TearDown();
    }
    // The player's shot that hits nobody, aimed down by pitch; the hit sounds heard.
    std::vector<int> Shoot(float pitch)
    {
        CharacterContext sounds;
        CharacterContext* const own = player->GetContext();
        player->SetContext(&sounds);
        // Every roll 300: the traces without scatter.
        sounds.Script(std::vector<int>(40, 300));
        player->SetTraceScatter(0, 0.0f);
        player->SetTraceScatter(1, 0.0f);
        player->SetUpperBodyPitch(pitch);
        CharacterShot::Result const shot = CharacterShot(*player).PerformAction_Shoot(
            [](int, CharacterShot::Hit*, int, lumora::core::vector2df&) { return 0; });
        player->SetContext(own);
        EXPECT_EQ(shot.codes[0], CharacterShot::PELLET_NOTHING);
        std::vector<int> heard;
        for (CharacterContext::SoundRequest const& r : sounds.m_sounds)
            heard.push_back(r.id);
        return heard;
    }

    Character* player = nullptr;
    SceneRoom* roomA = nullptr;
    GameObject* lift = nullptr;
    GameObject* ownArms = nullptr;
    Weapon* rifle = nullptr;
    GameObject* platformImpact = nullptr;
    GameObject* plainImpact = nullptr;
    boost::intrusive_ptr<lumora::scene::ISceneNode> model;
};

TEST_F(PlatformImpacts, AShotOnTheLiftLeavesItsImpactThereWhichRidesAlong)
{
    player->SetFollowObject(lift, 0);
    // Down by the pitch's sine for each unit ahead: from the muzzle 100 above the lift's floor
    // the line meets it at x = 20 + 100 / sin.
    std::vector<int> const heard = Shoot(-0.7f);
    EXPECT_EQ(static_cast<LiftFloor*>(lift->Get3DObject())->rays, 1);
    ASSERT_FALSE(platformImpact->IsUnspawned()) << "the lift's own impact";
    EXPECT_TRUE(plainImpact->IsUnspawned());
    vec3 const at = platformImpact->GetPosition();
    EXPECT_NEAR(at.Y, 21.0f, 0.01f) << "one unit off the lift's floor";
    EXPECT_NEAR(at.X, 20.0f + 100.0f / std::sin(0.7f), 2.0f);
    EXPECT_EQ(platformImpact->m_room, roomA) << "in the player's room";
    EXPECT_EQ(heard, std::vector<int>{kMetalHitSound}) << "a hit on metal";

    // The lift moves on; the impact with it.
    vec3 const move(0, 60, 300);
    lift->SetPosition(lift->GetPosition() + move);
    platformImpact->UpdateFollower();
    EXPECT_LT(platformImpact->GetPosition().getDistanceFrom(at + move), 0.01f);
}

TEST_F(PlatformImpacts, AShotPastTheLiftMarksTheRoomsFloorAndStays)
{
    player->SetFollowObject(lift, 0);
    std::vector<int> const heard = Shoot(-0.3f);
    EXPECT_TRUE(platformImpact->IsUnspawned());
    ASSERT_FALSE(plainImpact->IsUnspawned()) << "the room floor's impact";
    vec3 const at = plainImpact->GetPosition();
    EXPECT_NEAR(at.Y, 4.0f, 0.5f) << "on the room's floor (its top 3 up)";
    EXPECT_GT(at.X, kLiftHalf) << "beyond the lift";
    EXPECT_EQ(heard, std::vector<int>{Character::RicochetSound(-1)});
    lift->SetPosition(lift->GetPosition() + vec3(0, 60, 300));
    plainImpact->UpdateFollower();
    EXPECT_EQ(plainImpact->GetPosition(), at) << "it stays";
}

// Standing on solid ground the player's shot ignores the lift's model.
TEST_F(PlatformImpacts, OffTheLiftTheShotMeetsTheRoomOnly)
{
    Shoot(-0.7f);
    EXPECT_EQ(static_cast<LiftFloor*>(lift->Get3DObject())->rays, 0);
    EXPECT_TRUE(platformImpact->IsUnspawned());
    ASSERT_FALSE(plainImpact->IsUnspawned());
    EXPECT_NEAR(plainImpact->GetPosition().Y, 4.0f, 0.5f) << "through the lift, on the room's floor";
}

} // namespace
