// On Mesa, room a's demolition charge as the player sets it off: stepping on the plunger lights
// the fuse, and the fuse's time later the view washes out in the blast's flash, each pixel of the
// plain wall moving from its colour towards half of it plus half white by the flash's strength,
// which rises by 0.8 a second to whole, holds until 1.2 and fades by a quarter a second; the blast
// then kicks the view (a short sharp roll); once the dust has settled the flash is cut at once and the
// wall is its own colour again. The charge is spent: a second step on the plunger does nothing.
#include "gameplay/sample/SampleCameraRoll.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleBlast.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleblast {

namespace sample = vntools::sample;
using sampletest::Pixel;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

constexpr int kFrame = SampleGame::kFrameMs;
// The short sharp shake: 100 ms, a tenth of 150 degrees at its start.
constexpr float kKickRoll = 15.0f * std::numbers::pi_v<float> / 180.0f;
// A patch of the wall ahead, clear of the HUD's controls and the crosshair.
constexpr int kPatchX = 420, kPatchY = 200, kPatch = 5;

// The flash's strength `ms` after it starts: up by 0.8 a second; past 1.2 it is held whole and
// fades by a quarter a second.
float FlashAt(int ms)
{
    float const up = 0.8f * static_cast<float>(ms) / 1000.0f;
    if (up < 1.2f)
        return std::min(up, 1.0f);
    return std::max(0.0f, 1.0f - 0.25f * (static_cast<float>(ms) - 1500.0f) / 1000.0f);
}

// The flashed colour of a plain pixel: towards half of it plus half white.
Pixel Flashed(Pixel c, float f)
{
    Pixel p{};
    for (int i = 0; i < 3; ++i)
        p[static_cast<std::size_t>(i)] =
            static_cast<int>(std::lround(c[static_cast<std::size_t>(i)] * (1.0f - f) +
                                         f * (0.5f * c[static_cast<std::size_t>(i)] + 127.5f)));
    return p;
}

// The patch's mean, and whether every pixel of it is within 3 of it.
Pixel Patch(bool& plain)
{
    std::array<int, 3> sum{};
    std::vector<Pixel> seen;
    for (int y = kPatchY; y < kPatchY + kPatch; ++y)
        for (int x = kPatchX; x < kPatchX + kPatch; ++x) {
            seen.push_back(sampletest::MesaPixel(x, y));
            for (int i = 0; i < 3; ++i)
                sum[static_cast<std::size_t>(i)] += seen.back()[static_cast<std::size_t>(i)];
        }
    Pixel mean{};
    for (int i = 0; i < 3; ++i)
        mean[static_cast<std::size_t>(i)] = sum[static_cast<std::size_t>(i)] / static_cast<int>(seen.size());
    plain = std::all_of(seen.begin(), seen.end(), [&](Pixel p) {
        return sampletest::NearColour(p, {std::uint8_t(mean[0]), std::uint8_t(mean[1]), std::uint8_t(mean[2])}, 3);
    });
    return mean;
}

struct Frame {
    int ms = 0;  // since the step on the plunger
    int state = -1;
    float flash = 0;
    float roll = 0;
    Pixel patch{};
};

struct Blast {
    std::string missing;
    bool plainWall = false;
    Pixel wall{};
    float flashBefore = -1;
    std::vector<Frame> run;
    int stateAfterSecondStep = -1;
    float flashAfterSecondStep = -1;
};

Blast SetItOff(SampleGame& game)
{
    Blast b;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    GameObject* charge = objects ? objects->GetGameObjectByName(sample::kChargeZoneName) : nullptr;
    if (!scene || !player || !charge || !sampletest::HasMesaFrame()) {
        b.missing = !scene ? "no scene" : !player ? "no player" : !charge ? "no charge" : "no frame";
        return b;
    }
    // The mission's soldiers unarmed: the sentry by the corner would shoot him down.
    for (GameObject* o = objects->Head(); o; o = o->m_next)
        if (Character* s = Character::Cast(o); s && s != player && s->IsEnemy())
            s->RemoveWeapons();
    float const x = float(sample::kChargePosition[0]), onZ = float(sample::kChargePosition[1]);
    float const offZ = onZ + float(sample::kChargeZoneSize) / 2 + 80.0f;
    float z = offZ;
    // Facing the end wall (-x), on the spot.
    auto frame = [&] {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->SetRotation(vec3(0.0f, std::numbers::pi_v<float>, 0.0f));
        player->InitRoom();
        player->UpdateFloor(false);
        game.Frame();
    };
    for (int i = 0; i < 20; ++i)
        frame();
    b.wall = Patch(b.plainWall);
    b.flashBefore = world->GetNukeFactor();

    z = onZ;
    for (int ms = kFrame; ms <= sample::kChargeFuseMs + sample::kChargeDustMs + 1000; ms += kFrame) {
        frame();
        Frame f;
        f.ms = ms;
        f.state = sampletest::StateIndex(*charge);
        f.flash = world->GetNukeFactor();
        f.roll = sampletest::CameraRoll(*scene);
        bool plain = false;
        f.patch = Patch(plain);
        b.run.push_back(f);
    }
    // Off and on again: spent.
    z = offZ;
    for (int i = 0; i < 5; ++i)
        frame();
    z = onZ;
    for (int i = 0; i < 45; ++i)
        frame();
    b.stateAfterSecondStep = sampletest::StateIndex(*charge);
    b.flashAfterSecondStep = world->GetNukeFactor();
    return b;
}

