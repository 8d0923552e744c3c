// Numeric-name archives: mounting a 10,000-member archive, look-ups by name (expected
// O(log n)), and reading every member of a 64 MiB archive against reading the same byte ranges
// with pread (compare the two bytes_per_second figures, or read the Ratio benchmark's, which
// times both in every iteration). A plain archive's members are windows over its own handle
// (positioned reads, no file opened per member); pooled members share a pool of handles.
#include "lumora/io/CVnfReadFile.h"
#include "lumora/io/CZipReader.h"
#include "vntools/FileIo.h"
#include "vntools/ZetArchive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using lumora::io::CZipReader;
using lumora::io::IReadFile;

namespace {

// The archives written by this run; they are removed at exit, since each run writes well over
// 100 MiB.
struct WrittenArchives {
    std::string folder;
    bool madeFolder = false;
    std::map<std::pair<int, int>, std::string> paths;
    ~WrittenArchives()
    {
        for (auto const& entry : paths)
            std::remove(entry.second.c_str());
        if (madeFolder)
            ::rmdir(folder.c_str());
    }
};

// Archives written once per process into a temporary folder, keyed by their shape.
std::string ArchivePath(int members, int memberBytes)
{
    static WrittenArchives written;
    if (written.folder.empty()) {
        char tmpl[] = "/tmp/bench_archives_XXXXXX";
        char* made = mkdtemp(tmpl);
        written.folder = made ? made : "/tmp";
        written.madeFolder = made != nullptr;
    }
    std::map<std::pair<int, int>, std::string>& paths = written.paths;
    const std::string& folder = written.folder;
    auto key = std::make_pair(members, memberBytes);
    auto it = paths.find(key);
    if (it != paths.end())
        return it->second;
    std::vector<vntools::ArchiveMember> list(static_cast<std::size_t>(members));
    std::mt19937 rng(members);
    for (int i = 0; i < members; ++i) {
        list[static_cast<std::size_t>(i)].name = std::to_string(i * 3 + 1) + ".obfs";
        list[static_cast<std::size_t>(i)].data.assign(static_cast<std::size_t>(memberBytes),
                                                      static_cast<char>(rng()));
    }
    std::shuffle(list.begin(), list.end(), rng);
    std::string bytes;
    vntools::WriteZetArchive(list, bytes);
    std::string path = folder + "/a_" + std::to_string(members) + "_" + std::to_string(memberBytes);
    vntools::WriteWholeFile(path, bytes);
    paths[key] = path;
    return path;
}

void BM_MountArchive(benchmark::State& state)
{
    const std::string path = ArchivePath(static_cast<int>(state.range(0)), 16);
    for (auto _ : state) {
        boost::intrusive_ptr<CZipReader> reader(
            new CZipReader(lumora::io::createReadFile(path.c_str()), true, true, 0, false));
        benchmark::DoNotOptimize(reader->getFileCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MountArchive)->Arg(10000)->Unit(benchmark::kMillisecond);

// 100,000 look-ups by name per iteration.
void BM_LookupByName(benchmark::State& state)
{
    const int members = static_cast<int>(state.range(0));
    boost::intrusive_ptr<CZipReader> reader(new CZipReader(
        lumora::io::createReadFile(ArchivePath(members, 16).c_str()), true, true, 0, false));
    std::vector<std::string> names;
    std::mt19937 rng(1);
    for (int i = 0; i < 1024; ++i)
        names.push_back("textures/" + std::to_string((rng() % members) * 3 + 1) + ".obfs");
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < 100000; ++i) {
            const char* name = names[static_cast<std::size_t>(i) & 1023].c_str();
            found += reader->findFile(CZipReader::getFileIndexWithFilename(name)) >= 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(members);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LookupByName)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oLogN);

constexpr int kArchiveBytes = 64 << 20;

// Every member of a 64 MiB archive read through the engine (members open as windows).
void BM_ReadMembersEngine(benchmark::State& state)
{
    const int memberBytes = static_cast<int>(state.range(0));
    const int members = kArchiveBytes / memberBytes;
    const unsigned pooled = static_cast<unsigned>(state.range(1));
    boost::intrusive_ptr<CZipReader> reader(
        new CZipReader(lumora::io::createReadFile(ArchivePath(members, memberBytes).c_str()), true,
                       true, pooled, false));
    std::vector<char> buffer(static_cast<std::size_t>(memberBytes));
    for (auto _ : state) {
        long total = 0;
        for (int i = 0; i < reader->getFileCount(); ++i) {
            boost::intrusive_ptr<IReadFile> member = reader->openFile(i, "m");
            total += member->read(buffer.data(), static_cast<unsigned>(buffer.size()));
        }
        if (total != kArchiveBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kArchiveBytes));
}
BENCHMARK(BM_ReadMembersEngine)
    ->Args({256 << 10, 0})
    ->Args({256 << 10, 1})
    ->Args({16 << 10, 0})
    ->Args({16 << 10, 1})
    ->Unit(benchmark::kMillisecond);

// The same byte ranges with pread on one descriptor: the anchor.
void BM_ReadMembersPread(benchmark::State& state)
{
    const int memberBytes = static_cast<int>(state.range(0));
    const int members = kArchiveBytes / memberBytes;
    const std::string path = ArchivePath(members, memberBytes);
    boost::intrusive_ptr<CZipReader> reader(
        new CZipReader(lumora::io::createReadFile(path.c_str()), true, true, 0, false));
    int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(static_cast<std::size_t>(memberBytes));
    for (auto _ : state) {
        long total = 0;
        for (int i = 0; i < reader->getFileCount(); ++i) {
            const auto* entry = reader->getFileInfo(i);
            total += ::pread(fd, buffer.data(), static_cast<std::size_t>(entry->size), entry->offset);
        }
        if (total != kArchiveBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kArchiveBytes));
}
BENCHMARK(BM_ReadMembersPread)->Arg(256 << 10)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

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

// Both sides of the comparison in every iteration, plain members through the engine and the
// same byte ranges with pread, each timed in the thread's CPU time (the kernel's copy included):
// the median of the iterations' ratios (goal: at most 1.10). Side by side, a machine whose
// load changes between two benchmarks does not move the ratio.
void BM_ReadMembersRatio(benchmark::State& state)
{
    const int memberBytes = static_cast<int>(state.range(0));
    const int members = kArchiveBytes / memberBytes;
    const std::string path = ArchivePath(members, memberBytes);
    boost::intrusive_ptr<CZipReader> reader(
        new CZipReader(lumora::io::createReadFile(path.c_str()), true, true, 0, false));
    int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(static_cast<std::size_t>(memberBytes));
    std::vector<double> ratios, engine, pread;
    auto const viaEngine = [&] {
        long total = 0;
        for (int i = 0; i < reader->getFileCount(); ++i) {
            boost::intrusive_ptr<IReadFile> member = reader->openFile(i, "m");
            total += member->read(buffer.data(), static_cast<unsigned>(buffer.size()));
        }
        benchmark::DoNotOptimize(buffer.data());
        return total;
    };
    auto const viaPread = [&] {
        long total = 0;
        for (int i = 0; i < reader->getFileCount(); ++i) {
            const auto* entry = reader->getFileInfo(i);
            total += ::pread(fd, buffer.data(), static_cast<std::size_t>(entry->size), entry->offset);
        }
        benchmark::DoNotOptimize(buffer.data());
        return total;
    };
    // The two sides take turns going first, so neither always finds the other's caches.
    bool engineFirst = true;
    for (auto _ : state) {
        double times[2] = {};
        long bytes[2] = {};
        for (int side = 0; side < 2; ++side) {
            bool const engineSide = (side == 0) == engineFirst;
            double const t0 = ThreadSeconds();
            bytes[engineSide ? 0 : 1] = engineSide ? viaEngine() : viaPread();
            times[engineSide ? 0 : 1] = ThreadSeconds() - t0;
        }
        engineFirst = !engineFirst;
        if (bytes[0] != kArchiveBytes || bytes[1] != kArchiveBytes) {
            state.SkipWithError("short read");
            break;
        }
        ratios.push_back(times[0] / times[1]);
        engine.push_back(times[0]);
        pread.push_back(times[1]);
    }
    ::close(fd);
    state.counters["ratio"] = Median(ratios);
    state.counters["engine_ms"] = Median(engine) * 1000.0;
    state.counters["pread_ms"] = Median(pread) * 1000.0;
}
BENCHMARK(BM_ReadMembersRatio)->Arg(16 << 10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
