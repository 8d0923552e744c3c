// The character's defaults, kinds, teams, names and the tables shared with the rest of the game.
#include "CharacterFixture.h"

namespace {

// Pins down what a character reports before any world surrounds it: starting values, kind, team,
// name, flinches, camouflage and the fixed lookup tables. The characters are built directly with a
// null world, and those that depend on difficulty or on a match also get a CharacterContext. Such
// a test sets the context, sets the state of the character and then reads its queries. The number
// tables are compared value by value, so a reordered enum or table fails here.
TEST(CharacterModel, ConstructionDefaults)
{
    CharacterContext context;
    context.difficulty = 2;
    Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    EXPECT_EQ(c.GetHealthPoints(), 0.0f);
    // Health starts at 0, so a character counts as dead until it is given some.
    EXPECT_TRUE(c.IsDead());
    EXPECT_EQ(c.GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(c.GetLastHitZone(), -1);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_NONE);
    EXPECT_EQ(c.GetSprintStamina(), 100.0f);
    EXPECT_EQ(c.GetSprintRampTime(), 500);
    EXPECT_EQ(c.GetDifficultyHelpTimer(), 5000);
    EXPECT_TRUE(c.CanChangeStance());
    EXPECT_TRUE(c.IsTriggerReleased());
    EXPECT_EQ(c.CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(c.GetSyncStateSizeMP(), 10);
}

TEST(CharacterModel, DifficultyHelpTimerStartsByDifficulty)
{
    // Each step of difficulty takes 5000 off the timer: 15000 at 0, 10000 at 1, 5000 at 2 and
    // nothing at 3.
    for (auto [difficulty, start] : {std::pair{0, 15000}, {1, 10000}, {2, 5000}, {3, 0}}) {
        CharacterContext context;
        context.difficulty = difficulty;
        Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
        EXPECT_EQ(c.GetDifficultyHelpTimer(), start) << difficulty;
    }
}

TEST(CharacterModel, HumanNeedsAHeadBoneUnlessMainAndNeverAVehicle)
{
    CharacterContext context;
    Character soldier(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    EXPECT_FALSE(soldier.IsHuman());
    soldier.SetHasHeadBone(true);
    EXPECT_TRUE(soldier.IsHuman());
    Character vehicle(GameObject::kTypeVehicle, nullptr, nullptr, &context);
    // The head bone that makes a soldier human does not do so for an object of vehicle type.
    vehicle.SetHasHeadBone(true);
    EXPECT_FALSE(vehicle.IsHuman());
    Character player(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    // The main character has no head bone set here; the flag alone is enough.
    player.SetCharacterFlags(Character::CF_MAIN);
    EXPECT_TRUE(player.IsHuman());
}

TEST(CharacterModel, TeamsOnlyInAMatch)
{
    CharacterContext context;
    Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    c.SetMatchTeam(5);
    // The team is stored but reads as -1 until a match is on; the same 5 shows once inMatch is
    // true.
    EXPECT_EQ(c.GetTeam(), -1);
    EXPECT_EQ(c.GetOpponentTeam(), -1);
    context.inMatch = true;
    EXPECT_EQ(c.GetTeam(), 5);
    // Team 0 has opponent 1, while the other teams tried, 5 and 1, have opponent 0.
    EXPECT_EQ(c.GetOpponentTeam(), 0);
    c.SetMatchTeam(0);
    EXPECT_EQ(c.GetOpponentTeam(), 1);
    c.SetMatchTeam(1);
    EXPECT_EQ(c.GetOpponentTeam(), 0);
}

TEST(CharacterModel, DeathTypeOnlyRisesUntilStopped)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    c.SetDeathType(4);
    // A lower value than the current 4 is ignored; StopDeath is what brings the type back to 0.
    c.SetDeathType(2);
    EXPECT_EQ(c.GetDeathType(), 4);
    c.StopDeath();
    EXPECT_EQ(c.GetDeathType(), 0);
}

TEST(CharacterModel, NameIsAnOwnedCopyKeptOnce)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    EXPECT_EQ(c.GetCharacterName(), nullptr);
    std::string first = "Sergeant";
    c.SetCharacterName(first.c_str());
    first[0] = 'X';
    c.SetCharacterName("Private");
    EXPECT_STREQ(c.GetCharacterName(), "Private");
    // Null removes the name, and the getter returns null again as it did before one was set.
    c.SetCharacterName(nullptr);
    EXPECT_EQ(c.GetCharacterName(), nullptr);
}

TEST(CharacterModel, HitKindsStandForDamageTypes)
{
    // Kinds 0 and 6 both give type 0, kind 7 gives 2, and from kind 8 on the type is the kind plus
    // one, up to 15 giving 16. No kind gives type 3 or 6.
    int const expected[16] = {0, 1, 4, 5, 7, 8, 0, 2, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(Character::kHitKindToDamageType[k], expected[k]) << k;
    EXPECT_EQ(Character::DAMAGE_GRENADE_217, 8);
    EXPECT_EQ(Character::DAMAGE_CHARGE, 16);
    EXPECT_EQ(Character::ACTION_RELEASE_TURRET, 29);
}

TEST(CharacterModel, FlinchQueriesMatchOneKindEach)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    c.m_flags |= GameObject::FLASHABLE;
    // The order of the queries is the numbering of the flinch types, shifted by one: type 1
    // belongs to index 0.
    bool (Character::*queries[])() const = {&Character::ShouldFlinchSmall, &Character::ShouldFlinchMedium,
                                            &Character::ShouldFlinchBig,   &Character::ShouldFlinchMelee,
                                            &Character::ShouldFlinchLong,  &Character::ShouldFlinchLastStand};
    for (int t = 1; t <= 6; ++t) {
        c.ForceFlinchType(t);
        for (int q = 0; q < 6; ++q)
            EXPECT_EQ((c.*queries[q])(), q + 1 == t) << t << " " << q;
        EXPECT_TRUE(c.ShouldFlinch());
    }
}

TEST(CharacterModel, CamouflageNeedsSkillFourAndAnUpgradeUnlessAlways)
{
    Character c(GameObject::kTypeCharacter, nullptr, nullptr);
    c.SetSkillLevels(std::vector<std::uint8_t>(16, 0));
    // Even with the argument true the skill itself is required, and bit 4 of the mask is not set
    // yet.
    EXPECT_FALSE(c.HasCamouflage(true));
    c.SetSkillMask(1u << 4);
    EXPECT_TRUE(c.HasCamouflage(true));
    EXPECT_FALSE(c.HasCamouflage(false));
    // With the argument false the mask is not enough; the level of skill 4 must be above 0 too.
    c.SetSkillLevel(4, 1);
    EXPECT_TRUE(c.HasCamouflage(false));
}

TEST(CharacterModel, TileCentreAndRicochetTables)
{
    // The division drops the fraction and half a tile is added away from zero: 130 gives 1 * 100 +
    // 50 and -130 gives -100 - 50. Zero takes the negative side.
    EXPECT_EQ(Character::TileCentre(130, 100), 150);
    EXPECT_EQ(Character::TileCentre(-130, 100), -150);
    EXPECT_EQ(Character::TileCentre(0, 100), -50);
    // A tile size of 0 returns the coordinate unchanged, so nothing is divided by zero.
    EXPECT_EQ(Character::TileCentre(130, 0), 130);
    // Materials 2 to 5 have sounds of their own; the others tried, -1 included, fall back to 6772.
    for (auto [material, sound] : {std::pair{4, 6773}, {3, 6774}, {5, 6775}, {2, 6776}, {6, 6772}, {0, 6772}, {-1, 6772}})
        EXPECT_EQ(Character::RicochetSound(material), sound) << material;
}

}  // namespace
