// On Mesa, room b's fuse box as the player trips it: short of its zone nothing moves; stepping
// in, the level's light fades out evenly over the breaker's time, the two warning lamps blink
// (hidden, then shown as they started, a blink's time each), and the drone wakes at the room's
// far corner, glides along a straight line to its post by the box in its glide time, ends there
// turned as the post, flashes the player and zaps him for its damage, and hovers over the spark
// it puts in play there from the level's pool, which it takes away as it goes home to sleep.
// The player hurt, the lamps stop shown and the light comes back over its shorter time;
// stepping in again trips nothing. A crouched player the zap misses: the light stays out until
// he steps out of the zone.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Effects/IrradiancePoint.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Effects/LightManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleBreaker.h"
#include "vntools/SampleLights.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace breakermesa {
namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

constexpr int kFrame = SampleGame::kFrameMs;
constexpr std::uint32_t kShown = 0x2;

// One frame of the trip, as the test saw it after the frame.
struct Moment {
    int ms = 0;  // since the player stepped in
    int phase = 0;  // 0 in the zone, 1 stepped out, 2 in again
    float light = 0;
    int breaker = -1;
    bool lampShown[2] = {false, false};
    int lampState[2] = {-1, -1};
    bool lampActive[2] = {false, false};
    int drone = -1;
    bool droneActive = false;
    vec3 dronePlace;
    float droneHeading = 0;
    float health = 0;
    int flash = 0;
    bool sparkInPlay = false;
    bool postShown = false;
    vec3 sparkPlace;
};

struct Seen {
    std::string missing;
    float lightBefore = -1;
    int breakerBefore = -1, droneBefore = -1;
    bool droneActiveBefore = true;
    bool lampsShownBefore = false, lampsActiveBefore = false;
    int sparks = -1;
    bool sparkInPlayBefore = true;
    vec3 droneHome, post;
    float healthBeforeZap = -1;
    bool crouched = false;
    // The crate's side turned to room b (seen through the doorway), in full light and with the
    // light out.
    sampletest::Pixel crateLit{-1, -1, -1}, crateOut{-1, -1, -1};
    float lightAtCrateOut = -1;
    std::vector<Moment> trip;  // from the step in
};

