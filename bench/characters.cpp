// One frame of a level's characters: the player and 30 soldiers, each running its per-frame
// update (timers, stamina, turns, health), its movement (speed from stance and sprint, the move
// input turned by the yaw) and its model synchronisation (display yaw).
// Goal: the frame takes under 15% of a 60 Hz frame (2.5 ms) in a Release build; the counter
// "frame_share" is the measured frame over 16.667 ms.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSoldiers = 30;
constexpr int kFrameMs = 33;

std::unique_ptr<Structs::Character> Record(std::uint32_t flags)
{
    auto r = std::make_unique<Structs::Character>();
    r->type = GameObject::kTypeCharacter;
    r->params[23] = static_cast<std::int32_t>(flags);
    r->params[49] = 100;
    r->params[35] = 2;
    r->flags = GameObject::ACTIVE | GameObject::VISIBLE | GameObject::FLASHABLE;
    return r;
}

void CharacterFrame(benchmark::State& state)
{
    CharacterContext context;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    std::vector<Character*> characters;
    auto add = [&](std::uint32_t flags) {
        auto* c = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
        c->SetHasHeadBone(true);
        c->SetHasSpineBone(true);
        c->Load(Record(flags));
        manager.Add(c, false);
        c->Initialize();
        characters.push_back(c);
        return c;
    };
    Character* player = add(Character::CF_MAIN | Character::CF_VULNERABLE | Character::CF_MAY_CROUCH);
    world.SetPlayer(player);
    for (int i = 0; i < kSoldiers; ++i) {
        Character* s = add(Character::CF_VULNERABLE | Character::CF_SMOOTH_YAW | Character::CF_FACE_PLAYER);
        s->m_position = {static_cast<float>(i % 6) * 300.0f, 0.0f, static_cast<float>(i / 6) * 300.0f};
        s->SetShootTarget(i % 2 ? player : nullptr);
        s->SetMoveSpeed(1.0f);
    }
    context.moveStick = 1.0f;
    player->SwitchSprintMode(true);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        world.SetTime(world.GetTime() + kFrameMs);
        float const a = static_cast<float>(frame) * 0.01f;
        for (Character* c : characters) {
            c->Move({std::sin(a), 0.0f, std::cos(a)});
            float const step = c->GetMovementSpeed(kFrameMs);
            c->m_position += c->GetMoveDir() * step;
            if (c != player)
                c->MoveSpeedFactor(a, 100.0f);
            c->Update(kFrameMs);
            c->Synchronize3dObject();
        }
        benchmark::DoNotOptimize(player->m_position);
    }
    state.counters["frame_share"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 16.667e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
