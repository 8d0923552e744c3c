// On Mesa, the looks the game's screen effects give the player's view, seen on the edge of room
// a's doorway, whose sharp step from the red wall to the green beyond each one blurs by an amount
// the test computes:
// - hurt: a hit that leaves the player under half his health shows the view doubled for half a
//   second, the frame the mean of itself shifted both ways along the photo effect's offset, which
//   swings with the time since the hit and grows as the health left falls: the step becomes a
//   band of the two colours' mean as wide as twice the offset. A hit that leaves more than half
//   does not start it.
// - a fast turn: a turn of more than 0.021 radians in a step blurs the view along it for that
//   step, the mean of the frame and the frame shifted either way by 0.019 times the turn: the
//   step becomes a band of a third and of two thirds of the way across, as wide as twice the
//   shift; once the turn stops the view is sharp again.
// - sprinting: the view blurs towards its middle outside an inner ring, each pixel the mean of
//   four samples stepping towards the middle by the blur's scale times its distance, which grows
//   with the time sprinted; inside the ring it is the plain frame.
// - what an effect leaves as it is: a copy of the scene, and the middle of the sprint's blur, are
//   the plain frame pixel for pixel, no edge softened.
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Core/AngleFunctions.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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
    // A quarter of the way into the band from either end, clear of the filtered pixels at its
    // ends.
    Pixel first{-1, -1, -1}, last{-1, -1, -1};
    int Band() const { return beyondStart - wallEnd - 1; }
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
    int const quarter = (e.beyondStart - e.wallEnd) / 4;
    e.first = sampletest::MesaPixel(e.wallEnd + quarter, kRow);
    e.last = sampletest::MesaPixel(e.beyondStart - quarter, kRow);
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

// The colour `share` of the way from a to b.
Pixel Between(Pixel a, Pixel b, float share)
{
    Pixel p;
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = static_cast<int>(std::lround(static_cast<float>(a[i]) + share * static_cast<float>(b[i] - a[i])));
    return p;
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
    int const band = s.during.Band();
    EXPECT_NEAR(band, 2.0f * pixels, 2.0f) << "band from " << s.during.wallEnd << " to " << s.during.beyondStart;
    Pixel const mean = Between(s.during.wall, s.during.beyond, 0.5f);
    EXPECT_TRUE(NearPixel(s.during.middle, mean, 6))
        << sampletest::PixelText(s.during.middle) << " against " << sampletest::PixelText(mean);
}

// The health left after the hit: just under half, and a fifth (a wider offset).
INSTANTIATE_TEST_SUITE_P(HealthLeft, SampleHurtMesa, ::testing::Values(0.4f, 0.2f));

struct TurnSeen {
    std::string why;
    Edge before, during, after;
    int effectDuring = -2, effectAfter = -2;
    float turn = 0;          // the camera's yaw change over the blurred step (radians)
    float offsetX = -1;      // the shift the game gave the frame read
};

// The player turned aside by `turn` in one step and straight back in the next: the second step
// is drawn facing the doorway as before, blurred by the turn back; then he stands still.
TurnSeen WatchTurn(sampletest::SampleGame& game, float turn)
{
    TurnSeen s;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    CustomSceneManager const* scene = world ? world->GetRoomScene() : nullptr;
    PostEffects* stack = PostEffects::s_instance;
    if (!player || !scene || !stack || !sampletest::HasMesaFrame()) {
        s.why = !player ? "no player" : !scene ? "no scene" : !stack ? "no post effects" : "no frame";
        return s;
    }
    ScreenEffects const& effects = gameplay->GetScreenEffects();
    s.before = DoorwayEdge();
    auto yaw = [&] { return std::atan2(scene->GetCameraDirection().X, scene->GetCameraDirection().Z); };
    lumora::core::vector3df const facing = player->GetRotation();
    player->SetRotation({facing.X, facing.Y + turn, facing.Z});
    game.Frame();
    float const aside = yaw();
    player->SetRotation(facing);
    game.Frame();
    s.turn = std::fabs(GetAngleDeltaRad(aside, yaw()));
    s.effectDuring = effects.Current();
    s.offsetX = stack->EffectAs<PostEffects::EffectParamMotionBlur>(PostEffects::MotionBlur).blurOffsetX;
    s.during = DoorwayEdge();
    sampletest::KeepMesaShot("turn_blurred");
    for (int i = 0; i < 3; ++i)
        game.Frame();
    s.effectAfter = effects.Current();
    s.after = DoorwayEdge();
    return s;
}