Seen Play(SampleGame& game, bool crouched)
{
    Seen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
    Character* player = m.player;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    auto named = [&](char const* name) { return objects ? objects->GetGameObjectByName(name) : nullptr; };
    GameObject* breaker = named(sample::kBreakerName);
    GameObject* lamps[2] = {named(sample::kBreakerLampNames[0]), named(sample::kBreakerLampNames[1])};
    GameObject* drone = named(sample::kDroneName);
    GameObject* post = named(sample::kDronePostName);
    LightManager* lights = world ? world->GetLightManager() : nullptr;
    GameObject* spark = nullptr;
    s.sparks = 0;
    for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next)
        if (o->m_metatype == sample::kSparkMetatype) {
            spark = o;
            ++s.sparks;
        }
    if (!player || !breaker || !lamps[0] || !lamps[1] || !drone || !post || !lights || !spark) {
        s.missing = !player ? "no player" : !breaker ? "no breaker" : !lamps[0] || !lamps[1] ? "no lamps"
                  : !drone ? "no drone" : !post ? "no post" : !lights ? "no light manager" : "no pooled spark";
        return s;
    }
    // The mission's soldiers unarmed: how they go about the player varies with the level's
    // random draws, and a shot's impacts on the wall by him would stand before the crate.
    for (GameObject* o = objects->Head(); o; o = o->m_next)
        if (Character* c = Character::Cast(o); c && c != player && c->IsEnemy())
            c->RemoveWeapons();
    s.droneHome = drone->GetPosition();
    s.post = post->GetPosition();
    auto put = [&](float x, float z) {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->UpdateFloor(false);
    };
    // Into room b, then a step short of the zone.
    for (float x : {900.0f, 1100.0f, 1800.0f}) {
        put(x, 500.0f);
        game.Frame();
    }
    float const inX = static_cast<float>(sample::kBreakerZonePosition[0]);
    float const inZ = static_cast<float>(sample::kBreakerZonePosition[1]);
    float const shortX = inX - static_cast<float>(sample::kBreakerZoneSize) / 2 - 60;
    for (int t = 0; t < 1000; t += kFrame) {
        put(shortX, inZ);
        player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
    }
    s.lightBefore = lights->GetFactor();
    s.breakerBefore = sampletest::StateIndex(*breaker);
    s.droneBefore = sampletest::StateIndex(*drone);
    s.droneActiveBefore = (drone->m_flags & GameObject::ACTIVE) != 0;
    s.lampsShownBefore = (lamps[0]->m_flags & kShown) && (lamps[1]->m_flags & kShown);
    s.lampsActiveBefore = (lamps[0]->m_flags & GameObject::ACTIVE) && (lamps[1]->m_flags & GameObject::ACTIVE);
    s.sparkInPlayBefore = !spark->IsUnspawned();

    if (crouched) {
        player->Crouch(true);
        game.Frame();
        s.crouched = player->IsCrouched();
    }
    CustomSceneManager* scene = world->GetRoomScene();
    auto const& box = sample::kCrateBox;
    vec3 const crateMid((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
    // A frame facing the crate, then the pixel a little inside its +x side's middle.
    auto crateSide = [&](float x, float z) {
        put(x, z);
        sampletest::Face(*player, vec3(crateMid.X, player->GetPosition().Y, crateMid.Z));
        player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
        game.Frame();
        lumora::core::vector2d<int> p;
        bool const onScreen = scene && sampletest::HasMesaFrame() &&
                              scene->GetScreenPosition(vec3(box[3] - 0.5f, crateMid.Y, crateMid.Z), p, false) &&
                              p.X >= 0 && p.Y >= 0 && p.X < sampletest::kMesaWidth && p.Y < sampletest::kMesaHeight;
        return onScreen ? sampletest::MesaPixel(p.X, p.Y) : sampletest::Pixel{-1, -1, -1};
    };
    if (crouched)
        s.crateLit = crateSide(shortX, inZ);

    // In: the trip, frame by frame; out of the zone a while, and in again. Until the drone zaps
    // him nothing else may hurt him (nothing at all while crouched), so that the breaker answers
    // the zap alone.
    bool zapped = false;
    int t = 0;
    for (int phase = 0; phase < 3; ++phase) {
        int const length = phase == 0 ? 8000 : phase == 1 ? 1000 : 1500;
        for (int in = kFrame; in <= length; in += kFrame) {
            t += kFrame;
            put(phase == 1 ? shortX : inX, inZ);
            if (!zapped && phase == 0)
                player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
            float const before = player->GetHealthPoints();
            game.Frame();
            Moment f;
            f.ms = t;
            f.phase = phase;
            f.light = lights->GetFactor();
            f.breaker = sampletest::StateIndex(*breaker);
            for (int i = 0; i < 2; ++i) {
                f.lampShown[i] = (lamps[i]->m_flags & kShown) != 0;
                f.lampState[i] = sampletest::StateIndex(*lamps[i]);
                f.lampActive[i] = (lamps[i]->m_flags & GameObject::ACTIVE) != 0;
            }
            f.drone = sampletest::StateIndex(*drone);
            f.droneActive = (drone->m_flags & GameObject::ACTIVE) != 0;
            f.dronePlace = drone->GetPosition();
            f.droneHeading = drone->GetRotation().Y;
            f.health = player->GetHealthPoints();
            f.flash = player->GetFlashTime();
            f.sparkInPlay = !spark->IsUnspawned();
            f.postShown = (post->m_flags & kShown) != 0;
            f.sparkPlace = spark->GetPosition();
            if (!zapped && !crouched && f.drone >= sample::kDroneZapping) {
                zapped = true;
                s.healthBeforeZap = before;
            }
            s.trip.push_back(f);
        }
        if (phase == 0 && crouched) {
            // Once the flash has left his eyes.
            for (int wait = 0; wait < 6000 && player->GetFlashTime() > 0; wait += kFrame) {
                put(inX, inZ);
                player->SetHealthPoints(static_cast<float>(sample::kCharacterHealth));
                game.Frame();
            }
            game.Frame();
            s.crateOut = crateSide(inX, inZ);
            s.lightAtCrateOut = lights->GetFactor();
        }
    }
    return s;
}

// The first moment of the trip that holds; null for none.
template <class F>
Moment const* First(std::vector<Moment> const& trip, F holds)
{
    for (Moment const& f : trip)
        if (holds(f))
            return &f;
    return nullptr;
}

// The light back full its shorter time after `start` (at the first moment `full` holds), and the
// trip's end: the breaker done, the lamps stopped shown and switched off. The moment it came
// full; null when it never did.
template <class F>
Moment const* ExpectTheLightBackAndTheBreakerDone(std::vector<Moment> const& trip, Moment const& start, F full)
{
    Moment const* lit = First(trip, full);
    EXPECT_NE(lit, nullptr) << "the light never came back full";
    if (lit)
        EXPECT_NEAR(lit->ms - start.ms, sample::kBreakerFadeBackMs, 3 * kFrame);
    Moment const& last = trip.back();
    EXPECT_EQ(last.breaker, sample::kBreakerDone);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(last.lampState[i], sample::kLampStopped);
        EXPECT_TRUE(last.lampShown[i]);
        EXPECT_FALSE(last.lampActive[i]) << "not switched off";
    }
    return lit;
}

