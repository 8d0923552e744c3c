// The script built-ins. BM_SortStrings sorts 1,000 random strings with the case-insensitive
// option; ratio is its CPU time against std::sort of the same texts as std::string with the
// same comparison. BM_SortCompareFunction sorts 1,000 numbers with a script compare function
// ((a, b) -> a - b); calls is the number of compare calls per sort. BM_NativeLookup reads a
// game native by its bare name from a timeline with 200 natives registered (ns per lookup,
// the same for a plain global variable in global_ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "swfwriter/As2Assembler.h"
#include "vecta/core/Allocator.h"
#include "vecta/display/Character.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/Player.h"

namespace {

using swfwriter::As2Assembler;

// Reads the CPU time of the calling thread, so waiting and other threads do not count. Callers use
// only the difference of two readings.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The fixed seed gives the same sequence of random draws in each run. Upper and lower case are
// mixed so that the case-insensitive comparison has work to do.
std::vector<std::string> randomTexts(int n)
{
    std::mt19937 rng(7);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string s;
        // The remainder is 0 to 11, so the lengths run from 4 to 15.
        int len = 4 + static_cast<int>(rng() % 12);
        for (int k = 0; k < len; ++k)
            s += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26);
        out.push_back(s);
    }
    return out;
}

void BM_SortStrings(benchmark::State& state)
{
    // The allocator has to be up before the first player object is created. The inner block makes
    // the smart pointers release their objects before the allocator is closed; the other two
    // benchmarks follow the same pattern.
    vecta::initMemoryAllocator();
    {
        std::vector<std::string> texts = randomTexts(1000);
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::ASArray> a(vecta::create<vecta::ASArray>(player.get_ptr()));
        double scriptSeconds = 0, cppSeconds = 0;
        for (auto _ : state) {
            // Sorting works in place, so each iteration needs a new unsorted array and copy,
            // filled with the clock stopped. Both start from the same texts in the same order.
            state.PauseTiming();
            vecta::smart_ptr<vecta::ASArray> fresh(vecta::create<vecta::ASArray>(player.get_ptr()));
            for (auto const& t : texts)
                fresh->push(vecta::ASValue(t.c_str()));
            std::vector<std::string> copy = texts;
            state.ResumeTiming();
            // Three readings bracket the two sorts, with t1 ending one and starting the other. The
            // benchmark's own time covers both sorts together, which is why the ratio is computed
            // from these readings.
            double t0 = cpuSeconds();
            fresh->sort(vecta::ASArray::kCaseInsensitive, nullptr, nullptr);
            double t1 = cpuSeconds();
            std::sort(copy.begin(), copy.end(), [](std::string const& x, std::string const& y) {
                int c = vecta::String::stricmp(x.c_str(), y.c_str());
                // Texts equal but for case are ordered by their bytes: for "abc" and "ABC" stricmp
                // gives 0, and "ABC" comes first because 'A' is below 'a'.
                return c != 0 ? c < 0 : x < y;
            });
            double t2 = cpuSeconds();
            benchmark::DoNotOptimize(copy.data());
            scriptSeconds += t1 - t0;
            cppSeconds += t2 - t1;
        }
        state.counters["ratio"] = cppSeconds > 0 ? scriptSeconds / cppSeconds : 0;
    }
    // Done after the player and arrays are gone but while the allocator is still open.
    vecta::clearStandardMethodMap();
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_SortStrings)->Unit(benchmark::kMillisecond);

