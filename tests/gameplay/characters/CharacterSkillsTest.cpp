// Match skills on the character's side: gadget throws and their use counts, placement on the path
// tiles, and the kill chains' result codes with the world's pools.
#include "CharacterFixture.h"
#include "Core/MathConstants.h"

#include <cmath>
#include <functional>

namespace {

// Tiles of 100 units whose word a function gives; gadgets 0 and 1 share slot 0, 2 and 3 slot 1.
struct SkillContext : CharacterContext {
    SkillContext() { gridTileSize = 100; }
    // The probe finds a floor at height 0 everywhere, so the tile word is the one thing that can
    // make a place unfit.
    bool ProbeGridFloor(lumora::core::vector3df const& p, float& height, std::uint32_t& word) const override
    {
        height = 0.0f;
        word = tile(p);
        return true;
    }
    int SkillCategory(int skill) const override { return skill < 2 ? 0 : 1; }
    // Word 1 is the plain walkable tile on which gadgets may stand. Tests swap this function to
    // block a place.
    std::function<std::uint32_t(lumora::core::vector3df const&)> tile = [](lumora::core::vector3df const&) {
        return 1u;
    };
};

// Kept apart from the gtest fixture so that a test can also build a fresh one for each row of a
// table.
struct SkillWorld {
    SkillWorld()
    {
        context.inMatch = true;
        p.SetCharacterFlags(Character::CF_MAIN);
        // Slot 0 starts with two uses and slot 1 with one, so a single throw from slot 1 brings it
        // to 0.
        p.SetSkillUses(0, 2);
        p.SetSkillUses(1, 1);
        StandOnFloor(true);
    }
    // Writes the character's floor result by hand, so a test can take the ground away without
    // moving the character or loading a map.
    void StandOnFloor(bool on)
    {
        p.m_floor.m_type = on ? PhysicalMap::CollisionResult::k_floor : PhysicalMap::CollisionResult::k_none;
        p.m_floor.m_distance = on ? 10.0f : -1.0f;
        p.m_floor.m_floor = 0;
    }
    // The object waits unspawned until a skill or kill chain takes it.
    GameObject* Pooled(int metatype) { return PooledObject(world, manager, metatype); }
    // Pools all three aircraft, because a call for one is refused while another is absent or
    // already out.
    void Aircraft()
    {
        Pooled(12);
        Pooled(72);
        Pooled(224);
    }
    // Declaration order matters: the world is built on the scene, and the character holds pointers
    // to the world and the context, so it comes last and is destroyed first.
    SkillContext context;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    Character p{GameObject::kTypeCharacter, nullptr, &world, &context};
};

struct Skills : ::testing::Test, SkillWorld {};

TEST_F(Skills, SkillBitsAndLevels)
{
    p.SetSkill(6);
    p.SetSkill(31);
    // 32 and -1 lie outside the 32-bit mask and must leave it alone; the mask check below would
    // show a stray bit.
    p.SetSkill(32);
    p.SetSkill(-1);
    EXPECT_TRUE(p.HasSkill(6));
    EXPECT_TRUE(p.HasSkill(31));
    EXPECT_FALSE(p.HasSkill(7));
    EXPECT_EQ(p.GetSkillMask(), (1u << 6) | (1u << 31));
    EXPECT_EQ(p.GetSkillUpgradeLevel(3), 0);
    p.SetSkillLevels(std::vector<std::uint8_t>(16, 0));
    p.SetSkillLevel(3, 2);
    EXPECT_EQ(p.GetSkillUpgradeLevel(3), 2);
    // Index 20 is past the 16 levels given above and reads as 0, just as any level did before
    // there was a list.
    EXPECT_EQ(p.GetSkillUpgradeLevel(20), 0);
}

TEST_F(Skills, GadgetActionsStartOnlyWithAFreeObjectOnAFloor)
{
    struct Row {
        int skill;
        int metatype;
        int action;
    } const rows[] = {{0, 95, Character::ACTION_THROW_CLAYMORE},
                      {1, 87, Character::ACTION_THROW_EXPLOSIVE},
                      {2, 1564, Character::ACTION_THROW_SENSOR},
                      {3, 233, Character::ACTION_THROW_JAMMER}};
    for (Row const& r : rows) {
        // Both slots are refilled for each row, so the final 4 means that the two refusals cost
        // nothing and the one started throw cost one use.
        p.SetSkillUses(0, 5);
        p.SetSkillUses(1, 5);
        int const slot = r.skill < 2 ? 0 : 1;
        // Ends the throw left running by the previous row, so that it cannot affect this row's
        // attempts.
        p.EndAction();
        EXPECT_FALSE(p.UseSkill(r.skill)) << r.skill;
        EXPECT_EQ(p.GetSkillUses(slot), 5);
        Pooled(r.metatype);
        StandOnFloor(false);
        EXPECT_FALSE(p.UseSkill(r.skill));
        StandOnFloor(true);
        EXPECT_TRUE(p.UseSkill(r.skill));
        EXPECT_EQ(p.CurrentAction(), r.action);
        EXPECT_EQ(p.GetSkillUses(slot), 4);
    }
    EXPECT_FALSE(p.UseSkill(4));
    EXPECT_FALSE(p.UseSkill(-1));
}

TEST_F(Skills, GadgetIsPlacedWhereTheTileIsFree)
{
    GameObject* claymore = Pooled(95);
    p.m_position = {120, 0, 340};
    p.m_rotation.Y = 0.7f;
    ASSERT_TRUE(p.PerformAction_ThrowClaymore());
    p.EndAction_ThrowExplosive();  // not the running action: nothing
    EXPECT_EQ(p.CurrentAction(), Character::ACTION_THROW_CLAYMORE);
    p.EndAction_ThrowClaymore();
    EXPECT_EQ(p.CurrentAction(), Character::ACTION_NONE);
    EXPECT_FALSE(claymore->IsUnspawned());
    EXPECT_EQ(claymore->GetOwner(), &p);
    // The gadget lands at the character's own Z of 340; it is neither moved ahead along the yaw
    // nor snapped to the tile centre, which would be 350.
    EXPECT_FLOAT_EQ(claymore->GetPosition().Z, 340.0f);
    ASSERT_EQ(context.m_networkSpawns.size(), 1u);
}

TEST_F(Skills, BlockedTileEndsTheThrowWithoutAGadgetYetTheUseCounts)
{
    GameObject* sensor = Pooled(1564);
    // Walkable but a blocking bit: 1 | 1 << 7 does not read exactly 1 under the mask.
    context.tile = [](lumora::core::vector3df const&) { return 1u | 1u << 7; };
    // The use is spent when the throw starts, while the tile is judged when it ends, so a blocked
    // tile still costs one: 1 becomes 0.
    ASSERT_TRUE(p.UseSkill(2));
    EXPECT_EQ(p.GetSkillUses(1), 0);
    p.EndAction_ThrowSensor();
    EXPECT_EQ(p.CurrentAction(), Character::ACTION_NONE);
    EXPECT_TRUE(sensor->IsUnspawned());
    EXPECT_TRUE(context.m_networkSpawns.empty());
    // Bits outside the mask do not matter.
    context.tile = [](lumora::core::vector3df const&) { return 1u | 1u << 3; };
    // Slot 1 is already at 0 here and the throw is still expected to start. The sensor is free
    // because the blocked throw never placed it.
    ASSERT_TRUE(p.UseSkill(2));
    p.EndAction_ThrowSensor();
    EXPECT_FALSE(sensor->IsUnspawned());
}

TEST_F(Skills, KillChainCodes)
{
    using C = Character;
    // Aircraft need the floor first, then all three pools free.
    StandOnFloor(false);
    EXPECT_EQ(p.PerformAction_CallBomber(), C::KILLCHAIN_NO_PLACE);
    EXPECT_EQ(p.PerformAction_CallAirstrike(), C::KILLCHAIN_NO_PLACE);
    EXPECT_EQ(p.PerformAction_CallHelico(), C::KILLCHAIN_NO_PLACE);
    EXPECT_EQ(p.PerformAction_CallNuke(), C::KILLCHAIN_NO_PLACE);
    EXPECT_TRUE(context.m_networkSpawns.empty());
    StandOnFloor(true);
    Pooled(12);
    Pooled(224);
    // 12 and 224 are pooled but 72 is not, which is enough to refuse the airstrike. The nuke is
    // refused for want of its own object, 1515.
    EXPECT_EQ(p.PerformAction_CallAirstrike(), C::KILLCHAIN_NO_OBJECT);
    EXPECT_EQ(p.PerformAction_CallNuke(), C::KILLCHAIN_NO_OBJECT);
    GameObject* bomber = Pooled(72);
    context.killChainCounter = 7;
    EXPECT_EQ(p.PerformAction_CallBomber(), C::KILLCHAIN_DONE);
    EXPECT_EQ(context.killChainCounter, 0);
    EXPECT_FALSE(bomber->IsUnspawned());
    // The bomber is out: the other aircraft wait for it.
    EXPECT_EQ(p.PerformAction_CallAirstrike(), C::KILLCHAIN_NO_OBJECT);
    EXPECT_EQ(p.PerformAction_CallHelico(), C::KILLCHAIN_NO_OBJECT);

    GameObject* nuke = Pooled(1515);
    // Starting from -3 shows that the counter is set to 1 and not incremented, which would give
    // -2. The nuke also goes out while the bomber is still in play.
    context.killChainCounter = -3;
    EXPECT_EQ(p.PerformAction_CallNuke(), C::KILLCHAIN_DONE);
    EXPECT_EQ(context.killChainCounter, 1);
    EXPECT_FALSE(nuke->IsUnspawned());
}

TEST_F(Skills, HelicopterStartsAtItsFirstTarget)
{
    Aircraft();
    GameObject* helicopter = world.GetAvailableObject(224);
    GameObject waypoint(0, nullptr, &world);
    waypoint.m_position = {5000, 800, -300};
    // The temporary array is gone after this statement, so the helicopter must keep its own copy
    // of the list for the call below to start it at X 5000.
    helicopter->CopyTargetList(std::vector<GameObject*>{&waypoint}.data(), 1);
    EXPECT_EQ(p.PerformAction_CallHelico(), Character::KILLCHAIN_DONE);
    EXPECT_FLOAT_EQ(helicopter->GetPosition().X, 5000.0f);
    EXPECT_FALSE(helicopter->IsUnspawned());
    EXPECT_EQ(helicopter->GetOwner(), &p);
}

TEST_F(Skills, DeployableTurretCodes)
{
    using C = Character;
    EXPECT_EQ(p.PerformAction_ThrowTurret(), C::KILLCHAIN_NO_OBJECT);
    GameObject* first = Pooled(48);
    // A second free turret makes sure that the later refusal comes from the first one standing and
    // not from an empty pool.
    Pooled(48);
    StandOnFloor(false);
    // Without a floor the turret answers NO_OBJECT even though two are free, unlike the aircraft
    // calls, which answer NO_PLACE.
    EXPECT_EQ(p.PerformAction_ThrowTurret(), C::KILLCHAIN_NO_OBJECT);
    StandOnFloor(true);
    p.m_position = {1000, 0, 1000};
    p.m_rotation.Y = kPi / 2;
    context.killChainCounter = 4;
    ASSERT_EQ(p.PerformAction_ThrowTurret(), C::KILLCHAIN_DONE);
    EXPECT_EQ(context.killChainCounter, 0);
    // 100 units ahead of the character (-sin, +cos of the yaw) at x 900: the centre of that tile.
    EXPECT_NEAR(first->GetPosition().X, 950.0f, 1e-3f);
    EXPECT_NEAR(first->GetPosition().Z, 1050.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first->GetRotation().Y, kPi / 2);
    // A second one while the first stands.
    EXPECT_EQ(p.PerformAction_ThrowTurret(), C::KILLCHAIN_TURRET_STANDS);
    // With the first turret gone and another still free, the tile word 0 is what decides the
    // answer.
    first->Unspawn(false);
    context.tile = [](lumora::core::vector3df const&) { return 0u; };
    EXPECT_EQ(p.PerformAction_ThrowTurret(), C::KILLCHAIN_NO_PLACE);
}

TEST_F(Skills, DeployableTurretKindByModeAndTeam)
{
    struct Row {
        int mode;
        int team;
        bool have48;
        int metatype;
    } const rows[] = {{0, 1, true, 48}, {3, 0, false, 49}, {1, 0, true, 48}, {1, 1, true, 49}, {2, 1, true, 49}};
    // Team 1 gets 48 in mode 0 but 49 in modes 1 and 2, even with a 48 free. The mode 3 row pools
    // no 48 and gets 49 instead.
    for (Row const& r : rows) {
        SkillWorld fresh;
        fresh.context.gameMode = r.mode;
        fresh.p.SetMatchTeam(r.team);
        if (r.have48)
            fresh.Pooled(48);
        GameObject* other = fresh.Pooled(49);
        ASSERT_EQ(fresh.p.PerformAction_ThrowTurret(), Character::KILLCHAIN_DONE) << r.mode << " " << r.team;
        ASSERT_EQ(fresh.context.m_networkSpawns.size(), 1u);
        EXPECT_EQ(fresh.context.m_networkSpawns[0].object->m_metatype, r.metatype);
        // The 49 is pooled in every row, so it must stay unspawned whenever the 48 was the one
        // chosen.
        EXPECT_EQ(other->IsUnspawned(), r.metatype != 49);
    }
}

TEST_F(Skills, SatelliteTimer)
{
    context.killChainCounter = 3;
    p.StartKillchainSatellite();
    EXPECT_EQ(p.GetSatelliteTimer(), 20000);
    EXPECT_EQ(context.killChainCounter, 0);
    // Ending the satellite clears the timer at once, with no update needed to run the 20000 down.
    p.EndKillchainSatellite();
    EXPECT_EQ(p.GetSatelliteTimer(), 0);
}

} // namespace
