// The game's options in the characters' shots and throws: the chosen difficulty sharpens the
// enemies' aim, and with grenade auto-aim off the player's grenade flies to the marker he placed.
#include "ProjectileFixture.h"

#include "Characters/Context/GameCharacterContext.h"
#include "Data/GameSettings.h"
#include "support/TempDir.h"

#include <cmath>

namespace {

// Tests change settings and game, then ask a weapon or a thrown grenade for the effect; made is
// set before a test body makes its characters.
struct WeaponOptions : ProjectileWorld {
    WeaponOptions() { made = &game; }

    // Comes before settings because members are built in declaration order: settings takes its
    // path from saves, and destruction in reverse keeps saves alive until settings is gone.
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    GameCharacterContext game;
};

TEST_F(WeaponOptions, TheChosenDifficultySharpensOnlyTheEnemiesAimOutsideMatchMaps)
{
    Character* s = Soldier();
    Weapon* w = Give(s, gd::WeaponRecord("ak", 2, 5));
    w->m_nearDistance = 1000;
    w->m_farDistance = 2000;
    w->m_accuracyNear = 80;
    w->m_accuracyFar = 40;
    Character* target = Soldier("target");
    s->SetShootTarget(target);
    // At 1500 the target stands halfway between 1000 and 2000, so accuracy falls halfway from 80
    // to 40, to a base of 60.
    target->SetPosition({1500.0f, 0.0f, 0.0f});
    // One step of difficulty is worth 5 percent of the base 60: 0 gives 57 and 3 gives 66.
    struct Case {
        int chosen;
        bool enemy, matchMap;
        float accuracy;
    } const cases[] = {
        {-1, true, false, 60.0f},  // not chosen yet: normal
        {0, true, false, 57.0f},  {1, true, false, 60.0f}, {2, true, false, 63.0f}, {3, true, false, 66.0f},
        {3, true, true, 60.0f},   {3, false, false, 60.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " enemy " << c.enemy << " match map " << c.matchMap);
        settings.SetDifficulty(c.chosen);
        game.multiplayerMap = c.matchMap;
        s->SetFaction(c.enemy ? 2 : 0);
        ASSERT_EQ(s->IsEnemy(), c.enemy);
        EXPECT_NEAR(w->GetAccuracy(), c.accuracy, 1e-4f);
    }
}

TEST_F(WeaponOptions, WithGrenadeAutoAimOffThePlayersGrenadeFliesToHisMarker)
{
    vec3 const marker{400, 0, 700};
    for (bool autoAim : {false, true}) {
        SCOPED_TRACE(autoAim);
        settings.m_autoAimGrenade = autoAim;
        Character* c = Player();
        c->m_position = {0, 0, 0};
        // Yaw 0 differs from the marker's bearing, atan2(400, 700) or about 0.52, so a throw
        // straight ahead would not pass the bearing check.
        c->m_rotation.Y = 0.0f;
        PooledGrenade(215, 5000, 0, -1000);
        game.m_markerShown = true;
        game.m_markerPosition = marker;
        c->SetNumGrenades(2, 0);
        c->StartAction_ThrowGrenade(nullptr, 0);
        // Fetched between the two steps, while the character holds the grenade; the pointer later
        // gives the velocity it left with.
        auto* g = static_cast<TestGrenade*>(c->GetHeldGrenade());
        ASSERT_NE(g, nullptr);
        c->PerformAction_ThrowGrenade(-1);
        EXPECT_EQ(game.m_markerShown, autoAim) << "the throw at the marker puts it away";
        // At the marker: along its bearing; otherwise along the player's facing at full speed.
        float const bearing = std::atan2(g->m_velocity.X, g->m_velocity.Z);
        if (autoAim) {
            EXPECT_NEAR(g->m_velocity.getLength(), 1900.0f, 0.5f);
        } else {
            EXPECT_NEAR(bearing, std::atan2(marker.X, marker.Z), 1e-3f);
        }
    }
}

}  // namespace
