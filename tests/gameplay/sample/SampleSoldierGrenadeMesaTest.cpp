// On Mesa, the soldiers' grenades. The sample's grenadier, the soldier spawned in room c,
// carries frag grenades: aiming at the player who stepped into the spawn's zone, 700 units
// away, it throws one at him before it shoots; the grenade leaves its hand his way, marked as
// coming at him, costs the soldier one, and goes off on its fuse with the explosion. A
// soldier's grenade lying near the player shows the HUD's warning, an arrow round the crosshair
// pointing its way, gone with the grenade; within reach the throw-back button shows, whose tap
// throws it back along his view.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Weapons/Grenade.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;
using sampletest::SampleGame;

// The first object of a metatype in play, if any.
GameObject* GrenadeObjectInPlay(World& world, int metatype)
{
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == metatype && !o->IsUnspawned())
            return o;
    return nullptr;
}

void StandHere(Character& player, float x, float z)
{
    player.SetPosition(vec3(x, player.GetPosition().Y, z));
    player.UpdateFloor(false);
}

// Through the doorways from one x to another along the rooms' middle, a frame at each side of
// each, so that his room follows him.
void WalkThroughTheDoorways(SampleGame& game, Character& player, std::initializer_list<float> xs)
{
    for (float x : xs) {
        StandHere(player, x, 500.0f);
        game.Frame();
    }
}

// Degrees between two directions across the floor.
float AngleAcrossTheFloorDeg(vec3 a, vec3 b)
{
    a.Y = 0.0f;
    b.Y = 0.0f;
    float const la = a.getLength(), lb = b.getLength();
    if (la <= 0.0f || lb <= 0.0f)
        return 180.0f;
    return std::acos(std::clamp(a.dotProduct(b) / (la * lb), -1.0f, 1.0f)) * 57.29578f;
}

struct GrenadierThrow {
    std::string missing;
    int grenadesBefore = -1, pooledBefore = -1;
    bool thrown = false;
    bool seenAtTheThrow = false;  // the soldier saw him as it let go
    bool incoming = false;        // the grenade marked as coming at him
    int grenadesAfter = -1;
    bool stillHeld = true;
    float offAim = 180.0f, mostOff = 0.0f;
    int fuse = -1;
    bool explosion = false;
    int lifeMs = -1;
    // Where it came to rest, how far from him, the warning seen while it lay there, and his
    // health over the frames of its blast.
    bool atRest = false;
    vec3 restedAt;
    float restDistance = -1.0f;
    int warningBefore = -1, warningLying = -1;
    float healthBeforeBlast = -1.0f, healthAfterBlast = -1.0f;
};

int WarningPixels();