TEST(SampleBreakerMesa, TheBreakerDimsTheLightBlinksItsLampsAndSendsTheDroneThatZapsThePlayer)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = Play(game, false); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    std::vector<Moment> const& trip = s.trip;
    ASSERT_FALSE(trip.empty());

    // Short of the zone: the light full, everything waiting, the drone asleep at home.
    EXPECT_FLOAT_EQ(s.lightBefore, 0.0f);
    EXPECT_EQ(s.breakerBefore, sample::kBreakerWaiting);
    EXPECT_EQ(s.droneBefore, sample::kDroneAsleep);
    EXPECT_FALSE(s.droneActiveBefore);
    EXPECT_TRUE(s.lampsShownBefore);
    EXPECT_TRUE(s.lampsActiveBefore);
    EXPECT_NEAR(s.droneHome.X, sample::kDronePosition[0], 0.5f);
    EXPECT_NEAR(s.droneHome.Z, sample::kDronePosition[1], 0.5f);

    // The fade out: from the frame the breaker starts it, evenly to the second set.
    Moment const* fading = First(trip, [](Moment const& f) { return f.breaker >= 2; });
    ASSERT_NE(fading, nullptr) << "the breaker never tripped";
    EXPECT_LE(fading->ms, 4 * kFrame);
    for (Moment const& f : trip) {
        if (f.ms < fading->ms)
            continue;
        if (f.breaker > sample::kBreakerOut)
            break;
        float const expected = std::min(1.0f, static_cast<float>(f.ms - fading->ms) / sample::kBreakerFadeMs);
        EXPECT_NEAR(f.light, expected, static_cast<float>(kFrame) / sample::kBreakerFadeMs + 0.01f) << "at " << f.ms << " ms";
    }
    Moment const* out = First(trip, [](Moment const& f) { return f.light >= 1.0f; });
    ASSERT_NE(out, nullptr) << "the light never went out";
    EXPECT_NEAR(out->ms - fading->ms, sample::kBreakerFadeMs, 2 * kFrame);

    // The lamps blink once the light is out: hidden and shown in turn, a blink's time each.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sample::kBreakerLampNames[static_cast<std::size_t>(i)]);
        Moment const* off = First(trip, [i](Moment const& f) { return !f.lampShown[i]; });
        ASSERT_NE(off, nullptr) << "the lamp never blinked";
        EXPECT_GE(off->ms, out->ms - kFrame);
        std::vector<int> runs;  // whole runs of one look while blinking, in frames
        bool shown = false;
        int length = 0;
        for (Moment const& f : trip) {
            if (f.ms < off->ms)
                continue;
            if (f.lampState[i] == sample::kLampStopped)
                break;
            if (f.lampShown[i] != shown) {
                if (length > 0)
                    runs.push_back(length);
                shown = f.lampShown[i];
                length = 0;
            }
            ++length;
        }
        ASSERT_GE(runs.size(), 2u) << "fewer than two whole runs";
        for (int frames : runs) {
            EXPECT_GE(frames * kFrame, sample::kBreakerBlinkMs);
            EXPECT_LE(frames * kFrame, sample::kBreakerBlinkMs + 2 * kFrame);
        }
    }

    // The drone: woken, it glides along the line to its post in its time and ends there, turned
    // as the post.
    Moment const* woke = First(trip, [](Moment const& f) { return f.drone >= sample::kDroneGliding; });
    ASSERT_NE(woke, nullptr) << "the drone never woke";
    EXPECT_GE(woke->ms, out->ms - kFrame);
    EXPECT_TRUE(woke->droneActive);
    Moment const* arrived = First(trip, [](Moment const& f) { return f.drone > sample::kDroneGliding; });
    ASSERT_NE(arrived, nullptr) << "the drone never arrived";
    EXPECT_NEAR(arrived->ms - woke->ms, sample::kDroneGlideMs, 3 * kFrame);
    vec3 const way = s.post - s.droneHome;
    float const length = way.getLength();
    int midway = 0;
    for (Moment const& f : trip) {
        if (f.ms < woke->ms || f.ms >= arrived->ms)
            continue;
        vec3 const along = f.dronePlace - s.droneHome;
        float const done = along.dotProduct(way) / (length * length);
        vec3 const aside = along - way * done;
        EXPECT_LT(aside.getLength(), 1.0f) << "off the line at " << f.ms << " ms";
        float const expected = static_cast<float>(f.ms - woke->ms) / sample::kDroneGlideMs;
        EXPECT_NEAR(done, expected, 2.0f * kFrame / sample::kDroneGlideMs) << "at " << f.ms << " ms";
        midway += done > 0.25f && done < 0.75f ? 1 : 0;
    }
    EXPECT_GE(midway, 2) << "it did not glide";
    EXPECT_LT((arrived->dronePlace - s.post).getLength(), 0.5f);
    float const postHeading = static_cast<float>(sample::kDronePostHeading) * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(std::remainder(arrived->droneHeading - postHeading, 2 * std::numbers::pi_v<float>), 0.0f, 0.01f);

    // Its landing lights the post for the post's time.
    EXPECT_FALSE(trip.front().postShown);
    Moment const* postLit = First(trip, [](Moment const& f) { return f.postShown; });
    ASSERT_NE(postLit, nullptr) << "the post never lit";
    EXPECT_LE(postLit->ms - arrived->ms, 2 * kFrame);
    Moment const* postOut = First(trip, [&](Moment const& f) { return f.ms > postLit->ms && !f.postShown; });
    ASSERT_NE(postOut, nullptr) << "the post stayed lit";
    EXPECT_NEAR(postOut->ms - postLit->ms, sample::kDronePostLitMs, 2 * kFrame);

    // At the post it flashes the player and zaps him for its damage.
    Moment const* zap = First(trip, [](Moment const& f) { return f.drone >= sample::kDroneZapping; });
    ASSERT_NE(zap, nullptr);
    EXPECT_LE(zap->ms - arrived->ms, 2 * kFrame);
    EXPECT_FLOAT_EQ(s.healthBeforeZap, static_cast<float>(sample::kCharacterHealth));
    EXPECT_FLOAT_EQ(zap->health, static_cast<float>(sample::kCharacterHealth - sample::kDroneZap));
    EXPECT_GT(zap->flash, 0) << "not flashed";

    // It hovers over the pool's one spark, put in play where it is, then takes it away, goes
    // home and sleeps.
    EXPECT_EQ(s.sparks, 1);
    EXPECT_FALSE(s.sparkInPlayBefore);
    Moment const* hover = First(trip, [](Moment const& f) { return f.drone >= sample::kDroneHovering; });
    ASSERT_NE(hover, nullptr);
    EXPECT_LE(hover->ms - zap->ms, 2 * kFrame);
    Moment const* sparked = First(trip, [](Moment const& f) { return f.sparkInPlay; });
    ASSERT_NE(sparked, nullptr) << "no spark came";
    EXPECT_EQ(sparked->ms, hover->ms);
    EXPECT_LT((sparked->sparkPlace - s.post).getLength(), 0.5f);
    Moment const* home = First(trip, [&](Moment const& f) { return f.ms > zap->ms && f.drone == sample::kDroneAsleep; });
    ASSERT_NE(home, nullptr) << "the drone never went home";
    EXPECT_NEAR(home->ms - hover->ms, sample::kDroneHoverMs, 4 * kFrame);
    EXPECT_LT((home->dronePlace - s.droneHome).getLength(), 0.5f);
    EXPECT_FALSE(home->droneActive);
    for (Moment const& f : trip)
        if (f.ms >= hover->ms && f.ms < hover->ms + sample::kDroneHoverMs - kFrame)
            EXPECT_TRUE(f.sparkInPlay) << "the spark went early, at " << f.ms << " ms";
    EXPECT_FALSE(home->sparkInPlay) << "the drone left its spark";

    // Hurt, the lamps stop shown and the light comes back over the shorter time.
    Moment const* back = First(trip, [](Moment const& f) { return f.breaker > sample::kBreakerOut; });
    ASSERT_NE(back, nullptr) << "the light never came back";
    EXPECT_GE(back->ms, zap->ms);
    EXPECT_LE(back->ms - zap->ms, 3 * kFrame);
    Moment const* lit =
        ExpectTheLightBackAndTheBreakerDone(trip, *back, [&](Moment const& f) { return f.ms > back->ms && f.light <= 0.0f; });
    ASSERT_NE(lit, nullptr);
    Moment const& last = trip.back();

    // All before he stepped out; in again, nothing trips.
    EXPECT_EQ(lit->phase, 0);
    EXPECT_EQ(last.phase, 2);
    EXPECT_EQ(last.drone, sample::kDroneAsleep);
    EXPECT_FALSE(last.droneActive);
    EXPECT_FLOAT_EQ(last.light, 0.0f);
}

