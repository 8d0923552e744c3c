// One world frame of a level's objects: 500 objects, each running its own state machine of
// three states whose focus gains run script instructions (flags, triggers of other objects by
// name and by target list), with transitions on trigger bits, timers and the object's flags.
// Goal: the frame's object updates take under 10% of a 60 Hz frame (1.6 ms) in a Release build
// and allocate nothing.
#include "Data/FileManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vnf/app/App.h"
#include "vnf/io/Fs.h"
#include "support/AllocationCounter.h"
#include "vntools/GameData.h"
#include "vntools/StateMachineFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace gd = vntools::gamedata;
namespace sm = gd::sm;

namespace {

constexpr int kObjects = 500;
constexpr int kTriggered0 = 46, kTriggeredAny = 45, kActive = 28;


struct Level {
    Level()
    {
        folder = std::filesystem::temp_directory_path() / ("vnbench-objects-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", folder.c_str());
        fs.SetDataDir(folder.c_str());
        gd::ObjectStateFields wait;
        wait.instruction = 52;  // ACTIVATE
        gd::ObjectStateFields signal;
        signal.stateTarget = "guard_1";
        signal.instruction = 142;  // TRIGGER_TARGET
        gd::ObjectStateFields rest;
        rest.instruction = 159;  // TRIGGER_TARGET_LIST
        rest.instructionArg = 2;
        std::string const machine = gd::StateMachineFile(
            {gd::ObjectState(9, {{sm::Or, kTriggered0, sm::GreaterEqual, sm::TimeMs, sm::Literal(100), 1}}, wait),
             gd::ObjectState(9, {{sm::And, kActive, sm::GreaterEqual, sm::TimeMs, sm::Literal(50), 2}}, signal),
             gd::ObjectState(9, {{sm::Or, kTriggeredAny, sm::GreaterEqual, sm::TimeMs, sm::Literal(80), 0}}, rest)});
        if (!gd::WriteGameData(folder.string(), {{{"data/sm/guard.sm", "guard_sm"}, machine}}) || !FileManager::Init())
            std::abort();
        int const id = FileManager::s_mgr->_GetId("guard_sm");
        GameObjectManager& manager = world.CreateGameObjectManager();
        for (int i = 0; i < kObjects; ++i) {
            auto r = std::make_unique<Structs::GameObjectBasic>();
            r->name = "guard_" + std::to_string(i);
            r->animPrefix = "guard";
            r->stateMachineIds = {id};
            r->flags = GameObject::ROOMLESS;
            auto* o = new GameObject(0, nullptr, &world);
            o->Load(std::move(r));
            manager.Add(o, false);
        }
        // Each object's list holds its two neighbours.
        for (GameObject* o = manager.Head(); o; o = o->m_next) {
            GameObject* list[2] = {o->m_prev ? o->m_prev : manager.Tail(), o->m_next ? o->m_next : manager.Head()};
            o->CopyTargetList(list, 2);
        }
        manager.InitializeGameObjects(true);
        // Warm-up: machines entered, states built.
        for (int i = 0; i < 10; ++i)
            Frame();
    }
    ~Level()
    {
        world.CreateGameObjectManager();
        FileManager::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Frame()
    {
        world.SetTime(world.GetTime() + 16);
        world.GetGameObjectManager()->UpdateGameObjects(16);
    }
    vnf::Fs fs;
    std::filesystem::path folder;
    WorldScene scene;
    World world{scene};
};

void BM_ObjectFrame(benchmark::State& state)
{
    Level level;
    int allocations = 0;
    {
        vntest::AllocationCounter counter;
        for (auto _ : state)
            level.Frame();
        allocations = counter.Count();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["updated"] = static_cast<double>(level.world.GetGameObjectManager()->UpdatedCount());
}

} // namespace

BENCHMARK(BM_ObjectFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