GrenadierThrow FaceTheGrenadier(SampleGame& game)
{
    GrenadierThrow t;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const mission = sampletest::FindMissionInPlay(game);
    Character* player = mission.player;
    if (!world || !player || !mission.hud) {
        t.missing = "no world, player or HUD";
        return t;
    }
    std::srand(3);
    WalkThroughTheDoorways(game, *player, {900.0f, 1100.0f, 1900.0f, 2100.0f});
    // Into the spawn's zone, facing the point: the grenadier comes and is set on him.
    float const zoneX = static_cast<float>(sample::kSpawnZonePosition[0]);
    float const zoneZ = static_cast<float>(sample::kSpawnZonePosition[1]);
    vec3 const point(static_cast<float>(sample::kSpawnPointPosition[0]), 0.0f, static_cast<float>(sample::kSpawnPointPosition[1]));
    auto stay = [&] {
        StandHere(*player, zoneX, zoneZ);
        sampletest::Face(*player, vec3(point.X, player->GetPosition().Y, point.Z));
    };
    Character* soldier = nullptr;
    for (int ms = 0; ms < 3000 && !soldier; ms += SampleGame::kFrameMs) {
        stay();
        game.Frame();
        auto* s = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSpawnedSoldierName));
        if (s && !s->IsUnspawned())
            soldier = s;
    }
    if (!soldier) {
        t.missing = "no soldier spawned";
        return t;
    }
    t.grenadesBefore = soldier->GetNumGrenades(0);
    t.pooledBefore = world->CountAvailableObjects(sample::kSoldierGrenadeMetatype);
    Grenade* grenade = nullptr;
    vec3 from;
    for (int ms = 0; ms < 8000 && !grenade; ms += SampleGame::kFrameMs) {
        stay();
        game.Frame();
        auto* g = dynamic_cast<Grenade*>(GrenadeObjectInPlay(*world, sample::kSoldierGrenadeMetatype));
        if (g && g->m_thrower == soldier && !g->m_atRest) {
            grenade = g;
            from = soldier->GetPosition();
            t.seenAtTheThrow = soldier->GetClosestVisibleEnemy(soldier->GetAttackRange(), false) == player;
        }
    }
    if (!grenade)
        return t;
    t.thrown = true;
    t.incoming = player->GetIncomingGrenade() == grenade;
    t.grenadesAfter = soldier->GetNumGrenades(0);
    t.stillHeld = soldier->GetHeldGrenade() != nullptr;
    // Aimed at him: a fifth short, and off by at most 450 units sideways over 0.8 of the way.
    vec3 const toHim = player->GetPosition() - from;
    float const way = 0.8f * std::min(1500.0f, std::hypot(toHim.X, toHim.Z));
    t.mostOff = std::atan2(450.0f, way) * 57.29578f + 2.0f;
    t.offAim = AngleAcrossTheFloorDeg(grenade->m_velocity, toHim);
    t.fuse = grenade->GetExplodeTime();
    t.warningBefore = WarningPixels();

    // It comes to rest on the floor near him, and goes off on its fuse with the explosion in
    // play. Once it lies there he stands by it, within its blast.
    vec3 by;
    bool standBy = false;
    for (int ms = 0; ms < 5000 && !t.explosion; ms += SampleGame::kFrameMs) {
        if (standBy) {
            StandHere(*player, by.X, by.Z);
            sampletest::Face(*player, vec3(point.X, player->GetPosition().Y, point.Z));
        } else {
            stay();
        }
        game.Frame();
        if (!grenade->IsUnspawned()) {
            t.lifeMs = grenade->GetExplodeTimer();
            if (t.lifeMs < t.fuse - 2 * SampleGame::kFrameMs)
                t.healthBeforeBlast = player->GetHealthPoints();
            if (grenade->m_atRest && !t.atRest) {
                t.atRest = true;
                t.restedAt = grenade->GetPosition();
                t.restDistance = std::hypot(t.restedAt.X - player->GetPosition().X, t.restedAt.Z - player->GetPosition().Z);
                vec3 away = player->GetPosition() - t.restedAt;
                away.Y = 0.0f;
                if (away.getLength() > 0.0f)
                    away.normalize();
                by = t.restedAt + away * 80.0f;
                standBy = true;
            } else if (t.atRest && t.warningLying < 0 && t.lifeMs < t.fuse - 4 * SampleGame::kFrameMs) {
                t.warningLying = WarningPixels();
            }
        }
        t.explosion = GrenadeObjectInPlay(*world, sample::kExplosionMetatype) != nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        StandHere(*player, by.X, by.Z);
        game.Frame();
    }
    t.healthAfterBlast = player->GetHealthPoints();
    return t;
}

