// Updating the state machines of a level's objects: 1000 machines of one shared resource, each
// with a sub-machine, timed and random transitions, updated as one frame. Goal: the frame's
// updates take under 1% of a 60 Hz frame (0.16 ms) and allocate nothing.
#include "StateMachine/StateAutomat.h"
#include "Data/FileManager.h"
#include "support/AllocationCounter.h"
#include "vnf/app/App.h"
#include "vnf/io/Fs.h"
#include "vntools/GameData.h"
#include "vntools/StateMachineFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace gd = vntools::gamedata;
namespace sm = gd::sm;

namespace {

// One stub owner is shared by the thousand machines. It sums the elapsed times it is handed into
// work, which the benchmark passes to DoNotOptimize so that the updates keep a visible result.
class Owner : public StateAutomat::Interface {
public:
    // Odd condition numbers hold and even ones do not: 301 & 1 is 1, so condition 301 is true.
    int SA_CheckCondition(StateAutomat::State const&, int condition) override { return condition & 1; }
    void SA_OnUpdate(StateAutomat::State&, int dt) override { work += dt; }
    long work = 0;
};

// Writes the state machine files to a temporary folder, loads them through FileManager and keeps a
// thousand entered machines ready to update. A failure in the setup aborts the program, since
// there would be nothing to measure.
struct Level {
    Level()
    {
        // The process id keeps two simultaneous runs out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("vnbench-states-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", folder.c_str());
        fs.SetDataDir(folder.c_str());
        auto file = [](std::string const& name, std::string bytes) {
            return gd::File{{"data/sm/" + name + ".sm", name + "_sm"}, std::move(bytes)};
        };
        // Ids follow the sorted names: "guard" comes before "look".
        std::string const look = gd::StateMachineFile(
            {{10, -1, "", {{sm::GreaterEqual, sm::TimeMs, sm::Literal(300), 1}}},
             {11, -1, "", {{sm::GreaterEqual, sm::TimeSeconds, sm::Literal(1), -1}}}});
        std::string guard = gd::StateMachineFile({{1, -1, "", {}}});
        if (!gd::WriteGameData(folder.string(), {file("guard", guard), file("look", look)}) || !FileManager::Init())
            std::abort();
        int const lookId = FileManager::s_mgr->_GetId("look_sm");
        // The real guard: its second state refers to the sub-machine through lookId.
        guard = gd::StateMachineFile(
            {{1, -1, "patrol",
              {{sm::And, sm::GreaterEqual, sm::TimeMs, sm::Literal(200), sm::Less, sm::Random100, sm::Literal(50), 1},
               {sm::GreaterEqual, sm::TimeMs, sm::Literal(400), 2}}},
             {2, lookId, "look", {{sm::SubEnded, 0}}},
             {3, -1, "rest", {{sm::Or, 301, sm::GreaterEqual, sm::TimeMs, sm::Literal(250), 0}}}});
        // The manager was initialised from the first guard file, so it is destroyed and
        // initialised again after the rewrite. The same two names are written both times, which
        // keeps lookId valid.
        FileManager::Destroy();
        if (!gd::WriteGameData(folder.string(), {file("guard", guard), file("look", look)}) || !FileManager::Init())
            std::abort();
        int const guardId = FileManager::s_mgr->_GetId("guard_sm");
        for (int i = 0; i < 1000; ++i) {
            machines.push_back(std::make_unique<StateAutomat>(owner, nullptr));
            if (!machines.back()->Load(&guardId, 1, "guard"))
                std::abort();
            // Entered during setup, so the timed loop contains nothing but updates.
            machines.back()->Enter();
        }
    }
    ~Level()
    {
        // Members are destroyed only after this body has run, so without the explicit clear the
        // machines would outlive the FileManager they were loaded through.
        machines.clear();
        FileManager::Destroy();
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    vnf::Fs fs;
    std::filesystem::path folder;
    Owner owner;
    std::vector<std::unique_ptr<StateAutomat>> machines;
};

void BM_UpdateThousandMachines(benchmark::State& state)
{
    Level level;
    int allocations = 0;
    {
        // The counter starts after Level is built and is read before state.counters is touched, so
        // neither the setup nor the reporting is counted.
        vntest::AllocationCounter counter;
        // One iteration is one frame: each of the thousand machines advances by 16, about the
        // milliseconds of a 60 Hz frame.
        for (auto _ : state)
            for (auto& machine : level.machines)
                machine->Update(16);
        allocations = counter.Count();
    }
    // This is the total over the whole run, not an average, so even a single allocation shows.
    state.counters["allocations"] = static_cast<double>(allocations);
    benchmark::DoNotOptimize(level.owner.work);
}

} // namespace

BENCHMARK(BM_UpdateThousandMachines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
