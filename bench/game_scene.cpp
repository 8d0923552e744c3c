// The game's scene objects on the null driver over game data written by the project's writers:
// loading a model whose file the cache already holds against the first load of it (goal: at
// most 0.1 times), and a frame of 50 animated scene objects with root motion (goal: under 10% of
// a 60 Hz frame, 16.7 ms, in a Release build), playing their own animation or two set
// animations mixed through blend trees with transitions. Each Ratio benchmark reports the median
// ratio.
#include "Data/FileManager.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "vnf/app/App.h"
#include "vnf/io/Fs.h"
#include "vntools/GameData.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/Init.h"
#include "lumora/device/IDevice.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;
namespace lsdb = vntools::lsdb;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double>& v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

class BenchDevice : public lumora::IDevice {
public:
    explicit BenchDevice(lumora::io::IFileSystem* fs) : IDevice(lumora::SCreationParameters()) { FileSystem = fs; }
};

template <class T>
std::string Bytes(std::vector<T> const& values)
{
    std::string out(values.size() * sizeof(T), '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// A soldier-sized model: a skeleton of `bones` nodes in a chain, every fifth holding a body
// part, a mesh of its own of `quads` quads; the first bone moves forward over a second.
lsdb::Database Soldier(int bones, int quads)
{
    lsdb::Database d;
    for (int b = 0; b < bones; b += 5)
        d.Geometries.push_back(lsdb::Geometry{"body" + std::to_string(b), 0, lsdb::QuadsMesh(quads)});
    d.Materials = {lsdb::Material{"m0", {}, {}, 0, {}}};
    lsdb::Node leaf;
    for (int b = bones - 1; b >= 0; --b) {
        lsdb::Node bone;
        bone.Id = "Bip01_" + std::to_string(b);
        bone.Name = bone.Id;
        bone.Position[1] = 1.0f;
        if (b % 5 == 0)
            bone.Instances = {lsdb::GeometryInstance("#body" + std::to_string(b), {0})};
        if (b != bones - 1)
            bone.Children = {leaf};
        leaf = bone;
    }
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {leaf};
    d.VisualScenes = {scene};
    lsdb::AnimationSegment segment;
    segment.First = 0;
    segment.End = 1001;
    segment.Kind = 2;
    segment.Arrays = {Bytes(std::vector<std::int32_t>{0, 1000}), Bytes(std::vector<float>{0, 0, 0, 0, 0, 100})};
    lsdb::Animation a;
    a.Id = "move";
    a.Target = "Bip01_0";
    a.ChannelKind = 1;
    a.Components = 3;
    a.KeyTimeArray = 0;
    a.ValueArray = 1;
    a.KeyStride = 12;
    d.Animations = {a};
    d.Segments = {segment};
    d.DefaultClip = {"all", 0, 1000};
    return d;
}

// Game data in a temporary folder and the engine over it, for the life of the program.
struct World {
    World()
    {
        char pattern[] = "/tmp/vnbench-scene-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        std::strncpy(vnf::m_appPath, dir.c_str(), sizeof vnf::m_appPath - 1);
        fs.SetDataDir(dir.c_str());
        std::vector<gd::File> files = {
            // Stored compressed, as the game's models are.
            {{"data/models/soldier.lsdb", "soldier_lsdb"}, lsdb::WriteDatabase(Soldier(30, 1000)), gd::Storage::Compressed},
            // Two animations of an animation set's folder.
            {{"data/anims/soldier/run.lsdb", "run_lsdb"}, lsdb::WriteDatabase(Soldier(30, 1)), gd::Storage::Plain},
            {{"data/anims/soldier/walk.lsdb", "walk_lsdb"}, lsdb::WriteDatabase(Soldier(30, 1)), gd::Storage::Plain}};
        if (!gd::WriteGameData(dir, files) || !FileManager::Init())
            std::abort();
        lumora::init();
        files_ = new CustomFileSystem(fs);
        device = new BenchDevice(files_.get());
        cache = new lumora::collada::CResFileManager(device.get());
        driver = new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
        manager = new CustomSceneManager(driver, files_, nullptr, nullptr, nullptr);
        soldier = FileManager::s_mgr->_GetId("soldier_lsdb");
    }
    ~World()
    {
        SceneAnimationSet::ClearAnimationSets();
        manager->clear();
        manager.reset();
        cache->unloadAll();
        cache.reset();
        driver.reset();
        device.reset();
        files_.reset();
        lumora::exit();
        FileManager::Destroy();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string dir;
    vnf::Fs fs;
    boost::intrusive_ptr<CustomFileSystem> files_;
    boost::intrusive_ptr<BenchDevice> device;
    boost::intrusive_ptr<lumora::collada::CResFileManager> cache;
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
    int soldier = -1;
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_SharedModelSecondLoadRatio(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<double> ratios;
    for (auto _ : state) {
        w.cache->unloadAll();
        const auto t0 = Clock::now();
        auto first = std::make_unique<SceneObject>(w.soldier, true);
        const auto t1 = Clock::now();
        auto second = std::make_unique<SceneObject>(w.soldier, true);
        const auto t2 = Clock::now();
        if (!first->IsLoaded() || !second->IsLoaded())
            state.SkipWithError("the model did not load");
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() / std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(second.get());
    }
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_SharedModelSecondLoadRatio)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_FrameOf50AnimatedObjects(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<std::unique_ptr<SceneObject>> objects;
    for (int i = 0; i < 50; ++i) {
        objects.push_back(std::make_unique<SceneObject>(w.soldier, true));
        objects.back()->InitMotion("Bip01_0", true, 0.0f);
        objects.back()->SwitchAnim(0, 0, SceneObject::TB_RESET_TIME);
        objects.back()->SetAnimTime(static_cast<float>(i * 20));
    }
    std::vector<double> shares;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (auto& o : objects) {
            o->Update(16);
            benchmark::DoNotOptimize(o->GetMotionDeltaPosition());
        }
        shares.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (1000.0 / 60.0));
    }
    state.counters["frame_share"] = Median(shares);
}
BENCHMARK(BM_FrameOf50AnimatedObjects)->Unit(benchmark::kMicrosecond);

// The same frame through blend trees: a mixed record of two set animations at equal weights,
// and every object switches between it and a plain record with a 200 ms transition every half
// second (staggered), so poses are captured and blended during the frames measured.
void BM_FrameOf50BlendedObjects(benchmark::State& state)
{
    World& w = TheWorld();
    const int runId = FileManager::s_mgr->_GetId("run_lsdb");
    const int walkId = FileManager::s_mgr->_GetId("walk_lsdb");
    std::vector<std::unique_ptr<SceneObject>> objects;
    int run = -1;
    int walk = -1;
    int mixed = -1;
    for (int i = 0; i < 50; ++i) {
        objects.push_back(std::make_unique<SceneObject>(w.soldier, false));
        SceneObject& o = *objects.back();
        run = o.FindAndLoadAnim(runId);
        walk = o.FindAndLoadAnim(walkId);
        mixed = o.FindMixedAnim(run, walk);
    }
    SceneAnimationSet::CompileAnimationSets();
    for (int i = 0; i < 50; ++i) {
        SceneObject& o = *objects[static_cast<std::size_t>(i)];
        o.InitAnimators(true, true);
        o.InitMotion("Bip01_0", true, 0.0f);
        o.SwitchAnim(mixed, 0, SceneObject::TB_RESET_TIME);
        o.SetMixedAnimWeight(0, 0.5f, 0.5f);
        o.SetAnimTime(static_cast<float>(i * 20));
    }
    if (run < 3 || walk < 3 || mixed < 3)
        state.SkipWithError("the animation set did not load");
    std::vector<double> shares;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            SceneObject& o = *objects[i];
            if ((frame + static_cast<int>(i)) % 30 == 0)
                o.SwitchAnim(o.GetCurrentAnim() == mixed ? walk : mixed, 200, SceneObject::TB_KEEP_TIME);
            o.Update(16);
            benchmark::DoNotOptimize(o.GetMotionDeltaPosition());
        }
        shares.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / (1000.0 / 60.0));
        ++frame;
    }
    state.counters["frame_share"] = Median(shares);
}
BENCHMARK(BM_FrameOf50BlendedObjects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
