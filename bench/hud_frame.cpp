// One frame of the in-game HUD: the touch tracker, the control update (the HUD engine over a
// finger on the movement stick and one on the fire button, the stick moving the player, the
// fire event pressing the trigger and the shot rolled in screen space), the HUD's update and its
// draw pass (auto-aim over 20 soldiers in view, the weapon panel, the control tree, the radar).
// No movie and no video driver: the HUD's own work only.
// Goal: the frame takes under 10% of a 60 Hz frame (1.67 ms) in a Release build; the counter
// "frame_share" is the measured frame over 16.667 ms.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "gameplay/hud/HudTestSupport.h"
#include "Weapons/Weapon.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/WeaponRecordFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;
using hudtest::Control;

namespace {

constexpr int kSoldiers = 20;
constexpr int kButtons = 24;
constexpr int kFrameMs = 16;

std::unique_ptr<Structs::Character> Record(std::uint32_t flags)
{
    auto r = std::make_unique<Structs::Character>();
    r->type = GameObject::kTypeCharacter;
    r->params[23] = static_cast<std::int32_t>(flags);
    r->params[49] = 100000;
    r->params[35] = 2;
    r->flags = GameObject::ACTIVE | GameObject::VISIBLE | GameObject::FLASHABLE;
    return r;
}

std::string Layout()
{
    gd::HudLayoutControl root = Control(1, "HUD", 0, 0, -1, -1);
    root.autoTouchMapping = false;
    root.children.push_back(hudtest::StickLayout("Thumbstick_move"));
    root.children.push_back(Control(1, "Fire", 800, 400, 120, 120));
    gd::HudLayoutControl targetter = Control(10, "ReticleTargetter", 480, 320, 60, 60);
    targetter.typeInts = {100};
    root.children.push_back(targetter);
    for (char const* name : {"Reticle", "health_bar_target", "weapon_selector", "crouch", "radar_control", "Timer",
                             "alertMessage", "grenade_sel", "num_grenades"})
        root.children.push_back(Control(1, name, 100, 100, 40, 40));
    for (int i = 0; i < kButtons; ++i)
        root.children.push_back(Control(1, ("button_" + std::to_string(i)).c_str(), 20 + 30 * i, 40, 28, 28));
    return gd::HudLayoutFile(root);
}

void HudFrame(benchmark::State& state)
{
    CharacterContext context;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    auto add = [&](std::uint32_t flags) {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        c->SetHasHeadBone(true);
        c->Load(Record(flags));
        manager.Add(c, false);
        return c;
    };
    Character* player = add(Character::CF_MAIN | Character::CF_VULNERABLE | Character::CF_MAY_CROUCH);
    player->SetFaction(1);
    world.SetPlayer(player);
    auto* rifle = new Weapon(GameObject::kTypeWeapon, player, &world, &context);
    gd::ObjectRecord r = gd::WeaponRecord("M4", Weapon::CLASS_ASSAULT, 3);
    r.ints[66] = 0;
    std::string const bytes = gd::ObjectRecordBytes(r);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
    rifle->Load(std::unique_ptr<Structs::Weapon>(static_cast<Structs::Weapon*>(record.release())));
    manager.Add(rifle, false);
    player->AddWeapon(rifle);
    player->SetCurrentWeaponIndex(0);

    hudtest::CameraView view;
    for (int i = 0; i < kSoldiers; ++i) {
        Character* s = add(Character::CF_VULNERABLE);
        s->SetPosition({static_cast<float>(i % 10) * 80.0f - 400.0f, 0.0f, 600.0f + static_cast<float>(i / 10) * 300.0f});
        view.seen.push_back(s);
        view.characters.push_back(s);
    }

    Hud hud(hudtest::ReferenceScreen());
    hudtest::Tracker tracker;
    std::string layout = Layout();
    BufferStream buffer(1, static_cast<int>(layout.size()), reinterpret_cast<unsigned char*>(layout.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    auto engine = std::make_unique<HUDEngine>(hud, &tracker);
    if (!engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0))) {
        state.SkipWithError("the layout did not load");
        return;
    }
    hud.SetEngine(std::move(engine));
    hud.SetTargetView(&view);
    hud.AttachCharacter(player);

    int now = 0;
    tracker.touchBegan({200, 400}, 1);
    tracker.touchBegan({800, 400}, 2);
    for (auto _ : state) {
        now += kFrameMs;
        float const a = static_cast<float>(now) * 0.001f;
        tracker.touchMoved({200 + 60 * std::cos(a), 400 + 60 * std::sin(a)}, 1);
        tracker.update(now);
        hud.SetEvent(0);
        rifle->SetAmmo(30);
        hud.UpdateControls(kFrameMs, false);
        hud.Update(kFrameMs);
        hud.Render();
        benchmark::DoNotOptimize(player->GetMoveInput());
    }
    state.counters["frame_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16.667e-3,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(HudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
