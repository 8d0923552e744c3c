// On Mesa, thermal vision across the start of a level, a retry from its checkpoint and a level
// played again. The sample's mission is of normal sight; the same mission with its level
// descriptor's infraVision set is played in thermal vision. soldier_b, put in view in room a, is
// looked at: in the normal level he wears his own colour, in the thermal level the grey of it
// from the start. With the scene's thermal vision switched on (as the gunship's section does) he
// glows white in both. A retry then gives the normal level its normal sight back and him his
// colour, while the thermal level keeps its thermal vision; the normal level quit in thermal
// vision and played again starts in normal sight, the thermal level in its grey again.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Effects/DecimatedEffect.h"
#include "Effects/LightManager.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/GameData.h"
#include "vntools/LevelFile.h"
#include "vntools/SampleLights.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplethermal {

namespace gd = vntools::gamedata;
namespace sample = vntools::sample;

// In room a, 400 units ahead of the start.
constexpr float kInViewX = 600.0f, kInViewZ = 500.0f;
// The frame keeps five bits of red and blue.
constexpr int kDither = 9;
// Where the level writer puts a descriptor's infraVision: the first byte that differs between
// two descriptors apart in it alone (the fields before it are of fixed size).
std::size_t InfraVisionAt()
{
    gd::LevelDescriptor normal, thermal;
    thermal.infraVision = 1;
    std::string const a = gd::LevelDescriptorBytes(normal), b = gd::LevelDescriptorBytes(thermal);
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

int GreyOf(float r, float g, float b)
{
    return static_cast<int>(std::lround(0.299f * r + 0.587f * g + 0.114f * b));
}

// The soldier's colour lit by `light`, each channel at most full, as the thermal view's grey.
int LitGrey(float light)
{
    auto ch = [&](int i) { return std::min(255.0f, static_cast<float>(sample::kSoldierColour[static_cast<std::size_t>(i)]) * light); };
    return GreyOf(ch(0), ch(1), ch(2));
}

int GreyValue(sampletest::Pixel p)
{
    bool const grey = std::abs(p[0] - p[1]) <= kDither && std::abs(p[1] - p[2]) <= kDither;
    return grey ? p[1] : -1;
}

// The written mission's level descriptor with its infraVision set.
void SetInfraVision(std::string const& folder)
{
    for (gd::File const& f : sample::MakeSampleData().files) {
        std::string const& dvd = f.resource.dvdName;
        if (dvd.substr(dvd.find_last_of('/') + 1) != "s1.lvl")
            continue;
        std::string bytes = f.bytes;
        std::size_t const at = InfraVisionAt();
        ASSERT_GT(bytes.size(), at + 4);
        std::int32_t was = -1;
        std::memcpy(&was, bytes.data() + at, 4);
        ASSERT_EQ(was, 0) << "the sample's mission is of normal sight";
        bytes[at] = 1;
        if (f.storage == gd::Storage::Compressed)
            bytes = gd::Compress(bytes);
        std::ofstream out(std::filesystem::path(folder) / gd::StoredName(dvd, f.storage), std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.flush());
        return;
    }
    FAIL() << "no s1.lvl in the sample";
}

// What one moment shows: the switches and the soldier's middle as drawn.
struct Moment {
    bool sceneThermal = false, lightThermal = false, infraEffect = false;
    std::vector<sampletest::Pixel> body;
};

struct Seen {
    std::string missing;
    bool worldInfra = false;
    Moment start, switched, retried, again;
};

// soldier_b put in view, a few frames drawn, then the middle of his figure (a third of his
// box's width, half its height) read.
bool Look(sampletest::SampleGame& game, Moment& m, std::string& missing)
{
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    auto* soldier = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget))
                          : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    if (!soldier || !scene || !sampletest::HasMesaFrame()) {
        missing = !soldier ? "no soldier_b" : !scene ? "no room scene" : "no frame";
        return false;
    }
    soldier->SetPosition({kInViewX, 0.0f, kInViewZ});
    soldier->UpdateFloor(false);
    for (int i = 0; i < 3; ++i)
        game.Frame();
    GameObject::ScreenRect const rect = soldier->CalculateScreenBoundingBox();
    if (!rect.valid) {
        missing = "the soldier is off screen";
        return false;
    }
    m.sceneThermal = scene->IsThermalVision();
    m.lightThermal = scene->GetLightManager() && scene->GetLightManager()->m_thermalVision;
    PostEffects* effects = PostEffects::s_instance;
    m.infraEffect = effects && effects->GetInfraEffect() && effects->GetInfraEffect()->IsEnabled();
    float const w = rect.maxX - rect.minX, h = rect.maxY - rect.minY;
    for (float y = rect.minY + h / 4; y < rect.maxY - h / 4; y += 2.0f)
        for (float x = rect.minX + w / 3; x < rect.maxX - w / 3; x += 2.0f)
            m.body.push_back(sampletest::MesaPixel(static_cast<int>(x), static_cast<int>(y)));
    return true;
}