TEST(SampleBlastMesa, TheChargeWashesTheViewOutInItsFlashKicksItAndTheFlashIsCutOnceTheDustSettles)
{
    Blast b;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { b = SetItOff(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(b.missing, "");
    ASSERT_TRUE(b.plainWall) << "the patch is not a plain wall: " << sampletest::PixelText(b.wall);
    EXPECT_EQ(b.flashBefore, 0.0f);
    std::vector<Frame> const& m = b.run;

    // Lit within a few frames of the step; the blast the fuse's time later (a timed step is taken
    // on the frame after the one its time is up in).
    auto first = [&](int state) {
        auto const it = std::find_if(m.begin(), m.end(), [&](Frame const& f) { return f.state >= state; });
        return it == m.end() ? -1 : static_cast<int>(it - m.begin());
    };
    int const lit = first(sample::kChargeLit);
    ASSERT_GE(lit, 0) << "the plunger did not light the fuse";
    EXPECT_LE(m[static_cast<std::size_t>(lit)].ms, 3 * kFrame);
    int const blown = first(sample::kChargeBlown);
    ASSERT_GT(blown, lit) << "the charge never blew";
    int const blownMs = m[static_cast<std::size_t>(blown)].ms;
    EXPECT_GE(blownMs - m[static_cast<std::size_t>(lit)].ms, sample::kChargeFuseMs);
    EXPECT_LE(blownMs - m[static_cast<std::size_t>(lit)].ms, sample::kChargeFuseMs + 2 * kFrame);
    for (int i = 0; i < blown; ++i)
        EXPECT_EQ(m[static_cast<std::size_t>(i)].flash, 0.0f) << "a flash before the blast, at " << m[static_cast<std::size_t>(i)].ms;

    int const kicked = first(sample::kChargeKicked);
    int const settled = first(sample::kChargeSettled);
    ASSERT_GE(kicked, blown);
    ASSERT_GT(settled, kicked) << "the dust never settled";
    int const settledMs = m[static_cast<std::size_t>(settled)].ms;
    EXPECT_GE(settledMs - m[static_cast<std::size_t>(kicked)].ms, sample::kChargeDustMs);
    EXPECT_LE(settledMs - m[static_cast<std::size_t>(kicked)].ms, sample::kChargeDustMs + 2 * kFrame);

    // The flash's strength by the time since the blast (a frame's slack: the world may step it
    // before or after the charge's machine), and the wall's pixels by it.
    float kick = 0;
    int flashedFrames = 0;
    for (int i = blown; i < settled; ++i) {
        Frame const& f = m[static_cast<std::size_t>(i)];
        int const t = f.ms - blownMs;
        float const lo = std::min({FlashAt(t - kFrame), FlashAt(t), FlashAt(t + kFrame)});
        float const hi = std::max({FlashAt(t - kFrame), FlashAt(t), FlashAt(t + kFrame)});
        EXPECT_GE(f.flash, lo - 0.01f) << "flash at " << t << " ms after the blast";
        EXPECT_LE(f.flash, hi + 0.01f) << "flash at " << t << " ms after the blast";
        if (int const k = f.ms - m[static_cast<std::size_t>(kicked)].ms; k >= 0 && k <= 150)
            kick = std::max(kick, f.roll);
        // Past the kick the view is still: the wall's patch as the flash makes it.
        if (t > 300) {
            Pixel const want = Flashed(b.wall, f.flash);
            EXPECT_TRUE(sampletest::NearColour(f.patch, {std::uint8_t(want[0]), std::uint8_t(want[1]), std::uint8_t(want[2])}, 6))
                << "at " << t << " ms, flash " << f.flash << ": " << sampletest::PixelText(f.patch) << " for "
                << sampletest::PixelText(want);
            ++flashedFrames;
        }
    }
    EXPECT_GT(flashedFrames, 60);
    EXPECT_GT(kick, 0.3f * kKickRoll) << "the blast did not kick the view";
    EXPECT_LT(kick, 1.05f * kKickRoll);
    // Cut, well before it would have faded: from the frame after the dust settles, the plain wall.
    EXPECT_GT(FlashAt(settledMs - blownMs + 1000), 0.1f);
    for (int i = settled + 1; i < static_cast<int>(m.size()); ++i) {
        Frame const& f = m[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.flash, 0.0f) << "the flash was not cut, at " << f.ms;
        EXPECT_TRUE(sampletest::NearColour(f.patch, {std::uint8_t(b.wall[0]), std::uint8_t(b.wall[1]), std::uint8_t(b.wall[2])}, 4))
            << "at " << f.ms << ": " << sampletest::PixelText(f.patch);
    }
    // Spent.
    EXPECT_EQ(b.stateAfterSecondStep, sample::kChargeSettled);
    EXPECT_EQ(b.flashAfterSecondStep, 0.0f);
}

} // namespace sampleblast
