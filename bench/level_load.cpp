// Loading a generated level (all stages of the gameplay state and the world, then unloading it)
// against reading the files the load reads into memory through the same resource streams. The
// Ratio benchmark times both sides in every iteration and reports the median ratio (goal: at
// most 3); its load is one interval with no clock read inside it, as the read is, from making
// the gameplay state (which reads the campaign and kill-chain tables) to the last load step,
// without the unload. The Stages benchmark
// times every load stage on its own and reports the longest in milliseconds (goal: under 33 ms
// in a Release build), and beside it the median in microseconds of each stage of 2 us or more
// by its label (the game's load steps as "step_<label>_us", the world's stages within them as
// "world_<label>_us": 687 the objects, 788 the pools, 848 the initialisation) and the unload's,
// to tell where a load's time goes. Both are timed in the thread's CPU time, so a loaded machine
// taking the core away in the middle of a stage does not count against it.
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "InGame/Gameplay.h"
#include "support/GameplayStateHost.h"
#include "vnf/app/App.h"
#include "vnf/io/Fs.h"
#include "vntools/LevelFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A level of 4 object files of 250 objects each, written once and removed at exit.
struct Level {
    Level()
    {
        gd::LevelOptions options;
        options.objectFiles = 4;
        options.objectsPerFile = 250;
        options.gridSize = 128;
        options.sharedCount = 8;
        level = gd::GenerateLevel(options);
        folder = std::filesystem::temp_directory_path() / ("vnbench-level-" + std::to_string(::getpid()));
        std::string error;
        if (!gd::WriteLevel(folder.string(), level, &error))
            std::abort();
        std::snprintf(vnf::m_appPath, sizeof vnf::m_appPath, "%s", folder.c_str());
        fs.SetDataDir(folder.c_str());
        if (!FileManager::Init())
            std::abort();
        descriptorId = level.ids.at(level.descriptorName);
        // What the load reads whole: the gameplay state's tables, the metatypes, the descriptor,
        // its object files and the path-finding grids. The scene's files it only checks for
        // (a stat each, no read), and the high-detail objects it never opens.
        for (char const* table : {"aa.killchains", "ac.campaign", "c.metatypes"})
            files.push_back(level.ids.at(gd::ShortName(table)));
        files.push_back(descriptorId);
        for (std::int32_t id : level.descriptor.objectFiles)
            files.push_back(id);
        files.push_back(level.ids.at(gd::ShortName(options.name + "floor.pf")));
    }
    ~Level()
    {
        FileManager::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    gd::GeneratedLevel level;
    std::filesystem::path folder;
    vnf::Fs fs;
    int descriptorId = -1;
    std::vector<int> files;
};

Level& TheLevel()
{
    static Level l;
    return l;
}

// The anchor: every file the load reads, read whole into memory.
std::size_t ReadPass(Level& l)
{
    std::size_t total = 0;
    std::vector<unsigned char> buffer;
    for (int id : l.files) {
        ResStream stream(id);
        buffer.resize(static_cast<std::size_t>(std::max(0, stream.Size())));
        total += static_cast<std::size_t>(stream.Read(buffer.data(), static_cast<int>(buffer.size())));
    }
    return total;
}

// Each stage's times by its counter's name.
using StageTimes = std::map<std::string, std::vector<double>>;

// The load, stage by stage. With longest set, every stage is timed and the longest in seconds
// goes there, and with stages each stage's time (and the unload's) by its name; without, the
// pass reads no clock (each read is a system call), but with loadSeconds it reads two: the
// load's time from making the gameplay state to its last step goes there.
int LoadPass(Level& l, double* longest, StageTimes* stages = nullptr, double* loadSeconds = nullptr)
{
    double const start = loadSeconds ? ThreadSeconds() : 0.0;
    Gameplay gameplay(gametest::Machine(), gametest::Record());
    gameplay.SetWorldToLoad(l.descriptorId, false);
    gameplay.StartLoadWorld();
    if (longest) {
        bool done = false;
        while (!done) {
            // The world's load runs one of its own stages a step: a step that moved the world's
            // own label on was that stage.
            World const* before = gameplay.GetWorld();
            int const worldStep = before ? before->LoadStep() : -1;
            double const t0 = ThreadSeconds();
            done = gameplay.LoadWorld();
            double const took = ThreadSeconds() - t0;
            *longest = std::max(*longest, took);
            if (stages) {
                World const* world = gameplay.GetWorld();
                bool const inWorld = before && world == before && world->LoadStep() != worldStep;
                std::string const name = inWorld ? "world_" + std::to_string(world->LoadStep()) + "_us"
                                                 : "step_" + std::to_string(gameplay.LoadStep()) + "_us";
                (*stages)[name].push_back(took);
            }
        }
    } else {
        while (!gameplay.LoadWorld()) {
        }
    }
    if (loadSeconds)
        *loadSeconds = ThreadSeconds() - start;
    if (gameplay.LoadFailed())
        std::abort();
    int const time = gameplay.GetWorld() ? gameplay.GetWorld()->GetTime() : 0;
    double const t0 = stages ? ThreadSeconds() : 0.0;
    gameplay.FocusLost();
    if (stages)
        (*stages)["unload_us"].push_back(ThreadSeconds() - t0);
    return time;
}

void BM_LevelLoad(benchmark::State& state)
{
    Level& l = TheLevel();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPass(l, nullptr));
}

void BM_LevelLoadStages(benchmark::State& state)
{
    Level& l = TheLevel();
    double longest = 0;
    StageTimes stages;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPass(l, &longest, &stages));
    state.counters["longest_stage_ms"] = longest * 1000.0;
    // Stages of two microseconds or more (the others are steps that only move on).
    for (auto& [name, times] : stages) {
        double const median = Median(times) * 1e6;
        if (median >= 2.0)
            state.counters[name] = median;
    }
}

void BM_LevelFilesRead(benchmark::State& state)
{
    Level& l = TheLevel();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPass(l));
}

void BM_LevelLoadRatio(benchmark::State& state)
{
    Level& l = TheLevel();
    std::vector<double> ratios;
    std::vector<double> reads;
    std::vector<double> loads;
    std::size_t bytes = 0;
    for (auto _ : state) {
        double const t0 = ThreadSeconds();
        bytes = ReadPass(l);
        benchmark::DoNotOptimize(bytes);
        double const read = ThreadSeconds() - t0;
        double load = 0.0;
        benchmark::DoNotOptimize(LoadPass(l, nullptr, nullptr, &load));
        ratios.push_back(load / read);
        reads.push_back(read);
        loads.push_back(load);
    }
    state.counters["ratio"] = Median(ratios);
    // The two sides on their own, to tell which one a change moved.
    state.counters["read_ms"] = Median(reads) * 1000.0;
    state.counters["load_ms"] = Median(loads) * 1000.0;
    state.counters["read_bytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoadStages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFilesRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoadRatio)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
