// On Mesa, the gunner of the second section's room b, through its own machine and the real
// awareness manager:
// - at its post its rifle is slung (hidden); the player stepped into its short sight, it shows
//   it and fires in bursts: each burst the shots its drawn burst time allows, then a pause with
//   no shot, crouched and its head lowered by the kneeling pose, for the pause's time, and up
//   again for the next burst;
// - hit while firing, it has no weapon in its hands and fires nothing until it takes the same
//   rifle up again, and then fires on;
// - the player gone, it stands, lets him go and slings its rifle again.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vntools/SampleGunner.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace gunner_mesa {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;
using sampletest::StateIndex;

constexpr int kFrame = SampleGame::kFrameMs;

// The shots a burst of `ms` fires: one kFireShotMs into each fire clip that begins within it.
int ShotsIn(int ms)
{
    int shots = 0;
    for (int at = sample::kFireShotMs; at < ms; at += sample::kFireClipMs)
        ++shots;
    return shots;
}

struct Burst {
    int shots = 0;
    bool standing = true;  // never crouched while it fired
};

struct Pause {
    int ms = 0;
    int shots = 0;
    bool crouched = true;      // crouched all through
    float headDrop = 0;        // its head's height standing less kneeling, the pose blended in
};

struct Play {
    std::string why;
    bool slungAtPost = false;  // its rifle hidden before it saw him
    bool shownToFire = false;  // and shown as it fired
    std::vector<Burst> bursts;
    std::vector<Pause> pauses;  // whole pauses, between bursts
    // Hit while firing.
    bool dropped = false;       // in its bare-handed state within two frames
    bool emptyHanded = false;   // no weapon, the rifle put away
    int unarmedShots = -1;
    int unarmedMs = 0;
    bool tookSameRifle = false;
    int shotsAfter = 0;         // fired once armed again
    // The player gone.
    bool backToPost = false;
    bool letGo = false, slungAgain = false, stoodUp = false;
};

float HeadHeight(Character& c)
{
    int const node = c.FindDummy("Bip01_Head");
    LevelSceneObject const* model = c.Get3DObject();
    return model && node >= 0 ? model->GetNodeAbsolute(node).getTranslation().Y - c.GetPosition().Y : -1.0f;
}

Play WatchTheGunner(SampleGame& game)
{
    Play p;
    if (!sampletest::PlayOnToTheSecondSection(game, p.why))
        return p;
    Character* player = sampletest::FindMissionInPlay(game).player;
    Character* gunner = sampletest::NamedCharacter(game, sample::kGunnerName);
    if (!player || !gunner) {
        p.why = !player ? "no player" : "no gunner";
        return p;
    }
    auto* rifle = dynamic_cast<Weapon*>(gunner->GetCurrentWeapon());
    if (!rifle) {
        p.why = "the gunner holds no rifle";
        return p;
    }
    for (int i = 0; i < 10; ++i)
        game.Frame();
    p.slungAtPost = StateIndex(*gunner) == sample::kGunnerSlung && !(rifle->m_flags & GameObject::VISIBLE);
    // Not to be killed while it is watched.
    player->SetCharacterFlags(player->CurrentCharacterFlags() & ~Character::CF_VULNERABLE);
    auto const place = [player](vec3 const& at) { sampletest::PlaceOnFloor(*player, at); };
    place(gunner->GetPosition() + gunner->GetDirection() * (0.6f * static_cast<float>(sample::kGunnerSight)));
    std::srand(5);
    float standingHead = -1;
    int state = StateIndex(*gunner), rounds = rifle->GetAmmo(), pauseFrom = -1;
    for (int ms = 0; ms < 12000 && p.bursts.size() < 4; ms += kFrame) {
        game.Frame();
        int const now = StateIndex(*gunner);
        int const fired = rounds - rifle->GetAmmo();
        rounds = rifle->GetAmmo();
        if (now == sample::kGunnerFire && state != sample::kGunnerFire) {
            p.bursts.push_back({});
            p.shownToFire = (rifle->m_flags & GameObject::VISIBLE) != 0;
        }
        // A frame's shot is the state's it began in: the fire state's last clip may shoot as
        // the burst runs out.
        if ((now == sample::kGunnerFire || state == sample::kGunnerFire) && !p.bursts.empty())
            p.bursts.back().shots += fired;
        if (now == sample::kGunnerFire && !p.bursts.empty()) {
            p.bursts.back().standing = p.bursts.back().standing && !gunner->IsCrouched();
            standingHead = HeadHeight(*gunner);
        }
        // A pause counted once a burst has been seen whole.
        if (now == sample::kGunnerPause && state != sample::kGunnerPause && !p.bursts.empty()) {
            p.pauses.push_back({});
            pauseFrom = ms;
        }
        if (now == sample::kGunnerPause && pauseFrom >= 0) {
            Pause& pause = p.pauses.back();
            if (state == sample::kGunnerPause)
                pause.shots += fired;
            pause.crouched = pause.crouched && gunner->IsCrouched();
            if (ms - pauseFrom > 400)
                pause.headDrop = standingHead - HeadHeight(*gunner);
        }
        if (state == sample::kGunnerPause && now != sample::kGunnerPause && pauseFrom >= 0) {
            p.pauses.back().ms = ms - pauseFrom;
            pauseFrom = -1;
        }
        state = now;
    }
    // The last burst may be cut short by the watch's end.
    if (!p.bursts.empty() && state == sample::kGunnerFire)
        p.bursts.pop_back();
    if (pauseFrom >= 0)
        p.pauses.pop_back();

    // Hit as it fires.
    for (int ms = 0; ms < 3000 && StateIndex(*gunner) != sample::kGunnerFire; ms += kFrame)
        game.Frame();
    gunner->DamageHealth(player, 10.0f, Character::DAMAGE_BULLET);
    game.Frame();
    game.Frame();
    p.dropped = StateIndex(*gunner) == sample::kGunnerDrop;
    p.emptyHanded = gunner->GetCurrentWeapon() == nullptr && rifle->IsUnspawned();
    rounds = rifle->GetAmmo();
    for (; p.unarmedMs < 2 * sample::kGunnerUnarmedMs && StateIndex(*gunner) == sample::kGunnerDrop; p.unarmedMs += kFrame)
        game.Frame();
    p.unarmedShots = rounds - rifle->GetAmmo();
    p.tookSameRifle = gunner->GetCurrentWeapon() == rifle && !rifle->IsUnspawned();
    for (int ms = 0; ms < 2000 && p.shotsAfter == 0; ms += kFrame) {
        game.Frame();
        p.shotsAfter = rounds - rifle->GetAmmo();
    }

    // The player back in room a, out of its sight.
    place(vec3(200.0f, 0.0f, 500.0f));
    for (int ms = 0; ms < 4000 && !p.backToPost; ms += kFrame) {
        game.Frame();
        p.backToPost = StateIndex(*gunner) == sample::kGunnerSlung;
    }
    p.letGo = gunner->GetShootingTarget() == nullptr;
    p.slungAgain = !(rifle->m_flags & GameObject::VISIBLE);
    p.stoodUp = !gunner->IsCrouched();
    return p;
}

