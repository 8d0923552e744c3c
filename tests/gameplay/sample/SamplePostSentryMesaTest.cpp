// On Mesa, the sentry at the player's back: from the start it is out of his view and he out of
// its sight; brought within its sight in front of it, the player is fought (it turns to him,
// aims and fires, and his health falls); turned to it, his fire button brings it down.
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleSoldier.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::OffAxis;
using sampletest::StateIndex;

// Game time given to each step, and the most fire-button taps the kill may take.
constexpr int kQuietMs = 3000;
constexpr int kFightMs = 4000;
constexpr int kMostTaps = 40;

// Soldier-coloured pixels of the frame read back.
int SoldierPixels()
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; y += 2)
        for (int x = 0; x < sampletest::kMesaWidth; x += 2)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kSoldierColour, 10) ? 1 : 0;
    return n;
}

struct Meeting {
    std::string missing;
    // From the start.
    bool watchedThroughout = true, sawPlayer = false;
    float playerHealthStart = 0;
    int soldierPixelsStart = -1;
    // Within its sight.
    bool fought = false;
    bool targetsPlayer = false;
    float playerOffAimed = 10;
    float playerHealthFought = 0;
    int stateFought = -1;
    // His fire.
    int taps = 0, roundsFired = 0;
    bool down = false;
    int stateDown = -1;
    float sentryHealthDown = 1;
    int soldierPixelsFacing = -1;
};

Meeting MeetTheSentry(SampleGame& game)
{
    Meeting m;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* sentry = sampletest::NamedCharacter(game, sample::kPostSentryName);
    if (!player || !sentry || !sampletest::HasMesaFrame()) {
        m.missing = !player ? "no player" : !sentry ? "no sentry" : "no frame";
        return m;
    }
    for (int ms = 0; ms < kQuietMs; ms += SampleGame::kFrameMs) {
        game.Frame();
        m.watchedThroughout = m.watchedThroughout && StateIndex(*sentry) == sample::kPostSentryWatch;
        m.sawPlayer = m.sawPlayer || sentry->IsInVisibles(player);
    }
    m.playerHealthStart = player->GetHealthPoints();
    m.soldierPixelsStart = SoldierPixels();

    // Within its sight, off its axis by a turn it must make: ahead of it and to its side.
    vec3 const post = sentry->GetPosition();
    float const near = static_cast<float>(sample::kPostSentrySight) * 0.6f;
    player->SetPosition(vec3(post.X + near * 0.5f, player->GetPosition().Y, post.Z + near * 0.87f));
    player->UpdateFloor(false);
    for (int ms = 0; ms < kFightMs && !(m.fought && player->GetHealthPoints() < m.playerHealthStart); ms += SampleGame::kFrameMs) {
        game.Frame();
        int const state = StateIndex(*sentry);
        m.fought = m.fought || state == sample::kPostSentryAim || state == sample::kPostSentryFire;
    }
    m.stateFought = StateIndex(*sentry);
    m.targetsPlayer = sentry->GetShootingTarget() == player;
    m.playerOffAimed = OffAxis(*sentry, player->GetPosition());
    m.playerHealthFought = player->GetHealthPoints();

    // Turned to its chest, he taps the fire button until it falls.
    vec3 const d = post - player->GetPosition();
    player->SetRotation({0.0f, std::atan2(-d.X, d.Z), 0.0f});
    game.Frame();
    m.soldierPixelsFacing = SoldierPixels();
    auto rounds = [player] {
        auto const* weapon = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
        return weapon ? weapon->GetAmmo() : -1;
    };
    int const roundsBefore = rounds();
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const fire = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                                 static_cast<float>(sample::kHudFireButton[1]));
    for (; m.taps < kMostTaps && sentry->GetHealthPoints() > 0; ++m.taps) {
        player->SetRotation({0.0f, std::atan2(-d.X, d.Z), 0.0f});
        fingers.Tap(fire);
    }
    m.roundsFired = roundsBefore - rounds();
    for (int ms = 0; ms < sample::kDieClipMs + 500; ms += SampleGame::kFrameMs)
        game.Frame();
    m.sentryHealthDown = sentry->GetHealthPoints();
    m.stateDown = StateIndex(*sentry);
    m.down = sentry->IsDead();
    return m;
}

TEST(SamplePostSentryMesa, ThePlayerWhoComesUpToTheSentryIsFoughtAndHisFireBringsItDown)
{
    Meeting m;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { m = MeetTheSentry(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(m.missing.empty()) << m.missing;

    // At the start neither sees the other: it keeps watching, and he, facing +x, sees only the
    // soldiers through the doorways.
    EXPECT_TRUE(m.watchedThroughout);
    EXPECT_FALSE(m.sawPlayer);
    EXPECT_FLOAT_EQ(m.playerHealthStart, static_cast<float>(sample::kCharacterHealth));

    // Within its sight: it aims at him, turned to him, and hits him.
    EXPECT_TRUE(m.fought) << "last state " << m.stateFought;
    EXPECT_TRUE(m.targetsPlayer);
    EXPECT_LT(m.playerOffAimed, 0.05f) << "off the player by " << m.playerOffAimed;
    EXPECT_LT(m.playerHealthFought, m.playerHealthStart) << "the sentry's fire did not hurt the player";

    // Facing it, it fills much of his view; his rifle brings it down in the hits its health
    // allows: two to the body or one to the head (a tap may miss while the sight recoils, so a
    // few more taps than that).
    EXPECT_GT(m.soldierPixelsFacing, m.soldierPixelsStart + 2000);
    EXPECT_TRUE(m.down) << "health " << m.sentryHealthDown << " after " << m.taps << " taps, " << m.roundsFired << " rounds";
    EXPECT_GE(m.roundsFired, 1);
    EXPECT_LE(m.taps, 12);
    EXPECT_LE(m.sentryHealthDown, 0.0f);
    EXPECT_TRUE(m.stateDown == sample::kPostSentryDying || m.stateDown == sample::kPostSentryDead) << m.stateDown;
}

} // namespace
