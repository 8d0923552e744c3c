// Health: maximum with skills, regeneration after the pause, warning levels, god mode.
#include "CharacterFixture.h"

namespace {

using Health = CharacterWorld;

// Difficulty 2 regenerates 25 points per second, so a frame of 100 ms gives 2.5 and one of 1000 ms
// gives 25.
TEST_F(Health, RegenerationWaitsForTheDelayThenRunsByDifficulty)
{
    context.difficulty = 2;
    Character* p = Player();
    p->SetMaxHealthPoints(100);
    p->SetHealthPoints(100.0f);
    Character* s = Soldier();
    p->DamageHealth(s, 50.0f, Character::DAMAGE_BULLET);
    EXPECT_EQ(p->GetHealthPoints(), 50.0f);
    EXPECT_EQ(p->GetHealthRegenDelay(), 3500.0f);
    // This makes 34 updates, 3400 ms in all, which leaves 100 ms of the 3500 ms delay that the
    // damage started.
    for (int t = 100; t < 3500; t += 100)
        p->UpdateHealth(100);
    EXPECT_EQ(p->GetHealthPoints(), 50.0f);
    p->UpdateHealth(100);  // the delay runs out in this frame, which regenerates already
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), 52.5f);
    p->UpdateHealth(1000);
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), 77.5f);
    // Only the player regenerates outside a match.
    s->SetHealthPoints(10.0f);
    s->SetMaxHealthPoints(100);
    s->UpdateHealth(1000);
    EXPECT_EQ(s->GetHealthPoints(), 10.0f);
    EXPECT_EQ(s->GetHealthRegen(), 0.0f);
}

TEST_F(Health, ALevelScriptSwitchesThePlayersRegenerationOffAndOn)
{
    context.difficulty = 2;
    Character* p = Player();
    p->SetMaxHealthPoints(100);
    p->SetHealthPoints(50.0f);
    GameObject lever(GameObject::kTypeObject, nullptr, &world);
    // The lever is given the world but not the player, so the switch must reach him through state
    // they share. Argument 0 turns regeneration off and 1 turns it back on.
    lever.ProcessScriptInstruction(253, 0);
    p->UpdateHealth(1000);
    EXPECT_EQ(p->GetHealthPoints(), 50.0f);
    lever.ProcessScriptInstruction(253, 1);
    // Health was set directly, not lost through damage, so no delay is pending and the full 25
    // points arrive at once.
    p->UpdateHealth(1000);
    EXPECT_FLOAT_EQ(p->GetHealthPoints(), 75.0f);
}

TEST_F(Health, RegenerationSlowsWithTheStick)
{
    context.difficulty = 0;
    Character* p = Player();
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), 35.0f);
    context.moveStick = 1.0f;
    // Full deflection leaves 35 percent of the standing rate: 35 * 0.35 = 12.25 points per second.
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), 35.0f * 0.35f);
    context.moveStick = 2.0f;  // capped at full deflection
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), 35.0f * 0.35f);
    context.difficulty = 7;
    context.moveStick = 0.0f;
    EXPECT_FLOAT_EQ(p->GetHealthRegen(), -1.0f);
}

TEST_F(Health, WarningLevelsAndTheirSounds)
{
    Character* p = Player();
    p->SetMaxHealthPoints(100);
    struct Case {
        float health;
        int level;
    };
    // With a maximum of 100, level 1 runs from 20 up to but not including 33, and level 2 lies
    // below 20. Zero health gives no warning.
    for (Case c : {Case{20.0f, 1}, Case{19.9f, 2}, Case{33.0f, 0}, Case{32.9f, 1}, Case{0.0f, 0}}) {
        p->SetHealthPoints(c.health);
        EXPECT_EQ(p->HealthWarningLevel(), c.level) << c.health;
    }
    p->SetHealthPoints(25.0f);
    // HealthWarningLevel works the level out from the current health, while GetHealthWarningLevel
    // returns what the last update stored. An update of 0 ms refreshes the level and its sound
    // without regenerating any health.
    p->UpdateHealth(0);
    EXPECT_EQ(p->GetHealthWarningLevel(), 1);
    EXPECT_TRUE(context.IsSoundPlaying(100));
    p->SetHealthPoints(10.0f);
    p->UpdateHealth(0);
    EXPECT_EQ(p->GetHealthWarningLevel(), 2);
    EXPECT_TRUE(context.IsSoundPlaying(94));
    // Entering a level stops the sound of the one before, so the two loops never overlap here.
    EXPECT_FALSE(context.IsSoundPlaying(100));
    p->SetHealthPoints(90.0f);
    p->UpdateHealth(0);
    EXPECT_FALSE(context.IsSoundPlaying(94));
    EXPECT_FALSE(context.IsSoundPlaying(100));
}

TEST_F(Health, VipAndSkillMaximums)
{
    Character* c = Player();
    context.inMatch = true;
    context.isServer = true;
    c->SetVip(true);
    // A maximum of 0 stays 0 even for a VIP, while a positive one such as 150 becomes 1000.
    c->SetMaxHealthPoints(0);
    EXPECT_EQ(c->GetMaxHealthPoints(), 0);
    c->SetMaxHealthPoints(150);
    EXPECT_EQ(c->GetMaxHealthPoints(), 1000);
    c->SetVip(false);
    c->SetMaxHealthPoints(100);
    c->SetSkillLevels(std::vector<std::uint8_t>(16, 0));
    c->SetSkillMask(1u << 14);
    c->SetSkillLevel(14, 1);
    // Skill 14 at level 1 lifts the maximum from 100 to 150 only while this timer runs.
    c->SetSpawnPerkTimer(100);
    EXPECT_EQ(c->GetMaxHealthPoints(), 150);
    c->SetHealthPoints(150.0f);
    // 200 ms outlasts the 100 ms timer, so the bonus ends and health is cut from 150 to the plain
    // maximum.
    c->UpdateHealth(200);
    EXPECT_EQ(c->GetMaxHealthPoints(), 100);
    EXPECT_EQ(c->GetHealthPoints(), 100.0f);
}

TEST_F(Health, GodModeIgnoresSetHealthForThePlayerOnly)
{
    Character* p = Player();
    p->SetHealthPoints(40.0f);
    context.godMode = true;
    // The write is dropped, not clamped: the 40 points set before god mode remain.
    p->SetHealthPoints(5.0f);
    EXPECT_EQ(p->GetHealthPoints(), 40.0f);
    Character* s = Soldier();
    s->SetHealthPoints(5.0f);
    EXPECT_EQ(s->GetHealthPoints(), 5.0f);
}

}  // namespace