void BM_SortCompareFunction(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    {
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::Character> target(vecta::create<vecta::Character>(player.get_ptr(), nullptr, -1));
        vecta::ASEnvironment env(player.get_ptr());
        // The script's variables land on this target, which is where cmp and calls are read back
        // from below.
        env.setTarget(target.get_ptr());
        // function cmp(a, b) { calls++; return a - b; }
        As2Assembler s;
        s.pushString("calls").pushInt(0).op(As2Assembler::kSetVariable);
        s.defineFunction("cmp", {"a", "b"});
        // The first "calls" stays on the stack as the name to assign to, while the second is
        // replaced by its value and incremented: "calls", 41 becomes "calls", 42 before
        // kSetVariable takes both.
        s.pushString("calls").pushString("calls").op(As2Assembler::kGetVariable).op(As2Assembler::kIncrement);
        s.op(As2Assembler::kSetVariable);
        // The order of the pushes matters: a goes first, so subtracting 10 from 7 returns -3 and
        // the sort is ascending.
        s.pushString("a").op(As2Assembler::kGetVariable).pushString("b").op(As2Assembler::kGetVariable);
        s.op(As2Assembler::kSubtract).op(As2Assembler::kReturn).endFunction();
        swfwriter::Bytes code = s.finish();
        vecta::smart_ptr<vecta::ActionBuffer> buffer(vecta::create<vecta::ActionBuffer>());
        buffer->setBytes(code.data(), static_cast<int>(code.size()));
        // Runs the script once, which sets calls to 0 and defines cmp. It has to happen before cmp
        // is fetched.
        buffer->execute(&env);
        vecta::ASValue cmp;
        target->getMember("cmp", &cmp);
        // Seeded once outside the loop, so successive iterations sort different numbers.
        std::mt19937 rng(11);
        for (auto _ : state) {
            state.PauseTiming();
            vecta::smart_ptr<vecta::ASArray> a(vecta::create<vecta::ASArray>(player.get_ptr()));
            for (int i = 0; i < 1000; ++i)
                a->push(vecta::ASValue(static_cast<int>(rng() % 100000)));
            state.ResumeTiming();
            a->sort(0, &cmp, &env);
        }
        vecta::ASValue calls;
        target->getMember("calls", &calls);
        // The script never resets calls between sorts, so the total is divided by the iterations
        // to give an average per sort.
        state.counters["calls"] = calls.toNumber() / static_cast<double>(state.iterations());
        // Drops this reference while env and player still exist; at the end of the block env would
        // be destroyed first.
        target = nullptr;
    }
    vecta::clearStandardMethodMap();
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_SortCompareFunction)->Unit(benchmark::kMillisecond);

// Does nothing, because the benchmark only reads the native by name and does not call it.
void nativeStub(vecta::FunctionCall const&) {}

void BM_NativeLookup(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    {
        char name[32];
        // The natives are registered before the player is created. The longest name,
        // "gameNative199", takes 14 bytes with its terminator and fits the buffer.
        for (int i = 0; i < 200; ++i) {
            std::snprintf(name, sizeof name, "gameNative%d", i);
            vecta::registerNativeFunction(name, nativeStub);
        }
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::Character> target(vecta::create<vecta::Character>(player.get_ptr(), nullptr, -1));
        vecta::ASEnvironment env(player.get_ptr());
        env.setTarget(target.get_ptr());
        player->getGlobal()->setMember("plainGlobal", vecta::ASValue(1));
        // Left empty, so the lookups have no with scopes to search.
        vecta::array<vecta::WithStackEntry> noWith;
        // Both names are built ahead of the loop, so that constructing the strings is not part of
        // a lookup's time. Number 123 is among the 200 registered.
        vecta::String native("gameNative123");
        vecta::String global("plainGlobal");
        // Many reads per pair of clock readings make the cost of reading the clock negligible.
        constexpr int kReads = 10000;
        double nativeSeconds = 0, globalSeconds = 0;
        for (auto _ : state) {
            double t0 = cpuSeconds();
            for (int i = 0; i < kReads; ++i)
                benchmark::DoNotOptimize(env.getVariable(native, noWith));
            double t1 = cpuSeconds();
            for (int i = 0; i < kReads; ++i)
                benchmark::DoNotOptimize(env.getVariable(global, noWith));
            double t2 = cpuSeconds();
            nativeSeconds += t1 - t0;
            globalSeconds += t2 - t1;
        }
        // The number of reads of each kind over the whole run. For example, 0.002 s spent on
        // 10,000 reads gives 1e9 * 0.002 / 10,000 = 200 ns per lookup.
        double n = static_cast<double>(state.iterations()) * kReads;
        state.counters["native_ns"] = 1e9 * nativeSeconds / n;
        state.counters["global_ns"] = 1e9 * globalSeconds / n;
        target = nullptr;
    }
    vecta::clearStandardMethodMap();
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_NativeLookup)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
