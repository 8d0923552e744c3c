// On Mesa, the player's hurt look: a hit that leaves the player under half his health shows the
// view doubled for half a second, the frame the mean of itself shifted both ways along the
// photo effect's offset, which swings with the time since the hit and grows as the health
// left falls. Seen on the edge of room a's doorway: its sharp step from the red wall to the
// green beyond becomes a band of their mean as wide as twice the offset, and is sharp again once
// the half second is over. A hit that leaves more than half does not start it.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;

// The row through the doorway's middle, where room a's wall steps to what lies beyond it.
constexpr int kRow = 300;

bool NearPixel(Pixel a, Pixel b, int tolerance)
{
    return sampletest::NearColour(a, {static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2])},
                                  tolerance);
}

// The step nearest the screen's middle, left of it, from room a's red wall to the colour beyond
// the doorway: the last column of the wall's colour and the first of the colour beyond.
struct Edge {
    bool found = false;
    int wallEnd = -1, beyondStart = -1;  // the last wall pixel, the first beyond pixel
    Pixel wall{-1, -1, -1}, beyond{-1, -1, -1}, middle{-1, -1, -1};
};

Edge DoorwayEdge()
{
    Edge e;
    sample::Colour const red = sample::WallColour(0);
    int x = sampletest::kMesaWidth / 2;
    // Leftwards to the wall.
    while (x > 0 && !sampletest::NearColour(sampletest::MesaPixel(x, kRow), red, 12))
        --x;
    if (x <= 0)
        return e;
    e.wallEnd = x;
    e.wall = sampletest::MesaPixel(x - 3, kRow);
    // Rightwards to the colour beyond, as it stands well past any band.
    e.beyond = sampletest::MesaPixel(std::min(x + 20, sampletest::kMesaWidth - 1), kRow);
    int b = x + 1;
    while (b < x + 20 && !NearPixel(sampletest::MesaPixel(b, kRow), e.beyond, 4))
        ++b;
    e.beyondStart = b;
    e.middle = sampletest::MesaPixel((e.wallEnd + e.beyondStart) / 2, kRow);
    e.found = true;
    return e;
}

struct HurtSeen {
    std::string why;
    Edge before, during, after;
    int effectDuring = -2, effectAfter = -2, effectLightHit = -2;
    float health = -1, maxHealth = -1;
    float t = -1;            // the effect's time (s) of the frame read during it
    float offsetX = -1;      // the offset the game gave the frame read
};

HurtSeen WatchHurt(sampletest::SampleGame& game, float healthLeft)
{
    HurtSeen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObject* guard = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget) : nullptr;
    PostEffects* stack = PostEffects::s_instance;
    if (!player || !guard || !stack || !sampletest::HasMesaFrame()) {
        s.why = !player ? "no player" : !guard ? "no guard" : !stack ? "no post effects" : "no frame";
        return s;
    }
    ScreenEffects const& effects = gameplay->GetScreenEffects();
    s.before = DoorwayEdge();
    s.maxHealth = static_cast<float>(player->GetMaxHealthPoints());
    // A light hit first: above half, nothing starts.
    player->DamageHealth(guard, 0.1f * s.maxHealth, Character::DAMAGE_BULLET);
    game.Frame();
    s.effectLightHit = effects.Current();
    // Then down to what is left.
    player->DamageHealth(guard, player->GetHealthPoints() - healthLeft * s.maxHealth, Character::DAMAGE_BULLET);
    s.health = player->GetHealthPoints();
    // Frames until the offset is near its widest, a quarter second in.
    for (int i = 0; i < 30 && effects.Time() < 250; ++i)
        game.Frame();
    s.effectDuring = effects.Current();
    // The frame drawn took the parameters of the step before the clock moved on.
    s.t = static_cast<float>(effects.Time() - game.frameMs) / 1000.0f;
    s.offsetX = stack->EffectAs<PostEffects::EffectParamPhoto>(PostEffects::Photo).offsetX;
    s.during = DoorwayEdge();
    sampletest::KeepMesaShot("hurt_doubled");
    for (int i = 0; i < 20; ++i)
        game.Frame();
    s.effectAfter = effects.Current();
    s.after = DoorwayEdge();
    return s;
}

class SampleHurtMesa : public ::testing::TestWithParam<float> {};

TEST_P(SampleHurtMesa, AHitUnderHalfHealthDoublesTheViewByTheOffsetOfTheTimeAndHealthLeft)
{
    float const healthLeft = GetParam();
    HurtSeen s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchHurt(game, healthLeft); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_EQ(s.effectLightHit, ScreenEffects::kNone) << "a hit that leaves more than half";
    ASSERT_EQ(s.effectDuring, ScreenEffects::kHurt);
    EXPECT_EQ(s.effectAfter, ScreenEffects::kNone) << "over after half a second";
    ASSERT_TRUE(s.before.found && s.during.found && s.after.found);
    // Before, the step is sharp: no column between the wall and what lies beyond.
    EXPECT_EQ(s.before.beyondStart, s.before.wallEnd + 1);
    EXPECT_EQ(s.after.beyondStart, s.after.wallEnd + 1) << "sharp again";

    // The offset as the health left and the time give it, in pixels across the screen.
    float const amount = 0.002f + 0.006f * (1.0f - s.health / (0.5f * s.maxHealth));
    float const offset = amount * std::sin(2.0f * std::numbers::pi_v<float> * s.t);
    EXPECT_NEAR(s.offsetX, offset, 1e-4f) << "at " << s.t << " s";
    float const pixels = offset * static_cast<float>(sampletest::kMesaWidth);
    ASSERT_GT(pixels, 1.5f);
    // The band between the wall and beyond: each of its columns has one sample on each side of
    // the step, so it is twice the offset wide, in the two colours' mean.
    int const band = s.during.beyondStart - s.during.wallEnd - 1;
    EXPECT_NEAR(band, 2.0f * pixels, 2.0f) << "band from " << s.during.wallEnd << " to " << s.during.beyondStart;
    Pixel mean;
    for (std::size_t i = 0; i < 3; ++i)
        mean[i] = (s.during.wall[i] + s.during.beyond[i] + 1) / 2;
    EXPECT_TRUE(NearPixel(s.during.middle, mean, 6))
        << sampletest::PixelText(s.during.middle) << " against " << sampletest::PixelText(mean);
}

// The health left after the hit: just under half, and a fifth (a wider offset).
INSTANTIATE_TEST_SUITE_P(HealthLeft, SampleHurtMesa, ::testing::Values(0.4f, 0.2f));

} // namespace
