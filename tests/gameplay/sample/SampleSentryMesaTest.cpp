// On Mesa, the sentry of the third room notices the guard it watches fall: the player, unseen
// in the second room and in the doorway to the third, kills the objective's guard; the sentry, which saw
// neither him nor the shot, finds the body in front of it through the real awareness manager,
// turns to it and goes on the lookout; the player then steps into its view through the doorway,
// farther than it sees when calm, and it turns on him to fight. The guard and room c's soldier
// fire at him meanwhile; whether their shots kill him turns on the random draws, so he is kept
// at full health: what is judged is the sentry.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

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

// Where the player stands in turn before the kill, each for kWatchMs: in room b just through
// the opening, where the walk of a player going to the guard ends; in the middle of room b, in
// the sentry's line through the far doorway; in that doorway; and just through it at its edge
// by the sentry, coming in.
struct Spot {
    float x, z;
};
constexpr Spot kUnseenSpots[] = {
    {static_cast<float>(sample::kGuardPatrol[0][0]), 500.0f},
    {1576.0f, 500.0f},
    {2 * sample::kRoomSize, 500.0f},
    {2 * sample::kRoomSize + 30.0f, sample::kPortalFar - 60.0f},
};
// Where he steps once the sentry is on the lookout: in the sentry's line through the doorway,
// beyond its calm sight.
constexpr float kInViewX = 1200.0f, kInViewZ = 300.0f;
// Game time the sentry watches the player there before the kill, and the bounds of what follows.
constexpr int kWatchMs = 3000;
constexpr int kNoticeMs = 3000;
constexpr int kSpotMs = 4000;

struct Sentry {
    std::string missing;
    // Before the kill, the player standing in the second room for a while.
    bool watchedThroughout = true;  // in its watching state every frame
    bool sawPlayer = false;         // the player among what it sees, any frame
    std::string seenAt;             // where he stood when it saw him
    bool alarmedBefore = true;
    int levelBefore = -1;
    float yawBefore = 0, bodyOffBefore = 0;
    // After it.
    bool noticed = false;  // the dead ally noticed (its alarm raised)
    int noticedMs = -1;
    bool turned = false;   // its turn to the body done
    float bodyOffTurned = 0, yawTurned = 0;
    int levelTurned = -1;
    bool playerBeyondCalmSight = false;
    bool aimed = false;    // then aiming at the player, the player its shoot target
    float playerOffAimed = 0;
    bool targetsPlayer = false;
    int stateLast = -1;
};

Sentry KillTheWatchedGuard(SampleGame& game)
{
    Sentry s;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* guard = sampletest::NamedCharacter(game, sample::kObjectiveTarget);
    Character* sentry = sampletest::NamedCharacter(game, sample::kSentryName);
    if (!player || !guard || !sentry) {
        s.missing = !player ? "no player" : !guard ? "no guard" : "no sentry";
        return s;
    }
    // A frame of play with the player kept alive.
    auto const frame = [&game, player] {
        game.Frame();
        player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
    };
    for (Spot const& at : kUnseenSpots) {
        player->SetPosition(vec3(at.x, player->GetPosition().Y, at.z));
        player->UpdateFloor(false);
        for (int ms = 0; ms < kWatchMs; ms += SampleGame::kFrameMs) {
            frame();
            s.watchedThroughout = s.watchedThroughout && StateIndex(*sentry) == sample::kSentryWatch;
            if (!s.sawPlayer && sentry->IsInVisibles(player))
                s.seenAt = std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.z));
            s.sawPlayer = s.sawPlayer || sentry->IsInVisibles(player);
        }
    }
    s.alarmedBefore = sentry->HasNoticedDeadAlly();
    s.levelBefore = sentry->GetAwarenessLevel();
    s.yawBefore = sentry->GetRotation().Y;
    s.bodyOffBefore = OffAxis(*sentry, guard->GetPosition());

    guard->DamageHealth(player, 1000.0f, Character::DAMAGE_BULLET);
    for (int ms = 0; ms < kNoticeMs && !s.turned; ms += SampleGame::kFrameMs) {
        frame();
        if (!s.noticed && sentry->HasNoticedDeadAlly())
            s.noticedMs = ms;
        s.noticed = sentry->HasNoticedDeadAlly();
        if (StateIndex(*sentry) == sample::kSentryLookout) {
            s.turned = true;
            s.bodyOffTurned = OffAxis(*sentry, guard->GetPosition());
            s.yawTurned = sentry->GetRotation().Y;
            s.levelTurned = sentry->GetAwarenessLevel();
        }
    }
    if (!s.turned)
        return s;
    s.playerBeyondCalmSight = std::hypot(sentry->GetPosition().X - kInViewX, sentry->GetPosition().Z - kInViewZ) >
                              static_cast<float>(sample::kSentrySight);
    player->SetPosition(vec3(kInViewX, player->GetPosition().Y, kInViewZ));
    player->UpdateFloor(false);
    for (int ms = 0; ms < kSpotMs && !s.aimed; ms += SampleGame::kFrameMs) {
        frame();
        int const state = StateIndex(*sentry);
        s.aimed = state == sample::kSentryAim || state == sample::kSentryFire;
    }
    s.targetsPlayer = sentry->GetShootingTarget() == player;
    s.playerOffAimed = OffAxis(*sentry, player->GetPosition());
    s.stateLast = StateIndex(*sentry);
    return s;
}

TEST(SampleSentryMesa, TheSentryTurnsToTheGuardKilledInFrontOfItThenOnThePlayer)
{
    Sentry s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = KillTheWatchedGuard(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;

    // The player in the second room and coming in through the doorway goes unseen: the sentry
    // keeps watching, calm of no alarm, alert (an enemy within its range) but without sight of
    // him, facing its heading.
    EXPECT_TRUE(s.watchedThroughout);
    EXPECT_FALSE(s.sawPlayer) << "seen at " << s.seenAt;
    EXPECT_FALSE(s.alarmedBefore);
    EXPECT_EQ(s.levelBefore, 2);
    EXPECT_NEAR(s.yawBefore, sample::kSentryHeading * 3.14159265f / 180.0f, 0.01f);
    // The body lies in front of it, but off its axis by a visible turn.
    EXPECT_LT(s.bodyOffBefore, 3.14159265f / 2.0f);
    EXPECT_GT(s.bodyOffBefore, 0.1f);

    // The kill: the sentry notices the body within an awareness update or two, turns to it and
    // goes on the lookout.
    ASSERT_TRUE(s.noticed) << "the dead ally was not noticed";
    EXPECT_LT(s.noticedMs, 1500) << "noticed " << s.noticedMs << " ms after the kill";
    ASSERT_TRUE(s.turned) << "the sentry did not turn to the body";
    EXPECT_LT(s.bodyOffTurned, 0.02f) << "off the body by " << s.bodyOffTurned << " from " << s.bodyOffBefore;
    EXPECT_GT(std::fabs(s.yawTurned - s.yawBefore), 0.1f) << s.yawBefore << " -> " << s.yawTurned;
    EXPECT_EQ(s.levelTurned, 3);

    // On the lookout its sight reaches the player beyond its calm sight: it aims at him, turned
    // to him.
    EXPECT_TRUE(s.playerBeyondCalmSight);
    EXPECT_TRUE(s.aimed) << "last state " << s.stateLast;
    EXPECT_TRUE(s.targetsPlayer);
    EXPECT_LT(s.playerOffAimed, 0.05f) << "off the player by " << s.playerOffAimed;
}

} // namespace