TEST(SampleGunnerMesa, TheGunnerFiresInBurstsKneelsBetweenThemDropsItsRifleWhenHitAndSlingsItOnceThePlayerIsGone)
{
    Play p;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { p = WatchTheGunner(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(p.why.empty()) << p.why;

    EXPECT_TRUE(p.slungAtPost);
    EXPECT_TRUE(p.shownToFire);
    ASSERT_GE(p.bursts.size(), 3u);
    ASSERT_GE(p.pauses.size(), 2u);
    // The burst's time counts down a frame at a time from its draw, and its end is seen the
    // frame after.
    int const fewest = ShotsIn(sample::kGunnerBurstMinMs), most = ShotsIn(sample::kGunnerBurstMaxMs + 2 * kFrame);
    for (std::size_t i = 0; i < p.bursts.size(); ++i) {
        EXPECT_GE(p.bursts[i].shots, fewest) << "burst " << i;
        EXPECT_LE(p.bursts[i].shots, most) << "burst " << i;
        EXPECT_TRUE(p.bursts[i].standing) << "burst " << i;
    }
    for (std::size_t i = 0; i < p.pauses.size(); ++i) {
        EXPECT_EQ(p.pauses[i].shots, 0) << "pause " << i;
        EXPECT_GE(p.pauses[i].ms, sample::kGunnerPauseMs) << "pause " << i;
        EXPECT_LE(p.pauses[i].ms, sample::kGunnerPauseMs + 2 * kFrame) << "pause " << i;
        EXPECT_TRUE(p.pauses[i].crouched) << "pause " << i;
        // The kneel's chest breathes 2 units about its low place.
        EXPECT_NEAR(p.pauses[i].headDrop, sample::kGunnerKneelDrop, 4.0f) << "pause " << i;
    }

    EXPECT_TRUE(p.dropped);
    EXPECT_TRUE(p.emptyHanded);
    EXPECT_EQ(p.unarmedShots, 0);
    EXPECT_GE(p.unarmedMs, sample::kGunnerUnarmedMs - 2 * kFrame);
    EXPECT_LE(p.unarmedMs, sample::kGunnerUnarmedMs + 2 * kFrame);
    EXPECT_TRUE(p.tookSameRifle);
    EXPECT_GT(p.shotsAfter, 0);

    EXPECT_TRUE(p.backToPost);
    EXPECT_TRUE(p.letGo);
    EXPECT_TRUE(p.slungAgain);
    EXPECT_TRUE(p.stoodUp);
}

} // namespace gunner_mesa
