// Read throughput of FileStream over a 64 MiB file against a plain pread loop on the same file.
// The Ratio benchmark times all three in each iteration and reports the time ratios (1.0 means
// as fast as pread; synchronous reads aim at 1.10 or less, asynchronous ones at 1.2).
#include "vnf/io/FileStream.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileSize = 64u << 20;
constexpr size_t kChunk = 1u << 20;

// The file, written once and removed at exit; page-cache warm after the first pass.
struct BenchFile {
    BenchFile()
    {
        char name[] = "/tmp/vnbench-stream-XXXXXX";
        int fd = ::mkstemp(name);
        if (fd < 0)
            std::abort();
        path = name;
        std::vector<char> block(kChunk);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31);
        for (size_t done = 0; done < kFileSize; done += kChunk)
            if (::write(fd, block.data(), kChunk) != static_cast<ssize_t>(kChunk))
                std::abort();
        ::close(fd);
    }
    ~BenchFile() { ::unlink(path.c_str()); }
    std::string path;
};

BenchFile& File()
{
    static BenchFile file;
    return file;
}

std::vector<char>& Buffer()
{
    static std::vector<char> buffer(kFileSize);
    return buffer;
}

// The file written and the destination's pages touched before any timed pass, so that no
// case pays for them in its first iteration.
void Prepare()
{
    File();
    std::vector<char>& buffer = Buffer();
    for (size_t i = 0; i < buffer.size(); i += 4096)
        buffer[i] = 1;
    benchmark::DoNotOptimize(buffer.data());
}

size_t PreadPass(int fd)
{
    char* out = Buffer().data();
    size_t total = 0;
    for (size_t off = 0; off < kFileSize; off += kChunk)
        total += static_cast<size_t>(::pread(fd, out + off, kChunk, static_cast<off_t>(off)));
    return total;
}

size_t SyncPass(vnf::FileStream& s)
{
    char* out = Buffer().data();
    s.Seek(0, vnf::ios::beg);
    size_t total = 0;
    for (size_t off = 0; off < kFileSize; off += kChunk)
        total += static_cast<size_t>(s.Read(out + off, kChunk));
    return total;
}

void Done(int result, vnf::Stream&, void* user)
{
    static_cast<std::atomic<int>*>(user)->store(result);
}

size_t AsyncPass(vnf::FileStream& s)
{
    std::atomic<int> result{0};
    s.ReadASync(Buffer().data(), kFileSize, 0, Done, &result);
    s.WaitASync(0xFFFFFFFFu);
    return static_cast<size_t>(result.load());
}

void BM_Pread(benchmark::State& state)
{
    Prepare();
    int fd = ::open(File().path.c_str(), O_RDONLY);
    for (auto _ : state)
        benchmark::DoNotOptimize(PreadPass(fd));
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_FileStreamRead(benchmark::State& state)
{
    Prepare();
    vnf::FileStream s(File().path.c_str(), vnf::ios::in | 0x1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncPass(s));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_FileStreamReadASync(benchmark::State& state)
{
    Prepare();
    vnf::FileStream s(File().path.c_str(), vnf::ios::in | 0x1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(AsyncPass(s));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

// Times the three in every iteration, in an order that rotates, and reports the medians of the
// per-iteration ratios, so that a burst of load on a shared machine moves single samples rather
// than the figures.
void BM_Ratio(benchmark::State& state)
{
    Prepare();
    using Clock = std::chrono::steady_clock;
    int fd = ::open(File().path.c_str(), O_RDONLY);
    vnf::FileStream s(File().path.c_str(), vnf::ios::in | 0x1000);
    std::vector<double> syncRatios, asyncRatios;
    int turn = 0;
    for (auto _ : state) {
        double seconds[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            const auto t0 = Clock::now();
            if (which == 0)
                benchmark::DoNotOptimize(PreadPass(fd));
            else if (which == 1)
                benchmark::DoNotOptimize(SyncPass(s));
            else
                benchmark::DoNotOptimize(AsyncPass(s));
            seconds[which] = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        turn = (turn + 1) % 3;
        syncRatios.push_back(seconds[1] / seconds[0]);
        asyncRatios.push_back(seconds[2] / seconds[0]);
    }
    ::close(fd);
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["sync_over_pread"] = median(syncRatios);
    state.counters["async_over_pread"] = median(asyncRatios);
}

BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileStreamRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileStreamReadASync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