Seen Play(bool infraVision, bool quitInThermal)
{
    Seen s;
    bool played = false;
    std::string why;
    bool const ready = sampletest::RunSampleProgram(
        false, &sampletest::CaptureMesaFrame,
        [&](sampletest::SampleGame& game) {
            played = game.PlayFirstMission(why);
            for (int i = 0; played && i < 12; ++i)
                game.Frame();
            played = played && game.In(sampletest::SampleGame::kPlay);
            if (!played)
                return;
            World* world = game.Game()->GetWorld();
            s.worldInfra = world->IsInfraVision();
            if (!Look(game, s.start, s.missing))
                return;
            world->GetRoomScene()->EnableThermalVision(true);
            if (!Look(game, s.switched, s.missing))
                return;
            if (!game.Game()->ReloadCheckpoint()) {
                s.missing = "the retry did not reload";
                return;
            }
            // Started over before any checkpoint: the intro shows over the view for its time.
            for (int i = 0; i < 200 && (game.Game()->m_introActive || game.Game()->IsShowingIntroScreen()); ++i)
                game.Frame();
            for (int i = 0; i < 12; ++i)
                game.Frame();
            if (!Look(game, s.retried, s.missing))
                return;
            // Quit to the menus, thermal vision on or off, and the mission played again.
            game.Game()->GetWorld()->GetRoomScene()->EnableThermalVision(quitInThermal);
            game.Game()->QuitToMenu();
            if (!game.RunUntil(sampletest::SampleGame::kMenu, 60) || !game.PlayFirstMission(why)) {
                s.missing = "not played again: " + why;
                return;
            }
            for (int i = 0; i < 12; ++i)
                game.Frame();
            Look(game, s.again, s.missing);
        },
        [infraVision](std::string const& folder) {
            if (infraVision)
                SetInfraVision(folder);
        });
    if (!ready)
        s.missing = "no OpenGL ES 2 context";
    else if (!played)
        s.missing = "not played: " + why;
    return s;
}

TEST(SampleThermalMesa, ALevelInThermalVisionStartsGreyAndKeepsItThroughARetryWhileANormalLevelGetsItsSightBack)
{
    int const hot = LitGrey(sample::kSoldierHeatLight), own = LitGrey(1.0f);
    ASSERT_GT(hot - own, 100) << "the sample's heat would not show";
    // What the soldier's middle shows: his colour (-1) or a grey.
    struct Expect {
        bool sceneThermal, infraEffect;
        int look;
    };
    struct Case {
        char const* level;
        bool infraVision;
        bool quitInThermal;
        Expect start, switched, retried, again;
    };
    Case const cases[] = {
        {"normal sight", false, true, {false, false, -1}, {true, true, hot}, {false, false, -1}, {false, false, -1}},
        {"thermal vision", true, false, {false, true, own}, {true, true, hot}, {true, true, hot}, {false, true, own}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.level);
        Seen const s = Play(c.infraVision, c.quitInThermal);
        if (s.missing == "no OpenGL ES 2 context")
            GTEST_SKIP() << s.missing;
        ASSERT_TRUE(s.missing.empty()) << s.missing;
        EXPECT_EQ(s.worldInfra, c.infraVision) << "the world did not take the descriptor's infraVision";
        struct Step {
            char const* when;
            Moment const& seen;
            Expect const& expect;
        };
        for (Step const& step : {Step{"at the start", s.start, c.start}, Step{"switched on", s.switched, c.switched},
                                 Step{"after the retry", s.retried, c.retried}, Step{"played again", s.again, c.again}}) {
            SCOPED_TRACE(step.when);
            EXPECT_EQ(step.seen.sceneThermal, step.expect.sceneThermal);
            EXPECT_EQ(step.seen.lightThermal, step.expect.sceneThermal) << "the light manager's thermal flag";
            EXPECT_EQ(step.seen.infraEffect, step.expect.infraEffect) << "the thermal post effect";
            ASSERT_GT(step.seen.body.size(), 40u) << "too little of the soldier is seen";
            std::size_t as = 0;
            std::string first;
            for (sampletest::Pixel const& p : step.seen.body) {
                bool const ok = step.expect.look < 0 ? sampletest::NearColour(p, sample::kSoldierColour, 6)
                                                     : std::abs(GreyValue(p) - step.expect.look) <= kDither;
                as += ok ? 1 : 0;
                if (!ok && first.empty())
                    first = sampletest::PixelText(p);
            }
            EXPECT_GE(as * 100, step.seen.body.size() * 90)
                << as << " of " << step.seen.body.size() << " of his pixels as computed (" << step.expect.look
                << "), the first off " << first;
        }
    }
}

} // namespace samplethermal
