// On Mesa, the officer of the second section's room c, through its own machine and the real
// awareness manager:
// - its round: at each post it stands for its script timer, then walks to the other post and
//   stands again, the timer reloaded;
// - the player stepped into its short sight: it singles him out as its shoot target, turns to
//   him, aims and fires, and its rounds hurt him; shot below half its health it stops to patch
//   itself up, its health back by the patch, and fights on; the player gone out of its sight,
//   it lowers its rifle and goes back to its round.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "World/World.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleOfficer.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::OffAxis;
using sampletest::SampleGame;
using sampletest::StateIndex;

constexpr int kFrame = SampleGame::kFrameMs;

float Flat(vec3 const& a, std::array<std::int32_t, 2> const& b)
{
    return std::hypot(a.X - static_cast<float>(b[0]), a.Z - static_cast<float>(b[1]));
}

// A stay at a post, from the frame the officer took its wait state to the frame it left it.
struct Stay {
    int ms = 0;
    float fromPost = -1;  // how far it stood from the nearest post
    float moved = -1;     // how far it moved while it stood
};

struct Round {
    std::string why;
    std::vector<Stay> stays;  // whole stays, in order
    bool walkedBetween = true;  // each stay followed by a walk
};

// Plays the section's start for a while, the player left in room a, recording the officer's stays.
Round WatchTheRound(SampleGame& game)
{
    Round r;
    if (!sampletest::PlayOnToTheSecondSection(game, r.why))
        return r;
    Character* officer = sampletest::NamedCharacter(game, sample::kOfficerName);
    if (!officer) {
        r.why = "no officer";
        return r;
    }
    int state = StateIndex(*officer), since = -1;
    vec3 at = officer->GetPosition();
    for (int ms = 0; ms < 4 * (sample::kOfficerWaitMs + 3000) && r.stays.size() < 3; ms += kFrame) {
        game.Frame();
        int const now = StateIndex(*officer);
        if (now == state)
            continue;
        if (now == sample::kOfficerWait) {
            since = ms;
            at = officer->GetPosition();
        } else if (state == sample::kOfficerWait && since >= 0) {
            float const near = std::min(Flat(at, sample::kOfficerPatrol[0]), Flat(at, sample::kOfficerPatrol[1]));
            r.stays.push_back({ms - since, near, officer->GetPosition().getDistanceFrom(at)});
            r.walkedBetween = r.walkedBetween && now == sample::kOfficerWalk;
        }
        state = now;
    }
    return r;
}

TEST(SampleOfficerMesa, TheOfficerKeepsEachPostForItsScriptTimerThenWalksToTheNext)
{
    Round r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = WatchTheRound(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.why.empty()) << r.why;
    // Three whole stays, each at a post and each followed by a walk to the other.
    ASSERT_EQ(r.stays.size(), 3u);
    EXPECT_TRUE(r.walkedBetween);
    for (Stay const& s : r.stays) {
        // The timer counts down a frame at a time from the moment it is reloaded.
        EXPECT_GE(s.ms, sample::kOfficerWaitMs - kFrame);
        EXPECT_LE(s.ms, sample::kOfficerWaitMs + 2 * kFrame);
        EXPECT_LT(s.fromPost, 60.0f);
        // Standing: no more than the walk's last steps as it blends to the idle.
        EXPECT_LT(s.moved, 0.1f * vntools::sample::kWalkSpeed);
    }
}

struct Fight {
    std::string why;
    bool spotted = false;         // it left its round for the player
    bool singledOut = false;      // the player its shoot target
    bool aimed = false;           // its aim taken
    int aimedMs = -1;
    float offAimed = 0;           // how far off the player it faced then
    bool fired = false;
    bool aimTaken = false;        // its aim held as it fired
    float playerHurt = 0;         // health the player lost to it
    // Shot below half its health.
    float healthShot = -1, healthPatched = -1;
    int patchMs = -1;             // how long it stood patching itself up
    bool foughtOn = false;        // back to its fight after it
    // The player gone.
    bool lost = false;            // back on its round
    bool aimDropped = false;      // its rifle lowered
    bool letGo = false;           // the player its shoot target no longer
    bool backOnRound = false;     // walking to a post again
    bool targetsPost = false;
    float closedOnPost = 0;       // how much nearer that post a second later
};

