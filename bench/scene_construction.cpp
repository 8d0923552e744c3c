// Building a scene of 1,000 nodes (each with a mesh of one geometry and a material) from one
// database, against loading the database file alone. The Ratio benchmark times both in each
// iteration on the null driver (thread CPU time, so a loaded machine does not skew it; the
// scene is taken down outside the timed part) and reports construction over load (the goal
// is 3 or less). BM_RatioNamed does the same with every node named as a level's nodes are
// (names longer than a short string holds).
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/device/IDevice.h"
#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"
#include "vntools/FileIo.h"
#include "vntools/LsdbScenes.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace lumora;
using namespace lumora::collada;

constexpr int Nodes = 1000;

class BenchDevice : public IDevice {
public:
    explicit BenchDevice(vnf::Fs& fs) : IDevice(SCreationParameters{}) { FileSystem = new io::CVnfFileSystem(fs); }
};

struct Fixture {
    std::string dir;
    std::string path;
    std::string namedPath;
    vnf::Fs fs;
    boost::intrusive_ptr<BenchDevice> device;
    boost::intrusive_ptr<CResFileManager> cache;
    boost::intrusive_ptr<video::IVideoDriver> driver;

    Fixture()
    {
        lumora::init();
        char pattern[] = "/tmp/construct_bench_XXXXXX";
        dir = ::mkdtemp(pattern);
        path = dir + "/scene.lsdb";
        vntools::lsdb::Database many = vntools::lsdb::ManyNodesDatabase(Nodes);
        vntools::WriteWholeFile(path, vntools::lsdb::WriteDatabase(many));
        namedPath = dir + "/named.lsdb";
        for (vntools::lsdb::Node& node : many.VisualScenes[0].Nodes)
            node.Name = "level_prop_group_" + node.Id;
        vntools::WriteWholeFile(namedPath, vntools::lsdb::WriteDatabase(many));
        fs.SetDataDir(dir.c_str());
        device = new BenchDevice(fs);
        cache = new CResFileManager(device.get());
        driver = new video::CNullDriver(device.get());
    }
    ~Fixture()
    {
        driver.reset();
        cache.reset();
        device.reset();
        std::remove(path.c_str());
        std::remove(namedPath.c_str());
        ::rmdir(dir.c_str());
        lumora::exit();
    }
};

Fixture& F()
{
    static Fixture fixture;
    return fixture;
}

void LoadPass(const char* file = "scene.lsdb")
{
    CColladaDatabase db(file);
    if (!db.isLoaded())
        std::abort();
    benchmark::DoNotOptimize(db.getRoot());
}

// With the file held by a handle, so only construction is timed.
boost::intrusive_ptr<CRootSceneNode> ConstructPass(const CColladaDatabase& db)
{
    boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(F().driver.get(), 0);
    if (!root || root->getChildren().empty())
        std::abort();
    benchmark::DoNotOptimize(root.get());
    return root;
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_Load(benchmark::State& state)
{
    F();
    for (auto _ : state)
        LoadPass();
}

void BM_Construct(benchmark::State& state)
{
    F();
    CColladaDatabase db("scene.lsdb");
    for (auto _ : state)
        ConstructPass(db);
    state.counters["nodes"] = Nodes;
}

void Ratio(benchmark::State& state, const char* file)
{
    F();
    double load = 0, construct = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        LoadPass(file);
        const double t1 = ThreadSeconds();
        CColladaDatabase db(file);
        const double t2 = ThreadSeconds();
        boost::intrusive_ptr<CRootSceneNode> root = ConstructPass(db);
        const double t3 = ThreadSeconds();
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
        load += t1 - t0;
        construct += t3 - t2;
    }
    state.counters["load_us"] = load / static_cast<double>(state.iterations()) * 1e6;
    state.counters["construct_us"] = construct / static_cast<double>(state.iterations()) * 1e6;
    state.counters["construct_over_load"] = construct / load;
}

void BM_Ratio(benchmark::State& state)
{
    Ratio(state, "scene.lsdb");
}

void BM_RatioNamed(benchmark::State& state)
{
    Ratio(state, "named.lsdb");
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Construct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RatioNamed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