TEST(SampleGrenadierMesa, ThrowsAtThePlayerItAimsAtFromAfarAndItsGrenadeGoesOffOnItsFuse)
{
    GrenadierThrow t;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { t = FaceTheGrenadier(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(t.missing.empty()) << t.missing;
    EXPECT_EQ(t.grenadesBefore, sample::kSoldierGrenades);
    EXPECT_EQ(t.pooledBefore, sample::kSoldierGrenadePool);
    ASSERT_TRUE(t.thrown) << "no grenade thrown at the player";
    EXPECT_TRUE(t.seenAtTheThrow) << "thrown at a player it did not see";
    EXPECT_TRUE(t.incoming) << "the grenade is not marked as coming at him";
    EXPECT_EQ(t.grenadesAfter, sample::kSoldierGrenades - 1);
    EXPECT_FALSE(t.stillHeld);
    EXPECT_LT(t.offAim, t.mostOff) << "the grenade does not fly his way";
    EXPECT_EQ(t.fuse, sample::kSoldierGrenadeFuseMs);
    EXPECT_TRUE(t.explosion) << "the grenade never went off";
    EXPECT_GE(t.lifeMs, sample::kSoldierGrenadeFuseMs - SampleGame::kFrameMs - 1);
    EXPECT_LE(t.lifeMs, sample::kSoldierGrenadeFuseMs + 4 * SampleGame::kFrameMs);
}

// With the floors stopping it, the grenadier's grenade lies where it fell by the player: the
// HUD's arrow warns him of it, and its blast, going off as he stands by it, hurts him.
TEST(SampleGrenadierMesa, ItsGrenadeLiesOnTheFloorByThePlayerWarnsHimAndItsBlastHurtsHim)
{
    GrenadierThrow t;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { t = FaceTheGrenadier(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(t.missing.empty()) << t.missing;
    ASSERT_TRUE(t.thrown) << "no grenade thrown at the player";
    ASSERT_TRUE(t.atRest) << "the grenade never came to rest";
    // On the floor (its size above it at most), short of him as it was aimed.
    EXPECT_GT(t.restedAt.Y, -1.0f) << "it lies under the floor";
    EXPECT_LT(t.restedAt.Y, 20.0f) << "it lies above the floor";
    EXPECT_LT(t.restDistance, 700.0f) << "it lies far from him";
    EXPECT_EQ(t.warningBefore, 0) << "a warning before the grenade lay near";
    int const least = sample::kHudGrenadeWarningLength * sample::kHudGrenadeWarningHalfWidth * 600 / 640 / 3;
    EXPECT_GT(t.warningLying, least) << "no warning with the grenade lying near";
    ASSERT_TRUE(t.explosion) << "the grenade never went off";
    EXPECT_GE(t.healthBeforeBlast - t.healthAfterBlast, float(sample::kSoldierGrenadeDamage)) << "the blast did not hurt him";
}

// What the laid-grenade cases need: the player, the HUD, soldier_b (whose grenade it is) and
// a pooled soldiers' grenade.
struct GrenadeScene {
    std::string missing;
    Character* player = nullptr;
    Hud* hud = nullptr;
    Character* thrower = nullptr;
    Grenade* grenade = nullptr;
};

GrenadeScene FindGrenadeScene(SampleGame& game)
{
    GrenadeScene g;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    sampletest::MissionInPlay const mission = sampletest::FindMissionInPlay(game);
    g.player = mission.player;
    g.hud = mission.hud;
    g.thrower = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0])) : nullptr;
    g.grenade = world ? dynamic_cast<Grenade*>(world->GetAvailableObject(sample::kSoldierGrenadeMetatype)) : nullptr;
    if (!g.player || !g.hud || !g.thrower || !g.grenade)
        g.missing = "no player, HUD, soldier or pooled grenade";
    return g;
}

// The grenade brought into play lying at a point, as the soldier's when it has stopped.
void LayGrenade(GrenadeScene const& g, vec3 const& at)
{
    g.grenade->Respawn();
    g.grenade->SetPosition(at);
    g.grenade->InitRoom();
    g.grenade->m_thrower = g.thrower;
    g.grenade->m_landed = true;
    g.grenade->m_atRest = true;
}

// The warning's pixels round the crosshair, and where they lie on the whole: their mean offset
// from the crosshair on the screen (y down).
struct WarningSeen {
    int pixels = 0;
    float dx = 0.0f, dy = 0.0f;
};

WarningSeen WarningOnScreen()
{
    WarningSeen w;
    sampletest::ScreenPoint const c = sampletest::HudOnScreen(float(vntools::sample::kHudReticle[0]), float(vntools::sample::kHudReticle[1]));
    int const r = static_cast<int>(vntools::sample::kHudGrenadeWarningReach) + 10;
    for (int y = std::max(0, c.y - r); y < std::min(sampletest::kMesaHeight, c.y + r); ++y)
        for (int x = std::max(0, c.x - r); x < std::min(sampletest::kMesaWidth, c.x + r); ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), vntools::sample::kHudGrenadeWarningColour, 12)) {
                ++w.pixels;
                w.dx += static_cast<float>(x - c.x);
                w.dy += static_cast<float>(y - c.y);
            }
    if (w.pixels > 0) {
        w.dx /= static_cast<float>(w.pixels);
        w.dy /= static_cast<float>(w.pixels);
    }
    return w;
}

