// On Mesa, the sample mission in play: the player who gets into a vehicle (follows it) has the
// HUD on the vehicle's display, where the move and sprint sticks and the crouch button go (the
// crouch button stays where the level allows crouching in vehicles) and the ammunition panel
// stays; getting out puts the walking display back. Following anything
// else, or a guard getting into the vehicle, leaves the HUD as it was.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace samplevehicle {

namespace sample = vntools::sample;

// Pixels of a colour in a HUD box about a centre (HUD units).
int PixelsAbout(std::array<int, 2> centre, int halfWidth, int halfHeight, std::array<std::uint8_t, 3> colour, int tolerance)
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(centre[0] - halfWidth), float(centre[1] - halfHeight));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(centre[0] + halfWidth), float(centre[1] + halfHeight));
    int n = 0;
    for (int y = std::max(a.y, 0); y < std::min(b.y, sampletest::kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, sampletest::kMesaWidth); ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// What the HUD shows of the walking controls.
struct Walking {
    bool move = false, sprint = false;  // the sticks' controls shown and taking part
    int crouch = 0, panel = 0;          // the crouch button's and the ammunition panel's pixels

    bool operator==(Walking const&) const = default;
};

bool Shown(Hud& hud, char const* name)
{
    HUDControl const* c = hud.GetEngine()->FindControlByName(name);
    return c && c->IsVisible() && c->IsActive();
}

Walking See(Hud& hud)
{
    Walking w;
    w.move = Shown(hud, "Thumbstick_move");
    w.sprint = Shown(hud, "sprint");
    w.crouch = PixelsAbout(sample::kHudCrouchButton, sample::kHudCrouchHalfSize - 4, sample::kHudCrouchHalfSize - 4,
                           sample::kHudCrouchColour, 16);
    w.panel = PixelsAbout(sample::kHudAmmoPanel, sample::kHudAmmoHalfWidth - 6, sample::kHudAmmoHalfHeight - 6,
                          sample::kHudPanelColour, 12);
    return w;
}

std::string Text(Walking const& w)
{
    return std::string("move ") + (w.move ? "on" : "off") + ", sprint " + (w.sprint ? "on" : "off") + ", crouch " +
           std::to_string(w.crouch) + " px, panel " + std::to_string(w.panel) + " px";
}

// An object of that type carrying others, standing where the player does (not in the level's
// lists: nothing but its riders asks for it).
std::unique_ptr<GameObject> Carrier(World& world, int type, GameObject::vec3 at)
{
    auto r = std::make_unique<Structs::Character>();
    r->type = type;
    auto o = std::make_unique<GameObject>(type, nullptr, &world);
    o->Load(std::move(r));
    o->m_position = at;
    return o;
}

TEST(SampleVehicleMesa, ThePlayerInAVehicleHasItsDisplayAndHisWalkingOneBackWhenHeGetsOut)
{
    struct Case {
        char const* name;
        bool player;      // the player rides, else the guard
        int carrierType;  // 9 a vehicle, 0 a plain object (a lift)
        bool crouchSwitch;  // the level lets him crouch in vehicles (kept from then on)
        bool vehicleDisplay;
        Walking on, off;
    };
    std::vector<Case> cases = {
        {"the player in a vehicle", true, GameObject::kTypeVehicle, false, true, {}, {}},
        {"the player on a lift", true, 0, false, false, {}, {}},
        {"the guard in a vehicle", false, GameObject::kTypeVehicle, false, false, {}, {}},
        {"the player in a vehicle he may crouch in", true, GameObject::kTypeVehicle, true, true, {}, {}},
    };
    std::string missing;
    Walking before, after;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObject* guard = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[1]) : nullptr;
        if (!hud || !player || !guard || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !guard ? "no guard" : "no frame";
            return;
        }
        for (int i = 0; i < 20; ++i)
            game.Frame();
        before = See(*hud);
        // The level's own way in and out: the script's follow and stop instructions.
        GameObject script(0, nullptr, world);
        for (Case& c : cases) {
            std::unique_ptr<GameObject> carrier = Carrier(*world, c.carrierType, player->GetPosition());
            GameObject* rider = c.player ? static_cast<GameObject*>(player) : guard;
            script.m_target = carrier.get();
            if (c.crouchSwitch)
                script.ProcessScriptInstruction(437, 0);
            if (c.player) {
                script.ProcessScriptInstruction(232, 0);  // the player follows the target
            } else {
                carrier->m_target = guard;
                carrier->ProcessScriptInstruction(274, 0);  // the target follows this
            }
            for (int i = 0; i < 5; ++i)
                game.Frame();
            if (rider->m_followObject != carrier.get()) {
                missing = std::string(c.name) + ": not carried";
                return;
            }
            c.on = See(*hud);
            if (c.player) {
                script.ProcessScriptInstruction(234, 0);  // the player stops following
            } else {
                carrier->ProcessScriptInstruction(275, 0);  // the target stops following
            }
            for (int i = 0; i < 5; ++i)
                game.Frame();
            c.off = See(*hud);
            script.m_target = nullptr;
        }
        after = See(*hud);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    // Walking: the sticks, the crouch button and the panel all drawn.
    EXPECT_TRUE(before.move && before.sprint) << Text(before);
    EXPECT_GT(before.crouch, 300) << Text(before);
    EXPECT_GT(before.panel, 1000) << Text(before);
    for (Case const& c : cases) {
        if (c.vehicleDisplay) {
            EXPECT_FALSE(c.on.move) << c.name << ": " << Text(c.on);
            EXPECT_FALSE(c.on.sprint) << c.name << ": " << Text(c.on);
            if (c.crouchSwitch)
                EXPECT_GT(c.on.crouch, before.crouch * 9 / 10) << c.name << ": no crouch button; " << Text(c.on);
            else
                EXPECT_LT(c.on.crouch, 20) << c.name << ": the crouch button stays in the vehicle; " << Text(c.on);
            EXPECT_GT(c.on.panel, before.panel * 9 / 10) << c.name << ": the ammunition panel goes; " << Text(c.on);
        } else {
            EXPECT_TRUE(c.on.move && c.on.sprint) << c.name << ": " << Text(c.on);
            EXPECT_GT(c.on.crouch, before.crouch * 9 / 10) << c.name << ": " << Text(c.on);
        }
        // Out again, the walking display whole.
        EXPECT_TRUE(c.off.move && c.off.sprint) << c.name << ": " << Text(c.off);
        EXPECT_GT(c.off.crouch, before.crouch * 9 / 10) << c.name << ": " << Text(c.off);
        EXPECT_GT(c.off.panel, before.panel * 9 / 10) << c.name << ": " << Text(c.off);
    }
    EXPECT_TRUE(after.move && after.sprint) << Text(after);
}

