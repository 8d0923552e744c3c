// On Mesa, the mission's objective marks its target: the HUD's marker stands over the soldier
// to be killed, where his head falls on the screen, and goes once he is down.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "InGame/GameWorldScene.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace objectivemarker {

namespace sample = vntools::sample;
using lumora::core::vector3df;

struct Marker {
    int pixels = 0;
    float x = 0, y = 0;  // the middle of its pixels
};

Marker MarkerOnScreen()
{
    Marker m;
    double sx = 0, sy = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kHudObjectiveMarkerColour, 12)) {
                ++m.pixels;
                sx += x;
                sy += y;
            }
    if (m.pixels > 0) {
        m.x = static_cast<float>(sx / m.pixels);
        m.y = static_cast<float>(sy / m.pixels);
    }
    return m;
}

// Where a point falls on the window through the camera: its offsets along the camera's right,
// up and forward axes over the field of view (vertical, the window's aspect across).
bool Projected(lumora::scene::ICameraSceneNode const& camera, vector3df const& point, float& x, float& y)
{
    vector3df const eye = camera.getAbsolutePosition();
    vector3df forward = camera.getTarget() - eye;
    forward.normalize();
    vector3df right = forward.crossProduct(camera.getUpVector());
    right.normalize();
    vector3df const up = right.crossProduct(forward);
    vector3df const d = point - eye;
    float const depth = d.dotProduct(forward);
    if (depth <= 1.0f)
        return false;
    float const t = std::tan(camera.getFOV() / 2.0f);
    float const nx = d.dotProduct(right) / depth / (t * camera.getAspectRatio());
    float const ny = d.dotProduct(up) / depth / t;
    x = sampletest::kMesaWidth / 2.0f * (1.0f + nx);
    y = sampletest::kMesaHeight / 2.0f * (1.0f - ny);
    return true;
}

// The middle column of the soldiers' colour.
float SoldierMiddle()
{
    double sx = 0;
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kSoldierColour, 10)) {
                ++n;
                sx += x;
            }
    return n > 0 ? static_cast<float>(sx / n) : -1.0f;
}

struct Seen {
    std::string missing;
    Marker before, over, after;
    float soldierX = -1;
    float headX = 0, headY = 0;
    bool projected = false, dead = false;
};