int WarningPixels()
{
    return WarningOnScreen().pixels;
}

struct Warnings {
    std::string missing;
    WarningSeen before, ahead, behind, left, right, gone;
    bool taken = false;  // the HUD held the grenade as lying near him
};

// A soldier's grenade lying where it stopped at a side of the player, 300 units away.
Warnings LayGrenadesRoundThePlayer(SampleGame& game)
{
    Warnings w;
    GrenadeScene const scene = FindGrenadeScene(game);
    w.missing = scene.missing;
    if (!w.missing.empty())
        return w;
    Character* player = scene.player;
    vec3 const at = player->GetPosition();
    // He faces +x from the start.
    sampletest::Face(*player, at + vec3(100.0f, 0.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        game.Frame();
    w.before = WarningOnScreen();
    auto lay = [&](vec3 const& offset) {
        LayGrenade(scene, at + offset);
        for (int i = 0; i < 4; ++i) {
            sampletest::Face(*player, at + vec3(100.0f, 0.0f, 0.0f));
            game.Frame();
        }
        w.taken = w.taken || scene.hud->HasGrenadeInProximity();
        return WarningOnScreen();
    };
    w.ahead = lay(vec3(300.0f, 0.0f, 0.0f));
    w.behind = lay(vec3(-150.0f, 0.0f, 0.0f));
    w.left = lay(vec3(0.0f, 0.0f, 300.0f));
    w.right = lay(vec3(0.0f, 0.0f, -300.0f));
    // Out of play (gone off or taken back), the warning goes.
    scene.grenade->Unspawn(false);
    for (int i = 0; i < 4; ++i)
        game.Frame();
    w.gone = WarningOnScreen();
    return w;
}

TEST(SampleGrenadeWarningMesa, AnArrowRoundTheCrosshairPointsToTheGrenadeLyingNearAndGoesWithIt)
{
    Warnings w;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { w = LayGrenadesRoundThePlayer(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(w.missing.empty()) << w.missing;
    EXPECT_EQ(w.before.pixels, 0) << "a warning with no grenade near";
    EXPECT_TRUE(w.taken);
    // The arrow's size on the screen: a triangle of the warning's length and width, in pixels.
    int const least = sample::kHudGrenadeWarningLength * sample::kHudGrenadeWarningHalfWidth * 600 / 640 / 3;
    float const reach = 0.5f * static_cast<float>(sample::kHudGrenadeWarningReach) * 600.0f / 640.0f;
    struct Case {
        char const* where;
        WarningSeen seen;
        float dx, dy;  // the way the arrow must lie from the crosshair
    } const cases[] = {{"ahead", w.ahead, 0.0f, -1.0f}, {"behind", w.behind, 0.0f, 1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_GT(c.seen.pixels, least);
        EXPECT_GT(c.seen.dx * c.dx + c.seen.dy * c.dy, reach) << c.seen.dx << ", " << c.seen.dy;
        EXPECT_LT(std::fabs(c.seen.dx * c.dy - c.seen.dy * c.dx), 0.25f * reach) << c.seen.dx << ", " << c.seen.dy;
    }
    // At his sides the arrow lies across, one side each.
    for (WarningSeen const* side : {&w.left, &w.right}) {
        EXPECT_GT(side->pixels, least);
        EXPECT_GT(std::fabs(side->dx), reach);
        EXPECT_LT(std::fabs(side->dy), 0.25f * reach);
    }
    EXPECT_LT(w.left.dx * w.right.dx, 0.0f) << "both sides point the same way";
    EXPECT_EQ(w.gone.pixels, 0) << "the warning stays with the grenade gone";
}

// Pixels of a colour inside a HUD button's square.
int ButtonPixels(std::array<int, 2> const& at, int half, sample::HudColour const& colour)
{
    int count = 0;
    for (int y = at[1] - half + 2; y < at[1] + half - 2; y += 2)
        for (int x = at[0] - half + 2; x < at[0] + half - 2; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), colour, 12);
        }
    return count;
}

int GrenadeButtonDrawn()
{
    return ButtonPixels(sample::kHudGrenadeButton, sample::kHudGrenadeHalfSize, sample::kHudGrenadeColour);
}

struct RackThrow {
    std::string missing;
    int buttonBefore = -1, buttonAfter = -1;
    int before = -1, refilled = -1, after = -1;
    bool thrown = false;  // a grenade of his flew off
};

// Walks to the rack, takes its refill, and taps the grenade button that came on.
RackThrow TakeTheRacksGrenadesAndThrowOne(SampleGame& game)
{
    RackThrow r;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    Character* player = sampletest::FindMissionInPlay(game).player;
    if (!world || !player) {
        r.missing = "no world or player";
        return r;
    }
    for (int i = 0; i < 4; ++i)
        game.Frame();
    r.buttonBefore = GrenadeButtonDrawn();
    r.before = player->GetNumGrenades(0);
    float const x = static_cast<float>(sample::kGrenadeRackPosition[0]), z = static_cast<float>(sample::kGrenadeRackPosition[1]);
    WalkThroughTheDoorways(game, *player, {900.0f, 1100.0f});
    for (int ms = 0; ms < 2000 && player->GetNumGrenades(0) == r.before; ms += SampleGame::kFrameMs) {
        StandHere(*player, x, z);
        game.Frame();
    }
    r.refilled = player->GetNumGrenades(0);
    // Looking back into the room, where the grenade can fly.
    for (int i = 0; i < 6; ++i) {
        sampletest::Face(*player, vec3(1300.0f, player->GetPosition().Y, 500.0f));
        game.Frame();
    }
    r.buttonAfter = GrenadeButtonDrawn();
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const button =
        sampletest::HudOnScreen(float(sample::kHudGrenadeButton[0]), float(sample::kHudGrenadeButton[1]));
    // Held three frames; tapped again if a loaded machine missed it.
    for (int tap = 0; tap < 3 && !r.thrown; ++tap) {
        std::uint32_t const finger = fingers.Down(button);
        for (int i = 0; i < 60 && !r.thrown; ++i) {
            if (i == 3)
                fingers.Up(finger, button);
            game.Frame();
            for (GameObject* o = world->GetGameObjectManager()->Head(); o && !r.thrown; o = o->m_next)
                if (auto* g = dynamic_cast<Grenade*>(o); g && o->m_metatype == sample::kMatchGrenadeMetatype && !o->IsUnspawned() &&
                                                          g->m_thrower == player && !g->m_atRest && player->GetHeldGrenade() != g)
                    r.thrown = true;
        }
    }
    r.after = player->GetNumGrenades(0);
    return r;
}

TEST(SampleGrenadeRackMesa, ItsGrenadesSwitchTheGrenadeButtonOnAndATapThrowsOne)
{
    RackThrow r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = TakeTheRacksGrenadesAndThrowOne(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_EQ(r.before, 0);
    EXPECT_LT(r.buttonBefore, 20) << "the grenade button shows for a player with none";
    EXPECT_EQ(r.refilled, sample::kGrenadeRefillCount) << "the rack's refill was not taken";
    EXPECT_GT(r.buttonAfter, 200) << "the grenade button is not drawn";
    EXPECT_TRUE(r.thrown) << "the tap threw no grenade";
    EXPECT_EQ(r.after, sample::kGrenadeRefillCount - 1);
}

struct ThrownBack {
    std::string missing;
    int buttonBefore = -1, buttonNear = -1, buttonAfter = -1;
    bool taken = false;      // the tap put the grenade in his hand
    bool thrown = false;     // it left his hand, his now, flying away from him along his view
    float ahead = 0.0f;      // its speed along his facing as it flew
    int before = -1, after = -1;
    int soldierBefore = -1, soldierAfter = -1;
};

// A soldier's grenade lying 300 units ahead of the player; the throw-back button's tap.
ThrownBack ThrowBackTheSoldiersGrenade(SampleGame& game)
{
    ThrownBack r;
    GrenadeScene const scene = FindGrenadeScene(game);
    r.missing = scene.missing;
    if (!r.missing.empty())
        return r;
    Character* player = scene.player;
    Character* thrower = scene.thrower;
    Grenade* grenade = scene.grenade;
    vec3 const at = player->GetPosition();
    vec3 const facing(1.0f, 0.0f, 0.0f);
    auto face = [&] { sampletest::Face(*player, at + facing * 100.0f); };
    for (int i = 0; i < 4; ++i) {
        face();
        game.Frame();
    }
    r.buttonBefore = ButtonPixels(sample::kHudThrowBackButton, sample::kHudThrowBackHalfSize, sample::kHudThrowBackColour);
    r.before = player->GetNumGrenades(0);
    r.soldierBefore = thrower->GetNumGrenades(0);
    LayGrenade(scene, at + facing * 300.0f);
    for (int i = 0; i < 6; ++i) {
        face();
        game.Frame();
    }
    r.buttonNear = ButtonPixels(sample::kHudThrowBackButton, sample::kHudThrowBackHalfSize, sample::kHudThrowBackColour);
    sampletest::Fingers fingers(game);
    sampletest::ScreenPoint const button =
        sampletest::HudOnScreen(float(sample::kHudThrowBackButton[0]), float(sample::kHudThrowBackButton[1]));
    for (int tap = 0; tap < 3 && !r.thrown; ++tap) {
        std::uint32_t const finger = fingers.Down(button);
        for (int i = 0; i < 60 && !r.thrown; ++i) {
            if (i == 3)
                fingers.Up(finger, button);
            face();
            game.Frame();
            r.taken = r.taken || player->GetHeldGrenade() == grenade;
            if (r.taken && player->GetHeldGrenade() != grenade && grenade->m_thrower == player && !grenade->m_atRest) {
                r.thrown = true;
                r.ahead = grenade->m_velocity.dotProduct(facing);
            }
        }
    }
    // The button plays its way out.
    r.buttonAfter = ButtonPixels(sample::kHudThrowBackButton, sample::kHudThrowBackHalfSize, sample::kHudThrowBackColour);
    for (int ms = 0; ms < 2000 && r.buttonAfter >= 20; ms += SampleGame::kFrameMs) {
        face();
        game.Frame();
        r.buttonAfter = ButtonPixels(sample::kHudThrowBackButton, sample::kHudThrowBackHalfSize, sample::kHudThrowBackColour);
    }
    r.after = player->GetNumGrenades(0);
    r.soldierAfter = thrower->GetNumGrenades(0);
    return r;
}

TEST(SampleGrenadeWarningMesa, TheThrowBackButtonShowsForASoldiersGrenadeByThePlayerAndItsTapThrowsItBack)
{
    ThrownBack r;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { r = ThrowBackTheSoldiersGrenade(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_LT(r.buttonBefore, 20) << "the throw-back button shows with no grenade near";
    EXPECT_GT(r.buttonNear, 200) << "the throw-back button is not drawn";
    EXPECT_TRUE(r.taken) << "the tap did not take the grenade in hand";
    EXPECT_TRUE(r.thrown) << "the grenade was not thrown back";
    EXPECT_GT(r.ahead, 1000.0f) << "not thrown along his view";
    // A thrown-back frag grenade costs nobody one.
    EXPECT_EQ(r.after, r.before);
    EXPECT_EQ(r.soldierAfter, r.soldierBefore);
    EXPECT_LT(r.buttonAfter, 20) << "the throw-back button stays with the grenade gone from his feet";
}

} // namespace