// The crate's colour on a side of that normal in a set's light (the lamp lights only its other
// side).
sampletest::Pixel CrateLit(std::array<float, 33> const& coefficients, vec3 const& normal)
{
    IrradiancePoint point;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 9; ++i)
            point.SetChannelCoefficient(channel, i, coefficients[static_cast<std::size_t>(9 * channel + i)]);
    vec3 light;
    IrradianceShaderHelper::EvalDiffuse(point, normal, light);
    float const l[3] = {light.X, light.Y, light.Z};
    sampletest::Pixel p;
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = static_cast<int>(std::lround(std::clamp(sample::kCrateColour[i] * l[i], 0.0f, 255.0f)));
    return p;
}

bool Near(sampletest::Pixel a, sampletest::Pixel b)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 6)
            return false;
    return true;
}

// Crouched, he is missed: the zap strikes the floor by him (the spark comes all the same), and
// the light stays out until he steps out of the zone.
TEST(SampleBreakerMesa, ACrouchedPlayerIsMissedAndTheLightComesBackOnlyAsHeStepsOut)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { s = Play(game, true); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_TRUE(s.crouched);
    std::vector<Moment> const& trip = s.trip;
    Moment const* hover = First(trip, [](Moment const& f) { return f.drone >= sample::kDroneHovering; });
    ASSERT_NE(hover, nullptr) << "the drone never came";
    EXPECT_GT(hover->flash, 0) << "not flashed";
    EXPECT_FLOAT_EQ(hover->health, static_cast<float>(sample::kCharacterHealth)) << "zapped";
    EXPECT_EQ(First(trip, [](Moment const& f) { return f.drone == sample::kDroneZapping; }), nullptr);
    EXPECT_TRUE(hover->sparkInPlay);
    // In the zone to the end of his stay: the light out, the breaker waiting.
    Moment const* stepOut = First(trip, [](Moment const& f) { return f.phase == 1; });
    ASSERT_NE(stepOut, nullptr);
    EXPECT_GT(stepOut->ms, hover->ms + sample::kDroneHoverMs + 1000);
    for (Moment const& f : trip)
        if (f.phase == 0 && f.ms > hover->ms) {
            EXPECT_FLOAT_EQ(f.light, 1.0f) << "at " << f.ms << " ms";
            EXPECT_EQ(f.breaker, sample::kBreakerOut) << "at " << f.ms << " ms";
        }
    // What he sees of the crate through the doorway: its side in the first set's light, then
    // in the second's, the power out.
    vec3 const side(1, 0, 0);
    sampletest::Pixel const full = CrateLit(sample::SampleIrradiancePoint(), side);
    sampletest::Pixel const dim = CrateLit(sample::SampleOutagePoint(), side);
    ASSERT_GT(full[0], dim[0] + 30) << "the sets are too alike to tell apart";
    EXPECT_TRUE(Near(s.crateLit, full)) << sampletest::PixelText(s.crateLit) << " against " << sampletest::PixelText(full);
    EXPECT_FLOAT_EQ(s.lightAtCrateOut, 1.0f);
    EXPECT_TRUE(Near(s.crateOut, dim)) << sampletest::PixelText(s.crateOut) << " against " << sampletest::PixelText(dim);

    // Out: the light back over its time, the lamps stopped shown.
    ExpectTheLightBackAndTheBreakerDone(trip, *stepOut, [](Moment const& f) { return f.phase == 1 && f.light <= 0.0f; });
}

} // namespace
} // namespace breakermesa
