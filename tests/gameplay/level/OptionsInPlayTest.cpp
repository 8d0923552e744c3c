// The player's options in a played level: the difficulty chosen before the level and changed in
// play sets the player's regeneration and the soldiers' aim, and god mode keeps the player's
// health when a soldier hits him.
#include "PlayedRoomsLevel.h"

#include "Weapons/Weapon.h"

namespace {

using vec3 = lumora::core::vector3df;

class OptionsInPlay : public gametest::PlayedLevel {
protected:
    // Chosen in the menus before the level loads.
    void PrepareData() override { settings.SetDifficulty(GameSettings::DIFFICULTY_INSANE); }
    void TearDown() override
    {
        if (model)
            model->remove();
        model.reset();
        PlayedLevel::TearDown();
    }
    boost::intrusive_ptr<lumora::scene::ISceneNode> model;
};

TEST_F(OptionsInPlay, TheDifficultyAndGodModeReachThePlayerAndTheSoldiers)
{
    Character* player = Player();
    Character* soldier = FirstSoldier();
    ASSERT_NE(soldier, nullptr);
    player->SetPosition({400, 0, 0});
    player->SetCharacterFlag(Character::CF_VULNERABLE, true);
    soldier->SetPosition({-400, 0, 0});
    soldier->SetFaction(GameObject::kBadFaction);
    soldier->SetHasHeadBone(true);  // a person (the generated soldiers have no model)
    ASSERT_TRUE(soldier->IsEnemy());
    Weapon* rifle = HoldRifle(*soldier, model, vec3(20, 100, 0));
    ASSERT_NE(rifle, nullptr);
    soldier->SetShootTarget(player);
    ASSERT_FLOAT_EQ(player->GetHealthRegen(), 20.0f) << "the difficulty chosen before the level";

    settings.SetDifficulty(GameSettings::DIFFICULTY_NORMAL);
    float const normalAim = rifle->GetAccuracy();
    ASSERT_GT(normalAim, 0.0f);
    struct Case {
        int chosen;
        bool god;
        float regen, aim, healthAfterHit;
    } const cases[] = {
        {GameSettings::DIFFICULTY_INSANE, false, 20.0f, 1.1f, 50.0f},
        {GameSettings::DIFFICULTY_EASY, true, 35.0f, 0.95f, 100.0f},
        {GameSettings::DIFFICULTY_HARD, true, 25.0f, 1.05f, 100.0f},
        {-1, false, 35.0f, 1.0f, 50.0f},  // none chosen: normal
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.chosen << " god " << c.god);
        settings.SetDifficulty(c.chosen);
        // Full health first: in god mode the player's health stays as it is.
        settings.m_godMode = false;
        player->SetMaxHealthPoints(100);
        player->SetHealthPoints(100.0f);
        settings.m_godMode = c.god;
        EXPECT_FLOAT_EQ(player->GetHealthRegen(), c.regen);
        EXPECT_NEAR(rifle->GetAccuracy(), normalAim * c.aim, 1e-3f);
        player->DamageHealth(soldier, 50.0f, Character::DAMAGE_BULLET);
        EXPECT_EQ(player->GetHealthPoints(), c.healthAfterHit);
    }
    settings.m_godMode = false;
}

}  // namespace