class SampleTurnBlurMesa : public ::testing::TestWithParam<float> {};

TEST_P(SampleTurnBlurMesa, AFastTurnBlursTheViewAlongItForTheStep)
{
    TurnSeen s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchTurn(game, GetParam()); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_NEAR(s.turn, GetParam(), 0.01f);
    ASSERT_EQ(s.effectDuring, ScreenEffects::kMotionBlur);
    EXPECT_EQ(s.effectAfter, ScreenEffects::kNone) << "still once the turn stops";
    ASSERT_TRUE(s.before.found && s.during.found && s.after.found);
    EXPECT_EQ(s.before.Band(), 0);
    EXPECT_EQ(s.after.Band(), 0) << "sharp again";
    // Drawn facing the doorway as before: the band lies across the step where it was.
    EXPECT_NEAR((s.during.wallEnd + s.during.beyondStart) / 2.0f, s.before.wallEnd + 0.5f, 1.5f);

    // The shift as the turn gives it, in pixels across the screen.
    float const shift = 0.019f * s.turn;
    EXPECT_NEAR(std::fabs(s.offsetX), shift, 1e-4f);
    float const pixels = shift * static_cast<float>(sampletest::kMesaWidth);
    ASSERT_GT(pixels, 2.0f);
    EXPECT_NEAR(s.during.Band(), 2.0f * pixels, 2.0f);
    // Beside the wall one of the three samples is beyond the step; beside the beyond, two.
    Pixel const third = Between(s.during.wall, s.during.beyond, 1.0f / 3.0f);
    Pixel const twoThirds = Between(s.during.wall, s.during.beyond, 2.0f / 3.0f);
    // Within a step of five bits: the frame keeps five bits of red and blue, dithered.
    EXPECT_TRUE(NearPixel(s.during.first, third, 9)) << sampletest::PixelText(s.during.first) << " against " << sampletest::PixelText(third);
    EXPECT_TRUE(NearPixel(s.during.last, twoThirds, 9)) << sampletest::PixelText(s.during.last) << " against " << sampletest::PixelText(twoThirds);
}

// Turns of 0.15 and 0.3 radians in a step.
INSTANTIATE_TEST_SUITE_P(Turn, SampleTurnBlurMesa, ::testing::Values(0.15f, 0.3f));

} // namespace

