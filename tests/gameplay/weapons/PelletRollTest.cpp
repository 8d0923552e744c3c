// Pellets placed in the cone and resolved against projected boxes: head, chest and legs hits in
// a row, near misses, range, and the player's shots killing a soldier through boxes and the shot.
#include "WeaponFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Weapons/PelletRoll.h"

#include <cmath>
#include <string>

struct RollTest : SkeletonWorld {
    int Resolve(Character* shooter, std::vector<Character*> const& targets, vec2 point, std::vector<CharacterShot::Hit>& hits,
                float range = 0.0f)
    {
        hits.assign(CharacterShot::kMaxHits, {});
        int const n = PelletRoll::Resolve(boxes, *shooter, targets, range, point, hits.data(), CharacterShot::kMaxHits);
        hits.resize(static_cast<std::size_t>(n));
        return n;
    }
};

TEST_F(RollTest, PelletPointsStayInTheCone)
{
    context.Script({0, 0, 99, 0, 50, 90, 99, 180});
    vec2 const aim(512.0f, 384.0f);
    vec2 p = PelletRoll::PelletPoint(aim, 40.0f, context);
    EXPECT_FLOAT_EQ(p.X, 512.0f);
    p = PelletRoll::PelletPoint(aim, 40.0f, context);
    EXPECT_NEAR(p.X, 512.0f + 39.6f, 1e-3f);
    p = PelletRoll::PelletPoint(aim, 40.0f, context);
    EXPECT_NEAR(p.Y, 384.0f + 20.0f, 1e-3f);
    p = PelletRoll::PelletPoint(aim, 40.0f, context);
    EXPECT_NEAR(p.X, 512.0f - 39.6f, 1e-3f);
    for (int i = 0; i < 100; ++i)
        EXPECT_LE((PelletRoll::PelletPoint(aim, 40.0f, context) - aim).getLength(), 40.0f);
}

TEST_F(RollTest, PartsNearestFirstAndNearMisses)
{
    Character* p = Player();
    p->SetPosition({0.0f, 0.0f, -1000.0f});
    Character* front = Soldier("front");
    Character* back = Soldier("back");
    front->SetPosition({0.0f, 0.0f, 0.0f});
    back->SetPosition({0.0f, 0.0f, 400.0f});
    std::vector<CharacterShot::Hit> hits;
    vec3 const head = front->GetHeadPosition();
    // Both stand in line: one pellet hits both heads, nearest first.
    ASSERT_EQ(Resolve(p, {front, back}, {head.X, -head.Y}, hits), 2);
    EXPECT_EQ(hits[0].target, front);
    EXPECT_EQ(hits[0].part, CharacterShot::PART_HEAD);
    EXPECT_EQ(hits[1].target, back);
    // The chest, then the legs.
    ASSERT_EQ(Resolve(p, {front}, {30.0f, -140.0f}, hits), 1);
    EXPECT_EQ(hits[0].part, CharacterShot::PART_CHEST);
    ASSERT_EQ(Resolve(p, {front}, {10.0f, -20.0f}, hits), 1);
    EXPECT_EQ(hits[0].part, CharacterShot::PART_LEGS);
    // Beside the legs but within their box scaled 4 times: a near miss.
    front->SetAlarmed(false);
    EXPECT_EQ(Resolve(p, {front}, {50.0f, -20.0f}, hits), 0);
    EXPECT_TRUE(front->IsAlarmed());
    front->SetAlarmed(false);
    EXPECT_EQ(Resolve(p, {front}, {500.0f, -20.0f}, hits), 0);
    EXPECT_FALSE(front->IsAlarmed());
    // Out of the weapon's range.
    EXPECT_EQ(Resolve(p, {front}, {30.0f, -140.0f}, hits, 900.0f), 0);
    // A target without a chest box is hit on the chest wherever the point falls.
    bones.erase("Bip01_Spine");
    ASSERT_EQ(Resolve(p, {front}, {500.0f, -20.0f}, hits), 1);
    EXPECT_EQ(hits[0].part, CharacterShot::PART_CHEST);
}

TEST_F(RollTest, PlayersAimedShotsKillASoldier)
{
    Character* p = Player();
    p->SetPosition({0.0f, 0.0f, -1000.0f});
    CharacterInventory(*p).SetAmmo(1, -1);
    gd::ObjectRecord r = gd::WeaponRecord("m4", Weapon::CLASS_ASSAULT, 3);
    r.ints[56] = 25;   // damage
    r.ints[57] = -1;   // no falloff
    r.ints[66] = 5000; // range
    Weapon* rifle = Give(p, r);
    p->SetCurrentWeaponIndex(0);
    p->SetUnlockedWeaponTotal(1);
    Character* soldier = Soldier("soldier", 100);
    soldier->SetPosition({0.0f, 0.0f, 0.0f});
    soldier->SetRotation({0.0f, 3.14159f, 0.0f});  // facing the player: no back damage
    vec3 const chest = soldier->GetPosition() + vec3(0.0f, 140.0f, 0.0f);
    vec2 const aim(chest.X, -chest.Y);
    CharacterShot::Roll const roll = [&](int, CharacterShot::Hit* out, int capacity, lumora::core::vector2df&) {
        vec2 const point = PelletRoll::PelletPoint(aim, 5.0f, context);
        return PelletRoll::Resolve(boxes, *p, {soldier}, static_cast<float>(rifle->m_maxRange), point, out, capacity);
    };
    CharacterShot shot(*p);
    int shots = 0;
    while (soldier->IsAlive() && shots < 50) {
        rifle->SetAmmo(30);
        shot.PerformAction_Shoot(roll);
        ++shots;
    }
    EXPECT_TRUE(soldier->IsDead());
    EXPECT_EQ(shots, 4);  // 25 a chest hit, 100 health
    EXPECT_EQ(soldier->GetLastHitZone(), CharacterShot::PART_CHEST);
}