// Where the arms stand for their owner: behind his view by the pitch's forward offset, as low as
// their crouch offset, off the floor while he rides.
GameObject::vec3 ArmsAt(Character const& owner, FPArms const& arms)
{
    float const y = owner.m_rotation.Y, a = -5.0f, b = FPArms::ForwardOffset(arms.GetPitch());
    return owner.GetPosition() + GameObject::vec3(a * std::cos(y) - b * std::sin(y),
                                                  static_cast<float>(arms.Effects().CrouchOffset()),
                                                  a * std::sin(y) + b * std::cos(y));
}

std::string Where(GameObject::vec3 const& v)
{
    return std::to_string(v.X) + ", " + std::to_string(v.Y) + ", " + std::to_string(v.Z);
}

bool Near(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    return (a - b).getLength() < 0.01f;
}

// Getting in, a crouched player sits as low as his view was; his arms come with him at once and as
// the vehicle moves, and the camera's room is looked up afresh from the new place. A cutscene
// holds him where it puts him.
TEST(SampleVehicleMesa, ThePlayerGettingInTakesHisCrouchAlongAndHisArmsRideWithHim)
{
    struct Case {
        char const* name;
        bool crouched;
        int crouchOffset;  // the arms' offset as he gets in
        float drop;        // how far he is lowered
        GameObject::vec3 ride;  // how far the vehicle then moves
    };
    Case const cases[] = {
        {"crouched", true, -50, -50.0f, {40.0f, 0.0f, 30.0f}},
        {"standing", false, 0, 0.0f, {-40.0f, 0.0f, -30.0f}},
    };
    struct Seen {
        float lowered = 0.0f;
        bool roomReset = false, armsIn = false, armsRide = false, rides = false, staysInCutscene = false;
        std::string why;
    };
    std::array<Seen, std::size(cases)> seen;
    std::string missing;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* arms = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        if (!arms || !scene || !sampletest::HasMesaFrame()) {
            missing = !player ? "no player" : !arms ? "no arms" : !scene ? "no room scene" : "no frame";
            return;
        }
        GameObject script(0, nullptr, world);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            Case const& c = cases[k];
            Seen& w = seen[k];
            for (int i = 0; i < 20; ++i)
                game.Frame();
            if (!scene->GetCameraRoom()) {
                missing = std::string(c.name) + ": the camera is in no room";
                return;
            }
            std::unique_ptr<GameObject> vehicle = Carrier(*world, GameObject::kTypeVehicle, player->GetPosition());
            player->SetCrouched(c.crouched);
            arms->Effects().SetCrouchOffset(c.crouchOffset);
            float const y = player->GetPosition().Y;
            script.m_target = vehicle.get();
            script.ProcessScriptInstruction(232, 0);  // the player follows the target
            if (player->m_followObject != vehicle.get()) {
                missing = std::string(c.name) + ": not carried";
                return;
            }
            w.lowered = player->GetPosition().Y - y;
            w.roomReset = scene->GetCameraRoom() == nullptr;
            w.armsIn = Near(arms->GetPosition(), ArmsAt(*player, *arms));
            if (!w.armsIn)
                w.why += "in: arms at " + Where(arms->GetPosition()) + ", want " + Where(ArmsAt(*player, *arms)) + "; ";
            GameObject::vec3 const was = player->GetPosition();
            vehicle->m_position += c.ride;
            world->UpdateFollowers();
            w.rides = Near(player->GetPosition(), was + c.ride);
            // In a cutscene his place is the cutscene's: the vehicle moving takes him nowhere.
            player->SetInCutscene(true);
            vehicle->m_position += c.ride;
            world->UpdateFollowers();
            w.staysInCutscene = Near(player->GetPosition(), was + c.ride);
            player->SetInCutscene(false);
            vehicle->m_position -= c.ride;
            w.armsRide = Near(arms->GetPosition(), ArmsAt(*player, *arms));
            if (!w.armsRide)
                w.why += "riding: arms at " + Where(arms->GetPosition()) + ", want " + Where(ArmsAt(*player, *arms));
            script.ProcessScriptInstruction(234, 0);  // the player stops following
            script.m_target = nullptr;
            player->SetCrouched(false);
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        Case const& c = cases[k];
        Seen const& w = seen[k];
        EXPECT_NEAR(w.lowered, c.drop, 0.01f) << c.name;
        EXPECT_TRUE(w.roomReset) << c.name << ": the camera's room kept";
        EXPECT_TRUE(w.rides) << c.name;
        EXPECT_TRUE(w.staysInCutscene) << c.name << ": carried in a cutscene";
        EXPECT_TRUE(w.armsIn) << c.name << ": " << w.why;
        EXPECT_TRUE(w.armsRide) << c.name << ": " << w.why;
    }
}

} // namespace samplevehicle