Fight FightThePlayer(SampleGame& game)
{
    Fight f;
    if (!sampletest::PlayOnToTheSecondSection(game, f.why))
        return f;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* officer = sampletest::NamedCharacter(game, sample::kOfficerName);
    if (!player || !officer) {
        f.why = !player ? "no player" : "no officer";
        return f;
    }
    auto const place = [player](float x, float z) { sampletest::PlaceOnFloor(*player, vec3(x, 0.0f, z)); };
    // In front of it as it stands at its first post, within its short sight.
    vec3 const o = officer->GetPosition();
    vec3 const ahead = o + officer->GetDirection() * (0.6f * static_cast<float>(sample::kOfficerSight));
    place(ahead.X, ahead.Z);
    float const full = player->GetHealth();
    for (int ms = 0; ms < 5000 && !f.fired; ms += kFrame) {
        game.Frame();
        int const state = StateIndex(*officer);
        f.spotted = f.spotted || state == sample::kOfficerSpot || state == sample::kOfficerFace;
        if (!f.aimed && state == sample::kOfficerAim) {
            f.aimed = true;
            f.aimedMs = ms;
            f.offAimed = OffAxis(*officer, player->GetPosition());
            f.singledOut = officer->GetShootingTarget() == player;
        }
        if (!f.fired && f.aimed && state == sample::kOfficerFire) {
            f.fired = true;
            f.aimTaken = !officer->IsAimDirty();
        }
    }
    if (!f.fired)
        return f;
    // Its shots hit by chance: it fires on until one does, a fire clip every cycle of its fight.
    for (int ms = 0; ms < 15000 && player->GetHealth() >= full; ms += kFrame)
        game.Frame();
    f.playerHurt = full - player->GetHealth();
    player->SetHealthPoints(full);

    // Shot to a third of its health: it patches itself up.
    float const max = static_cast<float>(officer->GetMaxHealthPoints());
    officer->DamageHealth(player, officer->GetHealth() - max / 3.0f, Character::DAMAGE_BULLET);
    f.healthShot = officer->GetHealth();
    int patchFrom = -1;
    for (int ms = 0; ms < sample::kOfficerPatchMs + 3000 && !f.foughtOn; ms += kFrame) {
        game.Frame();
        player->SetHealthPoints(full);
        int const state = StateIndex(*officer);
        if (patchFrom < 0 && state == sample::kOfficerPatchUp) {
            patchFrom = ms;
            f.healthPatched = officer->GetHealth();
        } else if (patchFrom >= 0 && f.patchMs < 0 && state != sample::kOfficerPatchUp) {
            f.patchMs = ms - patchFrom;
        }
        f.foughtOn = f.patchMs >= 0 && (state == sample::kOfficerAim || state == sample::kOfficerFire);
    }

    // The player back in room a, far out of its sight and behind the walls: the first frame it is
    // off its fight, and its walk on.
    place(200.0f, 500.0f);
    for (int ms = 0; ms < 6000 && !f.backOnRound; ms += kFrame) {
        game.Frame();
        int const state = StateIndex(*officer);
        bool const onRound = state == sample::kOfficerWait || state == sample::kOfficerWalk || state == sample::kOfficerNext;
        if (!f.lost && onRound) {
            f.lost = true;
            f.aimDropped = officer->IsAimDirty();
            f.letGo = officer->GetShootingTarget() == nullptr;
        }
        f.backOnRound = f.lost && state == sample::kOfficerWalk;
    }
    GameObject const* post = officer->GetTarget();
    std::string const way = post && post->GetName() ? post->GetName() : "";
    f.targetsPost = way.rfind(sample::kOfficerPatrolPrefix, 0) == 0;
    if (!f.backOnRound || !f.targetsPost)
        return f;
    float const before = officer->GetPosition().getDistanceFrom(post->GetPosition());
    for (int ms = 0; ms < 1000; ms += kFrame)
        game.Frame();
    f.closedOnPost = before - officer->GetPosition().getDistanceFrom(post->GetPosition());
    return f;
}

TEST(SampleOfficerMesa, TheOfficerSinglesOutThePlayerFiresAtHimPatchesItselfUpAndGoesBackToItsRound)
{
    Fight f;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { f = FightThePlayer(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(f.why.empty()) << f.why;

    EXPECT_TRUE(f.spotted);
    ASSERT_TRUE(f.aimed) << "it never aimed at the player";
    EXPECT_TRUE(f.singledOut);
    EXPECT_LT(f.offAimed, 0.05f) << "off the player by " << f.offAimed;
    EXPECT_TRUE(f.fired);
    EXPECT_TRUE(f.aimTaken);
    EXPECT_GT(f.playerHurt, 0.0f);

    EXPECT_NEAR(f.healthShot, static_cast<float>(sample::kCharacterHealth) / 3.0f, 0.5f);
    EXPECT_NEAR(f.healthPatched, f.healthShot + static_cast<float>(sample::kOfficerPatch), 0.5f);
    EXPECT_GE(f.patchMs, sample::kOfficerPatchMs);
    EXPECT_LE(f.patchMs, sample::kOfficerPatchMs + 2 * kFrame);
    EXPECT_TRUE(f.foughtOn);

    EXPECT_TRUE(f.lost);
    EXPECT_TRUE(f.aimDropped);
    EXPECT_TRUE(f.letGo);
    EXPECT_TRUE(f.backOnRound);
    EXPECT_TRUE(f.targetsPost);
    // Walking to it, not to where the player was.
    EXPECT_GT(f.closedOnPost, 0.5f * vntools::sample::kWalkSpeed);
}

} // namespace
