// The texture registry.
// 1. ID'ed collection: 10,000 names inserted, each looked up by name and by id, then all
//    removed. Anchor: a std::map from copied std::string names to ids beside a std::vector of
//    values with a free-id list (what a registry without the collection would do).
// 2. getTexture of a registered name, whose alpha companion is registered too (no file-system
//    probe), against the same call when no companion exists (the failed open is remembered:
//    one open in the first call, none after).
#include <benchmark/benchmark.h>

#include "lumora/device/IDevice.h"
#include "lumora/core/SIDedCollection.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vnf/io/Fs.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Small enough for the ids, which are unsigned short in both registries.
constexpr int kNames = 10000;

// An empty payload: only its reference count matters to the benchmarks.
struct Value : lumora::IReferenceCounted {
};
using ValuePtr = boost::intrusive_ptr<Value>;

const std::vector<std::string>& names()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v;
        // 7919 shares no factor with 10,000, so the products modulo kNames hit each number exactly
        // once, in scattered order: 0, 7919, 5838 and so on. The names are therefore unique and do
        // not arrive sorted. The largest product, about 79 million, fits an int.
        for (int i = 0; i < kNames; ++i)
            v.push_back("data/textures/level_" + std::to_string(i * 7919 % kNames) + "_tga");
        return v;
    }();
    return list;
}

// Created once and shared by both benchmarks, so the timed loops handle references to the values
// but do not allocate them.
const std::vector<ValuePtr>& values()
{
    static const std::vector<ValuePtr> list = [] {
        std::vector<ValuePtr> v;
        for (int i = 0; i < kNames; ++i)
            v.emplace_back(new Value);
        return v;
    }();
    return list;
}

void BM_CollectionInsertLookupRemove(benchmark::State& state)
{
    const auto& list = names();
    const auto& vals = values();
    for (auto _ : state) {
        // Built and destroyed inside the iteration, so both are timed, as they are for the
        // anchor's containers.
        lumora::core::detail::SIDedCollection<ValuePtr> c;
        for (int i = 0; i < kNames; ++i)
            c.insert(list[i].c_str(), vals[i], false);
        // Collects the result of both lookups, by name and by id, so that the compiler cannot drop
        // them.
        unsigned sum = 0;
        for (int i = 0; i < kNames; ++i) {
            const unsigned short id = c.getId(list[i].c_str());
            sum += id + (c.get(id) ? 1u : 0u);
        }
        benchmark::DoNotOptimize(sum);
        // Removal goes by id and relies on a fresh collection having handed out exactly the ids 0
        // to 9999.
        for (int i = 0; i < kNames; ++i)
            c.remove(static_cast<unsigned short>(i), true);
    }
    // One item is one name, covering its insertion, two lookups and removal.
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_CollectionInsertLookupRemove)->Unit(benchmark::kMicrosecond);

void BM_AnchorStringMapInsertLookupRemove(benchmark::State& state)
{
    const auto& list = names();
    const auto& vals = values();
    for (auto _ : state) {
        // The containers start empty in each iteration, so list[i] receives id i.
        std::map<std::string, unsigned short> byName;
        std::vector<ValuePtr> byId;
        std::vector<unsigned short> freeIds;
        for (int i = 0; i < kNames; ++i) {
            unsigned short id;
            // Takes the most recently freed id if there is one, and otherwise grows byId by one
            // slot.
            if (freeIds.empty()) {
                id = static_cast<unsigned short>(byId.size());
                byId.push_back(vals[i]);
            } else {
                id = freeIds.back();
                freeIds.pop_back();
                byId[id] = vals[i];
            }
            byName.emplace(list[i], id);
        }
        // With ids 0 to 9999 and no null values, the sum comes to 49,995,000 + 10,000 =
        // 50,005,000.
        unsigned sum = 0;
        for (int i = 0; i < kNames; ++i) {
            // The result of find is used unchecked, which holds because each name in the list was
            // inserted just above.
            const unsigned short id = byName.find(list[i])->second;
            sum += id + (byId[id] ? 1u : 0u);
        }
        benchmark::DoNotOptimize(sum);
        for (int i = 0; i < kNames; ++i) {
            byName.erase(list[i]);
            // Slot i belongs to list[i], so the name and the value removed here match. The slot
            // itself stays in byId and its id goes on the free list.
            byId[static_cast<unsigned short>(i)].reset();
            freeIds.push_back(static_cast<unsigned short>(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_AnchorStringMapInsertLookupRemove)->Unit(benchmark::kMicrosecond);

// A minimal device with default creation parameters. FileSystem belongs to the base class, so it
// is assigned in the body and not in the initialiser list.
class BenchDevice : public lumora::IDevice {
public:
    explicit BenchDevice(lumora::io::IFileSystem* fs) : IDevice(lumora::SCreationParameters()) { FileSystem = fs; }
};

// A null driver over an empty data folder, with "shadow_tga" registered.
struct Registry {
    // Each object is built on the one before it: folder, file system, device, driver, then the
    // texture.
    Registry()
    {
        char pattern[] = "/tmp/texreg-XXXXXX";
        folder = mkdtemp(pattern);
        fs.SetDataDir(folder.c_str());
        fileSystem = new lumora::io::CVnfFileSystem(fs);
        device = new BenchDevice(fileSystem.get());
        driver = new lumora::video::CNullDriver(device.get());
        shadow = driver->getTextureManager()->addTexture(lumora::core::dimension2d<int>(4, 4), "shadow_tga",
                                                         lumora::video::EPF_R8G8B8A8, true);
    }
    // The textures go first, then the driver, device and file system, the reverse of their
    // creation. The explicit resets also make sure they are released before the folder is deleted;
    // fs, a plain member, outlives them all.
    ~Registry()
    {
        shadow.reset();
        alpha.reset();
        driver.reset();
        device.reset();
        fileSystem.reset();
        std::string command = "rm -rf '" + folder + "'";
        // The result is stored only to avoid an unused-result warning; a failed removal does not
        // stop the benchmark.
        [[maybe_unused]] int rc = std::system(command.c_str());
    }

    std::string folder;
    vnf::Fs fs;
    boost::intrusive_ptr<lumora::io::CVnfFileSystem> fileSystem;
    boost::intrusive_ptr<BenchDevice> device;
    boost::intrusive_ptr<lumora::video::CNullDriver> driver;
    boost::intrusive_ptr<lumora::video::ITexture> shadow;
    // Stays null unless a benchmark registers the companion texture.
    boost::intrusive_ptr<lumora::video::ITexture> alpha;
};

void BM_GetRegisteredTextureWithRegisteredCompanion(benchmark::State& state)
{
    Registry r;
    // The companion's name is the texture's own with "_alpha" placed before "_tga". It must be
    // registered before the loop, or the first call would probe the file system.
    r.alpha = r.driver->getTextureManager()->addTexture(lumora::core::dimension2d<int>(4, 4), "shadow_alpha_tga",
                                                        lumora::video::EPF_A8, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.driver->getTextureManager()->getTexture("shadow_tga", nullptr).get());
}
BENCHMARK(BM_GetRegisteredTextureWithRegisteredCompanion);

void BM_GetRegisteredTextureProbingForCompanion(benchmark::State& state)
{
    // A fresh registry without the companion. No warm-up call is made, so the one failed open
    // falls inside the timed loop and is spread over the iterations.
    Registry r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r.driver->getTextureManager()->getTexture("shadow_tga", nullptr).get());
}
BENCHMARK(BM_GetRegisteredTextureProbingForCompanion);

} // namespace

BENCHMARK_MAIN();