namespace {

// A post effect that leaves a part of the view as it is draws that part as the plain frame does:
// the frame is the effect's copy of the scene drawn over the whole window, so an offset between
// the copy and the window would soften every edge of the view while any effect runs.
struct CopyCase {
    char const* name;
    PostEffects::EPostEffects effect;
    // The part the effect leaves: the distance from the view's middle, in texture coordinates,
    // within which pixels are compared (0: all of the window).
    float within;
};

struct CopySeen {
    std::string why;
    std::vector<unsigned char> plain, drawn;
    int effectSeen = -1;
};

class SamplePostCopyMesa : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SamplePostCopyMesa, TheUntouchedPartMatchesThePlainFramePixelForPixel)
{
    CopyCase const c = GetParam();
    CopySeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        PostEffects* stack = PostEffects::s_instance;
        if (!stack) {
            s.why = "no post effects";
            return;
        }
        // Steps of a millisecond: the scene stands still between the two frames.
        game.frameMs = 1;
        game.Frame();
        s.plain = sampletest::MesaFrame();
        stack->ActivateEffect(c.effect, 0);
        stack->SetEnableBoolEffect(c.effect, true);
        game.Frame();
        s.effectSeen = stack->IsEffectActive(c.effect) ? 1 : 0;
        s.drawn = sampletest::MesaFrame();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_EQ(s.effectSeen, 1);
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.plain.size(), size);
    ASSERT_EQ(s.drawn.size(), size);

    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    auto at = [&](std::vector<unsigned char> const& f, int x, int y, int k) {
        return static_cast<int>(f[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)]);
    };
    auto inside = [&](int x, int y) {
        if (c.within <= 0.0f)
            return true;
        float const du = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 0.5f;
        float const dv = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) - 0.5f;
        return du * du + dv * dv < c.within * c.within;
    };
    // The frame keeps five bits of red and blue, dithered.
    constexpr int kTolerance = 9;
    auto differ = [&](int x, int y, int px, int py) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(at(s.drawn, x, y, k) - at(s.plain, px, py, k)));
        return d;
    };
    int compared = 0, edges = 0, off = 0, worst = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y))
                continue;
            ++compared;
            int step = 0;
            for (int k = 0; k < 3 && x > 0 && y > 0; ++k)
                step = std::max({step, std::abs(at(s.plain, x, y, k) - at(s.plain, x - 1, y, k)),
                                 std::abs(at(s.plain, x, y, k) - at(s.plain, x, y - 1, k))});
            edges += step > 60 ? 1 : 0;
            int const d = differ(x, y, x, y);
            if (d <= kTolerance)
                continue;
            // Where an edge of the scene runs through a pixel's centre exactly, the window and the
            // effect's target may give that pixel to either side: it is then its neighbour's
            // colour, never a mix of the two.
            bool neighbour = false;
            for (auto [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}})
                neighbour = neighbour || (nx >= 0 && ny >= 0 && nx < w && ny < h && differ(x, y, nx, ny) <= kTolerance);
            if (neighbour)
                continue;
            worst = std::max(worst, d);
            if (off++ == 0)
                first = std::to_string(x) + ", " + std::to_string(h - 1 - y);
        }
    // The part compared holds sharp steps, which an offset would soften.
    ASSERT_GT(compared, 1000);
    ASSERT_GT(edges, 50) << "too few edges in the part compared";
    EXPECT_EQ(off, 0) << off << " of " << compared << " pixels off by more than " << kTolerance << " (the worst by " << worst
                      << "), the first at " << first;
}

