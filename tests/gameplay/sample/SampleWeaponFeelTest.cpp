// The player's rifle in the played sample as the HUD drives it each frame: a burst widens its
// cone, which recovers once the shooting stops; each shot's kick lifts the view, which settles
// back afterwards; a timed reload takes its time.
#include "gameplay/sample/SampleMissionFixture.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSounds.h"

#include "Arms/FPArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Hud/Hud.h"
#include "Characters/Combat/CharacterAnimEvents.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace sampletest {
namespace {

class WeaponFeel : public SampleMission {
protected:
    void SetUp() override
    {
        SampleMission::SetUp();
        World* world = StartFirstMission();
        ASSERT_NE(world, nullptr);
        player = Character::Cast(world->GetPlayer());
        ASSERT_NE(player, nullptr);
        rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
        ASSERT_NE(rifle, nullptr);
        hud = dynamic_cast<Hud*>(mGame->Game()->GetHud());
        ASSERT_NE(hud, nullptr);
        arms = dynamic_cast<FPArms*>(player->GetFPArms());
        ASSERT_NE(arms, nullptr);
    }
    // The view's pitch: the arms' camera's.
    float ViewPitch() const { return arms->GetPitch(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mGame->Frame();
    }
    // Shoots for frames frames, a shot every other frame as the fire clip's shoot event gives
    // it; the largest cone and view pitch seen, and the shots fired.
    void Burst(int frames, float& peakCone, float& peakPitch, int& shots)
    {
        int const ammoBefore = rifle->GetAmmo();
        peakCone = rifle->GetConeRadius();
        peakPitch = ViewPitch();
        ASSERT_TRUE(player->StartAction_Shoot());
        for (int i = 0; i < frames; ++i) {
            if (i % 2 == 0)
                CharacterAnimEvents::Instance().Shoot(*player, vntools::sample::kShotSound, false);
            mGame->Frame();
            peakCone = std::max(peakCone, rifle->GetConeRadius());
            peakPitch = std::max(peakPitch, ViewPitch());
        }
        player->EndAction_Shoot();
        shots = ammoBefore - rifle->GetAmmo();
    }

    Character* player = nullptr;
    Weapon* rifle = nullptr;
    Hud* hud = nullptr;
    FPArms* arms = nullptr;
};

TEST_F(WeaponFeel, ABurstWidensTheConeWhichRecoversInThePause)
{
    Frames(60);
    float const settled = rifle->GetConeRadius();
    float peak = 0.0f, pitch = 0.0f;
    int shots = 0;
    Burst(12, peak, pitch, shots);
    ASSERT_GT(shots, 1);
    EXPECT_GT(peak, settled + 3.0f) << "each shot widens the cone";
    Frames(90);
    EXPECT_NEAR(rifle->GetConeRadius(), settled, 0.5f) << "the cone recovers";
}

TEST_F(WeaponFeel, AShotsKickLiftsTheViewWhichSettlesBack)
{
    // A kick of two degrees up and none sideways, regained at 20 degrees a second.
    rifle->m_recoilPitchMinStand = rifle->m_recoilPitchMaxStand = 200;
    rifle->m_recoilPitchMinCrouch = rifle->m_recoilPitchMaxCrouch = 200;
    rifle->m_recoilYawStand = rifle->m_recoilYawCrouch = 0;
    rifle->m_recoilRecovery = 20.0f;
    Frames(120);
    float const rest = ViewPitch();
    float cone = 0.0f, peak = 0.0f;
    int shots = 0;
    Burst(4, cone, peak, shots);
    ASSERT_GE(shots, 1);
    float const twoDegrees = 2.0f * 3.1415927f / 180.0f;
    EXPECT_GT(peak, rest + 0.9f * twoDegrees) << "the kick reaches the view";
    Frames(60);
    EXPECT_NEAR(ViewPitch(), rest, 0.1f * twoDegrees) << "the view settles back";
    EXPECT_EQ(player->GetRecoilPitch(), 0.0f);
}

// A weapon that reloads by time: the reload started by the player fills the magazine from the
// reserve once its time has passed, not before.
TEST_F(WeaponFeel, ATimedReloadTakesItsTime)
{
    rifle->m_reloadKind = 2;
    rifle->m_reloadTime = 1000;
    rifle->SetAmmo(10);
    int const type = rifle->AmmoType();
    int const reserve = player->GetReserveAmmo(type);
    ASSERT_GE(reserve, 20);
    Frames(2);
    ASSERT_TRUE(player->StartAction_Reload());
    EXPECT_FALSE(rifle->IsReloadComplete());
    Frames(15);  // about half a second
    EXPECT_EQ(rifle->GetAmmo(), 10) << "still reloading";
    EXPECT_FALSE(rifle->IsReloadComplete());
    Frames(20);  // past the second
    EXPECT_TRUE(rifle->IsReloadComplete());
    EXPECT_EQ(rifle->GetAmmo(), rifle->GetMaxAmmo());
    EXPECT_EQ(player->GetReserveAmmo(type), reserve - (rifle->GetMaxAmmo() - 10));
}

// Thrown grenades and launched rounds fly where the player looks: the characters' context
// gives the first-person camera's direction, which follows the view's pitch.
TEST_F(WeaponFeel, TheViewDirectionFollowsTheArmsPitch)
{
    Frames(30);
    CharacterContext& context = player->Context();
    lumora::core::vector3df level;
    arms->SetPitch(0.0f);
    Frames(1);
    ASSERT_TRUE(context.FirstPersonViewDirection(level));
    EXPECT_NEAR(level.getLength(), 1.0f, 1e-4f);
    lumora::core::vector3df raised;
    arms->SetPitch(0.5f);
    Frames(1);
    ASSERT_TRUE(context.FirstPersonViewDirection(raised));
    EXPECT_NEAR(raised.Y - level.Y, std::sin(0.5f), 0.1f) << "the view turned up by the pitch";
    // No lock-on weapon is held: nothing is locked.
    EXPECT_EQ(context.LockedOnTarget(), nullptr);
}

// The player's grenade leaves along his view: thrown while looking up it climbs higher, and
// lands farther, than one thrown looking level. It leaves from his hand, well above his feet, so
// the raised throw may meet the room's ceiling first: then it climbs less far above the level
// one, but up to the ceiling, which the level one stays well under.
TEST_F(WeaponFeel, AGrenadeThrownLookingUpFliesHigher)
{
    World* world = mGame->Game()->GetWorld();
    Frames(30);
    float const pitches[] = {0.0f, 0.5f};
    float climbs[2] = {}, tops[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "pitch " << pitches[i]);
        arms->SetPitch(pitches[i]);
        Frames(1);
        GameObject* grenade = world->GetAvailableObject(vntools::sample::kPooledMetatype);
        ASSERT_NE(grenade, nullptr) << "a grenade in the level's pool";
        player->TakeGrenade(grenade);
        ASSERT_EQ(player->GetHeldGrenade(), grenade);
        player->StartAction_ThrowGrenadeFromScreenPos();
        player->PerformAction_ThrowGrenade(-1);
        ASSERT_EQ(player->GetHeldGrenade(), nullptr) << "the grenade left the hand";
        float const from = grenade->GetPosition().Y;
        float top = from;
        for (int frame = 0; frame < 12; ++frame) {
            mGame->Frame();
            top = std::max(top, grenade->GetPosition().Y);
        }
        climbs[i] = top - from;
        tops[i] = top - player->GetPosition().Y;
        player->EndAction_ThrowGrenade();
        grenade->Unspawn(false);
        grenade->m_owner = nullptr;
    }
    EXPECT_GT(climbs[0], 0.0f) << "a level throw still lifts a little";
    float const ceiling = vntools::sample::kRoomHeight;
    EXPECT_LT(tops[0], ceiling - 50.0f) << "the level throw meets the ceiling";
    bool const metTheCeiling = tops[1] > ceiling - 20.0f;
    EXPECT_GT(climbs[1], climbs[0] + (metTheCeiling ? 50.0f : 100.0f))
        << "the raised view throws higher (up to " << tops[1] << " of the room's " << ceiling << ")";
}

// The player's view is his own: a guard's grenade, thrown with nobody to aim at while the player
// looks up the other way, leaves along the guard's facing, barely lifted.
TEST_F(WeaponFeel, AGuardsGrenadeLeavesAlongItsOwnFacing)
{
    World* world = mGame->Game()->GetWorld();
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(vntools::sample::kObjectiveTarget));
    ASSERT_NE(guard, nullptr);
    Frames(30);
    guard->SetRotation(Character::vec3(0.0f, player->GetRotation().Y + 3.1415927f, 0.0f));
    arms->SetPitch(0.5f);
    Frames(1);
    guard->SetShootTarget(nullptr);
    guard->SetSightedTarget(nullptr);
    GameObject* grenade = world->GetAvailableObject(vntools::sample::kPooledMetatype);
    ASSERT_NE(grenade, nullptr);
    guard->TakeGrenade(grenade);
    ASSERT_EQ(guard->GetHeldGrenade(), grenade);
    guard->StartAction_ThrowGrenadeFromScreenPos();
    Character::vec3 const from = grenade->GetPosition();
    guard->PerformAction_ThrowGrenade(-1);
    ASSERT_EQ(guard->GetHeldGrenade(), nullptr);
    Frames(2);
    Character::vec3 moved = grenade->GetPosition() - from;
    float const climb = moved.Y;
    moved.Y = 0.0f;
    float const across = moved.getLength();
    ASSERT_GT(across, 10.0f) << "the grenade flies";
    Character::vec3 facing = guard->GetDirection();
    facing.Y = 0.0f;
    EXPECT_GT(moved.normalize().dotProduct(facing.normalize()), 0.9f) << "along the guard's facing";
    EXPECT_LT(climb, 0.3f * across) << "not up the player's view";
    grenade->Unspawn(false);
    grenade->m_owner = nullptr;
}

} // namespace
} // namespace sampletest
