// What the characters tell the HUD of themselves: a tagged character's health for his name tag,
// and the player's first spawn of a running match, which closes the armory he waited in.
#include "gameplay/weapons/WeaponFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HudCharacterNewsTest : public WeaponWorld {};

} // namespace

// Both conditions are needed, the name-tag flag and a name that is not empty.
TEST_F(HudCharacterNewsTest, ATaggedNamedCharacterTellsHisHealthToHisNameTag)
{
    struct Case {
        bool tagged;
        char const* name;
        bool told;
    } const cases[] = {
        {true, "Sgt. Cole", true},
        {false, "Sgt. Cole", false},
        {true, "", false},
    };
    Character* player = Player();
    for (Case const& c : cases) {
        auto record = CharacterRecord("ally", Character::CF_VULNERABLE | (c.tagged ? Character::CF_NAME_TAG : 0u), 100);
        record->characterName = c.name;
        Character* ally = Make(std::move(record));
        // The context is shared by all cases, so what an earlier ally reported is dropped first.
        context.m_healthBarUpdates.clear();
        float const before = ally->GetHealthPoints();
        // 10 of 100 points: enough to change his health, too little to kill him.
        ally->DamageHealth(player, 10.0f, Character::DAMAGE_BULLET);
        ASSERT_EQ(ally->GetHealthPoints(), before - 10.0f) << "hurt, alive";
        EXPECT_EQ(context.m_healthBarUpdates, c.told ? std::vector<Character const*>{ally} : std::vector<Character const*>{})
            << c.tagged << " \"" << c.name << "\"";
    }
}

// FirstSpawnMP only marks the character as waiting; the next Respawn uses the mark up and, for the
// player in a match still running, closes the armory.
TEST_F(HudCharacterNewsTest, ThePlayersFirstSpawnOfARunningMatchClosesTheArmory)
{
    struct Case {
        char const* what;
        bool main, inMatch, firstSpawn, finished;
        int hides;
    } const cases[] = {
        {"first spawn", true, true, true, false, 1},
        {"a later respawn", true, true, false, false, 0},
        {"the match is over", true, true, true, true, 0},
        {"outside a match", true, false, true, false, 0},
        {"another player", false, true, true, false, 0},
    };
    for (Case const& c : cases) {
        Character* who = c.main ? Player() : Soldier("other");
        context.inMatch = c.inMatch;
        context.matchFinished = c.finished;
        // The counter is set back for each case, so 1 means exactly one closing by this character.
        context.armoryHides = 0;
        if (c.firstSpawn)
            who->FirstSpawnMP();
        EXPECT_EQ(context.armoryHides, 0) << c.what << ": the lobby's own respawn is no spawn";
        who->Respawn();
        EXPECT_EQ(context.armoryHides, c.hides) << c.what;
        // The mark is gone even where the armory was left alone, so a later respawn cannot count
        // as the first.
        EXPECT_FALSE(who->IsWaitingForFirstSpawnMP()) << c.what;
    }
}