Seen WatchTheTarget(sampletest::SampleGame& game)
{
    Seen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* target =
        world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    if (!scene || !player || !target || !sampletest::HasMesaFrame()) {
        s.missing = !scene ? "no scene" : !player ? "no player" : !target ? "no target" : "no frame";
        return s;
    }
    s.before = MarkerOnScreen();
    // The target brought 500 units in front of the player, who faces +x, a little to the side so
    // the marker does not sit on the reticle.
    vector3df const at(player->GetPosition().X + 500.0f, target->GetPosition().Y, player->GetPosition().Z + 60.0f);
    for (int i = 0; i < 4; ++i) {
        target->SetPosition(at);
        game.Frame();
    }
    s.over = MarkerOnScreen();
    s.soldierX = SoldierMiddle();
    sampletest::KeepMesaShot("objective_marker");
    auto const camera = scene->getActiveCamera();
    s.projected = camera && Projected(*camera, target->GetHeadPosition() + vector3df(0, 30, 0), s.headX, s.headY);
    target->DamageHealth(player, 1000.0f, Character::DAMAGE_BULLET);
    for (int ms = 0; ms < 1000; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    s.dead = target->IsDead();
    s.after = MarkerOnScreen();
    return s;
}

TEST(SampleObjectiveMarkerMesa, TheMarkerStandsOverTheTargetsHeadAndGoesWhenHeIsDown)
{
    Seen s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchTheTarget(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    ASSERT_TRUE(s.projected);
    // The marker is a square of its size (the HUD's 640 rows on 600).
    int const side = sample::kHudObjectiveMarkerSize * 600 / 640;
    EXPECT_GT(s.over.pixels, side * side * 3 / 4) << "no marker over the target";
    EXPECT_LT(s.over.pixels, side * side * 2) << "more of the marker's colour than one marker";
    EXPECT_NEAR(s.over.x, s.headX, 6.0f);
    // And over the soldier drawn there.
    EXPECT_NEAR(s.over.x, s.soldierX, 20.0f);
    // Placed at the head's point, a little under it (the tag's offset), never a marker's height.
    EXPECT_NEAR(s.over.y, s.headY, static_cast<float>(side));
    EXPECT_TRUE(s.dead);
    EXPECT_LT(s.after.pixels, side) << "the marker stayed after the objective was done";
}

// The marker's opacity by the target's distance from the player: whole within 1500 units, half
// beyond 3500, straight between.
float FadeFor(vector3df const& target, vector3df const& player)
{
    float const d2 = (target - player).getLengthSQ();
    float const near2 = 1500.0f * 1500.0f, far2 = 3500.0f * 3500.0f;
    return d2 < near2 ? 1.0f : d2 > far2 ? 0.5f : 1.0f - 0.5f * (d2 - near2) / (far2 - near2);
}

struct Faded {
    float distance = 0;   // how far in front of the player the target was put
    float alpha = 0;      // the opacity the test expects there
    sampletest::Pixel withMarker{}, without{};
    bool projected = false;
};

struct FadeSeen {
    std::string missing;
    Marker near;
    float offsetX = 0, offsetY = 0;  // the marker's middle from the head's point, seen near
    std::vector<Faded> cases;
};

FadeSeen WatchTheMarkerFade(sampletest::SampleGame& game)
{
    FadeSeen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* target =
        world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    Hud* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
    MenuDisplayName* names = hud ? hud->GetNameTags() : nullptr;
    if (!scene || !player || !target || !names || !sampletest::HasMesaFrame()) {
        s.missing = !scene ? "no scene" : !player ? "no player" : !target ? "no target" : !names ? "no name tags" : "no frame";
        return s;
    }
    // Put in front of the player, who faces +x, at the same bearing a little to the side, so the
    // marker stays off the reticle at every distance.
    auto standAt = [&](float distance) {
        vector3df const at(player->GetPosition().X + distance, target->GetPosition().Y,
                           player->GetPosition().Z + distance * 0.12f);
        for (int i = 0; i < 4; ++i) {
            target->SetPosition(at);
            game.Frame();
        }
    };
    auto headOnScreen = [&](float& x, float& y) {
        auto const camera = scene->getActiveCamera();
        return camera && Projected(*camera, target->GetHeadPosition() + vector3df(0, 30, 0), x, y);
    };
    standAt(500.0f);
    s.near = MarkerOnScreen();
    float hx = 0, hy = 0;
    if (!headOnScreen(hx, hy) || s.near.pixels == 0) {
        s.missing = "no marker near";
        return s;
    }
    s.offsetX = s.near.x - hx;
    s.offsetY = s.near.y - hy;
    for (float const distance : {500.0f, 2500.0f, 3000.0f, 4500.0f}) {
        Faded f;
        f.distance = distance;
        standAt(distance);
        f.alpha = FadeFor(target->GetPosition(), player->GetPosition());
        float x = 0, y = 0;
        f.projected = headOnScreen(x, y);
        int const px = std::clamp(static_cast<int>(std::lround(x + s.offsetX)), 0, sampletest::kMesaWidth - 1);
        int const py = std::clamp(static_cast<int>(std::lround(y + s.offsetY)), 0, sampletest::kMesaHeight - 1);
        f.withMarker = sampletest::MesaPixel(px, py);
        if (distance == 3000.0f)
            sampletest::KeepMesaShot("objective_marker_faded");
        // What lies under the marker there: the same frame with the tag hidden.
        names->HideGenericTag(0);
        target->SetPosition(target->GetPosition());
        game.Frame();
        f.without = sampletest::MesaPixel(px, py);
        names->ShowGenericTag(0);
        s.cases.push_back(f);
    }
    return s;
}

TEST(SampleObjectiveMarkerMesa, TheMarkerFadesWithTheTargetsDistanceDownToHalf)
{
    FadeSeen s;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchTheMarkerFade(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.missing.empty()) << s.missing;
    // Beside the head's point (the tag's own offset), never a marker's size off.
    float const side = static_cast<float>(sample::kHudObjectiveMarkerSize * 600 / 640);
    EXPECT_LT(std::abs(s.offsetX), side);
    EXPECT_LT(std::abs(s.offsetY), side);
    ASSERT_EQ(s.cases.size(), 4u);
    // Whole near, then less and less of the marker over what lies under it, half at the far end.
    float const expected[] = {1.0f, 0.8f, 0.66f, 0.5f};
    for (std::size_t k = 0; k < s.cases.size(); ++k) {
        Faded const& f = s.cases[k];
        SCOPED_TRACE("target " + std::to_string(static_cast<int>(f.distance)) + " units off");
        ASSERT_TRUE(f.projected);
        EXPECT_NEAR(f.alpha, expected[k], 0.02f);
        for (std::size_t c = 0; c < 3; ++c) {
            float const blend = f.alpha * sample::kHudObjectiveMarkerColour[c] + (1.0f - f.alpha) * static_cast<float>(f.without[c]);
            EXPECT_NEAR(static_cast<float>(f.withMarker[c]), blend, 10.0f)
                << "channel " << c << ": with the marker " << sampletest::PixelText(f.withMarker) << ", without "
                << sampletest::PixelText(f.without);
        }
    }
    // The half marker is plainly not the whole one: the test would see a marker left unfaded.
    Faded const& far = s.cases.back();
    EXPECT_FALSE(sampletest::NearColour(far.withMarker, sample::kHudObjectiveMarkerColour, 12));
}

} // namespace objectivemarker
