// Loading a 20 MB scene database (argument 0: dense with records, 1: mesh-heavy) through the cache (open, read, check every relocation entry,
// post-load pass) against reading the same file's bytes with pread into a new buffer. The
// Ratio benchmark times both in each iteration and reports load time over read time (the goal
// is 1.5 or less).
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/device/IDevice.h"
#include "lumora/io/CVnfFileSystem.h"
#include "vnf/io/Fs.h"
#include "vntools/FileIo.h"
#include "vntools/LsdbWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace lumora;
using namespace lumora::collada;

// A level-sized file. Dense: 60,000 nodes with a geometry instance each and 120 meshes of 60 KB
// (one relocation entry per 58 bytes). Mesh-heavy: 6,000 such nodes and 300 meshes.
vntools::lsdb::Database Level(bool meshHeavy)
{
    // The two shapes get their size from different places: 300 meshes of 60,000 vertex bytes are
    // 18 million bytes and 120 are 7.2 million, while 300 parents of 200 children give 60,000
    // nodes and 30 parents only 6,000.
    const int meshes = meshHeavy ? 300 : 120;
    const int parents = meshHeavy ? 30 : 300;
    vntools::lsdb::Database db;
    vntools::lsdb::Material material;
    material.Id = "m";
    db.Materials.push_back(material);
    for (int g = 0; g < meshes; ++g) {
        vntools::lsdb::Mesh mesh;
        mesh.VertexCount = 5000;
        mesh.Sources = {{12, 0, 6, 3, {}}};
        mesh.VertexData.assign(60000, static_cast<char>(g));
        vntools::lsdb::Group group;
        group.MaxVertex = 4999;
        group.Indices.assign(3000, 7);
        mesh.Groups = {group};
        db.Geometries.push_back({"g" + std::to_string(g), 0, mesh});
    }
    vntools::lsdb::VisualScene scene{"level", std::string("Level"), {}};
    for (int n = 0; n < parents; ++n) {
        vntools::lsdb::Node parent;
        parent.Id = "p" + std::to_string(n);
        for (int c = 0; c < 200; ++c) {
            vntools::lsdb::Node child;
            child.Id = parent.Id + "_" + std::to_string(c);
            vntools::lsdb::Instance geometry;
            geometry.Kind = 3;
            // c stops at 199, so with 120 meshes child 130 points at g10 and meshes 0 to 79 get
            // two instances per parent; with 300 meshes the remainder changes nothing and g200 to
            // g299 get no instance. The url has to match an Id given in the mesh loop.
            geometry.Url = "#g" + std::to_string(c % meshes);
            geometry.Materials.resize(1);
            geometry.Materials[0].Url = "#m";
            child.Instances = {geometry};
            parent.Children.push_back(std::move(child));
        }
        scene.Nodes.push_back(std::move(parent));
    }
    db.VisualScenes.push_back(std::move(scene));
    return db;
}

struct Fixture {
    std::string dir;
    std::string path;
    std::size_t size = 0;
    std::uint32_t entries = 0;
    vnf::Fs fs;

    explicit Fixture(bool meshHeavy)
    {
        // mkdtemp writes the name it picks over the X's, so this must be a writable array. Each
        // fixture gets its own directory, which lets both use the same file name.
        char pattern[] = "/tmp/lsdb_bench_XXXXXX";
        dir = ::mkdtemp(pattern);
        path = dir + "/level.lsdb";
        const std::string bytes = vntools::lsdb::WriteDatabase(Level(meshHeavy));
        size = bytes.size();
        // The count sits at bytes 16 to 19, lowest byte first: 0x10, 0x27, 0, 0 give 16 + 39 * 256
        // = 10,000. Where char is signed, the casts to unsigned char keep a byte of 0x80 or more
        // from spreading its sign over the higher bytes.
        entries = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[16]) |
                                             static_cast<unsigned char>(bytes[17]) << 8 |
                                             static_cast<unsigned char>(bytes[18]) << 16 |
                                             static_cast<unsigned char>(bytes[19]) << 24);
        vntools::WriteWholeFile(path, bytes);
        fs.SetDataDir(dir.c_str());
    }
    ~Fixture()
    {
        // rmdir takes only an empty directory, so the file has to go first.
        std::remove(path.c_str());
        ::rmdir(dir.c_str());
    }
};

// Selects the file for File(), and through it for PreadPass and LoadPass, which take no variant of
// their own. Each benchmark sets it before its first call to File().
int Variant = 0;

Fixture& File()
{
    // Both files are generated on the first call, whichever one is wanted. The benchmarks make
    // that call before their timed loops, so the generation is not measured.
    static Fixture dense(false);
    static Fixture meshHeavy(true);
    return Variant ? meshHeavy : dense;
}

class BenchDevice : public IDevice {
public:
    explicit BenchDevice(vnf::Fs& fs) : IDevice(SCreationParameters{})
    {
        FileSystem = new io::CVnfFileSystem(fs);
    }
};

// The buffer is allocated on each call, so the allocation counts as part of the read, but this
// form of new does not zero it. pread may return fewer bytes than asked, hence the loop, and it
// leaves the descriptor's position alone, so one fd serves all iterations.
std::size_t PreadPass(int fd)
{
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[File().size]);
    std::size_t done = 0;
    while (done < File().size) {
        ssize_t n = ::pread(fd, buffer.get() + done, File().size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(buffer.get());
    return done;
}

// The pointer only gives the benchmark a result to keep: the database is gone by the time the
// caller has it, so it must not be dereferenced. The unload falls inside the measured time, and
// the next call has to load the file again.
const void* LoadPass()
{
    CColladaDatabase db(File().path.c_str());
    if (!db.isLoaded())
        std::abort();
    return db.getRoot(); // the handle is the last holder: the file is unloaded here
}

void BM_Pread(benchmark::State& state)
{
    Variant = static_cast<int>(state.range(0));
    int fd = ::open(File().path.c_str(), O_RDONLY);
    for (auto _ : state)
        benchmark::DoNotOptimize(PreadPass(fd));
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().size));
}

void BM_Load(benchmark::State& state)
{
    Variant = static_cast<int>(state.range(0));
    boost::intrusive_ptr<BenchDevice> device(new BenchDevice(File().fs));
    boost::intrusive_ptr<CResFileManager> cache(new CResFileManager(device.get()));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPass());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(File().size));
    state.counters["entries"] = File().entries;
}

void BM_Ratio(benchmark::State& state)
{
    Variant = static_cast<int>(state.range(0));
    using Clock = std::chrono::steady_clock;
    boost::intrusive_ptr<BenchDevice> device(new BenchDevice(File().fs));
    boost::intrusive_ptr<CResFileManager> cache(new CResFileManager(device.get()));
    int fd = ::open(File().path.c_str(), O_RDONLY);
    double read = 0, load = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(PreadPass(fd));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(LoadPass());
        auto t2 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        load += std::chrono::duration<double>(t2 - t1).count();
    }
    ::close(fd);
    // A ratio of totals, not a mean of ratios: reads of 10 and 30 ms with loads of 20 and 30 ms
    // give 50 / 40 = 1.25, where averaging 2 and 1 would give 1.5.
    state.counters["load_over_pread"] = load / read;
    state.counters["megabytes"] = static_cast<double>(File().size) / (1 << 20);
}

BENCHMARK(BM_Pread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
