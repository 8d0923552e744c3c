// A frame of AI awareness: 30 AI characters (15 of them holding records, the most the manager
// keeps), a player and 24 enemies around them, every AI character engaged so each full update
// rechecks its enemies, and timers that let one record run out every frame. Goal: one frame's
// awareness update takes under 5% of a 60 Hz frame (833 us) in a Release build; the counter
// "frame_share" is that fraction.
#include "gameplay/ai/awareness/Fighter.h"

#include "AI/AwarenessManager.h"
#include "World/Objects/GameObjectManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using awarenesstest::Fighter;
using vec3 = GameObject::vec3;

struct Battle {
    Battle()
    {
        std::srand(5);
        for (int i = 0; i < 30; ++i)
            ai.push_back(Add(vec3(static_cast<float>(i % 6) * 300.0f, 0, static_cast<float>(i / 6) * 300.0f), 2));
        for (int i = 0; i < 24; ++i)
            Add(vec3(3000.0f + static_cast<float>(i % 6) * 200.0f, 0, static_cast<float>(i / 6) * 400.0f), 1);
        world.SetPlayer(Add(vec3(2500, 0, 600), 1));
        awareness = std::make_unique<AwarenessManager>(world);
        for (Fighter* f : ai) {
            awareness->GetAwarenessInfo(f);
            f->level = 3;
        }
    }
    Fighter* Add(vec3 position, int side)
    {
        auto* f = new Fighter(&world, position, side);
        manager.Add(f, false);
        return f;
    }
    void Frame()
    {
        // The characters count their own timers down; each runs out every few frames.
        for (Fighter* f : ai)
            f->timer -= 16;
        world.SetPreviousTime(world.GetPreviousTime() + 1);
        world.SetTime(world.GetTime() + 1);
        for (GameObject* o = manager.Head(); o; o = o->m_next)
            o->m_lastUpdateTime = world.GetPreviousTime();
        awareness->Update(16);
    }

    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    std::vector<Fighter*> ai;
    std::unique_ptr<AwarenessManager> awareness;
};

void BM_AwarenessFrame(benchmark::State& state)
{
    Battle battle;
    for (auto _ : state)
        battle.Frame();
    state.counters["frame_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["full_updates_per_frame"] =
        static_cast<double>(battle.awareness->GetFullUpdates()) / static_cast<double>(std::max<long>(1, state.iterations()));
}

} // namespace

BENCHMARK(BM_AwarenessFrame);
BENCHMARK_MAIN();