// A copy of the scene over all of the window; the sprint's blur, whose middle is the scene as it
// is, within its inner ring.
INSTANTIATE_TEST_SUITE_P(Effect, SamplePostCopyMesa,
                         ::testing::Values(CopyCase{"Copy", PostEffects::Null, 0.0f},
                                           CopyCase{"SprintMiddle", PostEffects::RadialCircleBlur, 0.09f}),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct SprintSeen {
    std::string why;
    bool sprinting = false, active = false;
    float level = -1, scale = 0, rayIn = 0, rayOut = 0;
    lumora::core::vector2d<float> centre;
    std::vector<unsigned char> blurred, plain;
};

TEST(SampleSprintBlurMesa, SprintingBlursTheViewTowardsItsMiddleOutsideTheInnerRing)
{
    SprintSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        PostEffects* stack = PostEffects::s_instance;
        if (!player || !stack || !sampletest::HasMesaFrame()) {
            s.why = !player ? "no player" : !stack ? "no post effects" : "no frame";
            return;
        }
        // A finger on the sprint stick, the movement stick pushed ahead.
        sampletest::Fingers fingers(game);
        fingers.Frames(4);
        sampletest::SprintAhead(fingers);
        fingers.Frames(12);
        s.sprinting = player->IsSprinting();
        ScreenEffects& effects = gameplay->GetScreenEffects();
        s.level = effects.SprintLevel();
        s.active = stack->IsEffectActive(PostEffects::RadialCircleBlur);
        // Steps of no time: the view stands still while it is drawn blurred and then plain.
        game.frameMs = 0;
        game.Frame();
        auto const& blur = stack->EffectAs<PostEffects::EffectParamRadialCircleBlur>(PostEffects::RadialCircleBlur);
        s.scale = blur.scale;
        s.centre = blur.center;
        s.rayIn = blur.circleRayIn;
        s.rayOut = blur.circleRayOut;
        s.blurred = sampletest::MesaFrame();
        sampletest::KeepMesaShot("sprint_blurred");
        effects.m_options.sprintEffect = false;
        stack->DesactivateEffect(PostEffects::RadialCircleBlur);
        game.Frame();
        s.plain = sampletest::MesaFrame();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_TRUE(s.sprinting) << "the sprint stick did not sprint";
    ASSERT_GT(s.level, 0.0f);
    ASSERT_TRUE(s.active) << "no blur while sprinting";
    // The blur grows with the time sprinted, to a hundredth at a second.
    EXPECT_NEAR(s.scale, -0.01f * std::min(s.level, 1.0f), 1e-6f);
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.blurred.size(), size);
    ASSERT_EQ(s.plain.size(), size);

    // Each pixel as the blur gives it from the plain frame: outside the inner ring, the mean of
    // four samples stepping from it towards the middle, by the scale times its distance each;
    // between the rings, a mix growing smoothly from the pixel as it is.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    int changed = 0, matched = 0, worst = 0;
    std::string first;
    // Areas of the view clear of the controls and the arms, drawn over the blurred view: the
    // ceiling's edge on the back wall and the doorway's top, the crate at the right, the floor's
    // edge left of the doorway (left, top, right, bottom, from the top left).
    constexpr int kClear[][4] = {{240, 150, 600, 280}, {880, 250, 1024, 520}, {280, 380, 375, 470}};
    for (auto const& part : kClear)
        for (int top = part[1]; top < part[3]; ++top)
            for (int x = part[0]; x < part[2]; ++x) {
                int const y = h - 1 - top;
                float const u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
                float const v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                float const du = (u - s.centre.X) * s.scale, dv = (v - s.centre.Y) * s.scale;
                float const r = std::hypot(u - s.centre.X, v - s.centre.Y);
                float const t = std::clamp((r - s.rayIn) / (s.rayOut - s.rayIn), 0.0f, 1.0f);
                float const k = t * t * (3.0f - 2.0f * t);
                int d = 0, moved = 0;
                for (int c = 0; c < 3; ++c) {
                    float radial = 0;
                    for (int step = 0; step < 4; ++step)
                        radial += 0.25f * sampletest::FilteredAt(s.plain, (u + static_cast<float>(step) * du) * static_cast<float>(w) - 0.5f,
                                                   (v + static_cast<float>(step) * dv) * static_cast<float>(h) - 0.5f, c);
                    float const as = sampletest::FilteredAt(s.plain, static_cast<float>(x), static_cast<float>(y), c);
                    float const want = as + k * (radial - as);
                    moved = std::max(moved, static_cast<int>(std::lround(std::fabs(want - as))));
                    d = std::max(d, static_cast<int>(std::lround(std::fabs(want - sampletest::FilteredAt(s.blurred, static_cast<float>(x), static_cast<float>(y), c)))));
                }
                // Only where the blur shows: a pixel it changes by more than the frame's dither.
                if (moved <= 24)
                    continue;
                ++changed;
                // Within the frame's dither: it keeps five bits of red and blue.
                if (d <= 9)
                    ++matched;
                else if (first.empty())
                    first = std::to_string(x) + ", " + std::to_string(h - 1 - y) + " by " + std::to_string(d);
                worst = std::max(worst, d);
            }
    ASSERT_GT(changed, 200) << "the blur shows nowhere";
    EXPECT_EQ(matched, changed) << matched << " of " << changed << " as the blur gives them, the worst off by " << worst
                                << ", the first at " << first;
}

} // namespace
