// The script engine against the same work in C++. BM_ScriptLoop runs a script loop whose body
// does arithmetic and member actions (o.x = o.x + i * 2; i = i + 1; i < n) on timeline
// variables, counted as 1,000,000 actions in all; BM_ScriptLoopRegisters runs the same loop as
// compiled code inside a function keeps it (registers, merged pushes). Their counter ratio is
// the thread CPU time against the same loop compiled as C++, measured in the same run (the
// goal is at most 100). BM_CollectorPause times one whole
// collection of a heap of 100,000 reachable objects plus 1,000 unreachable cycles; pause_ms is
// its length in milliseconds (the goal is under 16).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "swfwriter/As2Assembler.h"
#include "vecta/core/Allocator.h"
#include "vecta/display/Character.h"
#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/Player.h"

namespace {

using swfwriter::As2Assembler;
using swfwriter::PushItem;

// Actions per iteration of the loop below.
constexpr int kActionsPerIteration = 20;
constexpr int kIterations = 1000000 / kActionsPerIteration;

swfwriter::Bytes loopScript()
{
    using A = As2Assembler;
    As2Assembler a;
    a.constantPool({"o", "x", "i"});
    a.pushConstant(0).push({PushItem::int32(0)}).op(A::kInitObject).op(A::kSetVariable);
    a.pushConstant(0).op(A::kGetVariable).push({PushItem::constant(1), PushItem::int32(0)}).op(A::kSetMember);
    a.push({PushItem::constant(2), PushItem::int32(0)}).op(A::kSetVariable);
    a.label("top");
    // o.x = o.x + i * 2  (10 actions)
    a.pushConstant(0).op(A::kGetVariable).pushConstant(1);
    a.pushConstant(0).op(A::kGetVariable).pushConstant(1).op(A::kGetMember);
    a.pushConstant(2).op(A::kGetVariable).pushInt(2).op(A::kMultiply).op(A::kAdd2).op(A::kSetMember);
    // i = i + 1  (5 actions)
    a.pushConstant(2).pushConstant(2).op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    // if (i < n) goto top  (5 actions)
    a.pushConstant(2).op(A::kGetVariable).pushInt(kIterations).op(A::kLess2).branchIfTrue("top");
    return a.finish();
}

// Thread CPU time: the machine may be shared, and both loops are measured the same way.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The same loop as a compiler writes it inside a function: o and i in registers, pushes merged.
constexpr int kRegisterActionsPerIteration = 13;
constexpr int kRegisterIterations = 1000000 / kRegisterActionsPerIteration;

swfwriter::Bytes registerScript()
{
    using A = As2Assembler;
    As2Assembler a;
    a.defineFunction2("run", 3, swfwriter::kSuppressThis | swfwriter::kSuppressArguments | swfwriter::kSuppressSuper, {});
    a.push({PushItem::int32(0)}).op(A::kInitObject).storeRegister(1).op(A::kPop);
    a.push({PushItem::reg(1), PushItem::string("x"), PushItem::int32(0)}).op(A::kSetMember);
    a.push({PushItem::int32(0)}).storeRegister(2).op(A::kPop);
    a.label("top");
    a.push({PushItem::reg(1), PushItem::string("x"), PushItem::reg(1), PushItem::string("x")}).op(A::kGetMember);
    a.push({PushItem::reg(2), PushItem::int32(2)}).op(A::kMultiply).op(A::kAdd2).op(A::kSetMember);
    a.push({PushItem::reg(2)}).op(A::kIncrement).storeRegister(2).op(A::kPop);
    a.push({PushItem::reg(2), PushItem::int32(kRegisterIterations)}).op(A::kLess2).branchIfTrue("top");
    a.push({PushItem::reg(1), PushItem::string("x")}).op(A::kGetMember).op(A::kReturn);
    a.endFunction();
    a.pushString("result").callFunction("run", {}).op(A::kSetVariable);
    return a.finish();
}

struct Plain {
    double x = 0;
};

double cppLoop(Plain& o, int iterations)
{
    volatile int n = iterations;
    for (int i = 0; i < n; ++i) {
        o.x = o.x + i * 2.0;
        benchmark::DoNotOptimize(o.x);
    }
    return o.x;
}

void BM_ScriptLoop(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    {
        swfwriter::Bytes code = loopScript();
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::Character> target(vecta::create<vecta::Character>(player.get_ptr(), nullptr, -1));
        vecta::ASEnvironment env(player.get_ptr());
        env.setTarget(target.get_ptr());
        vecta::smart_ptr<vecta::ActionBuffer> buffer(vecta::create<vecta::ActionBuffer>());
        buffer->setBytes(code.data(), static_cast<int>(code.size()));
        double scriptSeconds = 0;
        double cppSeconds = 0;
        for (auto _ : state) {
            double t0 = cpuSeconds();
            buffer->execute(&env);
            double t1 = cpuSeconds();
            Plain plain;
            cppLoop(plain, kIterations);
            double t2 = cpuSeconds();
            scriptSeconds += t1 - t0;
            cppSeconds += t2 - t1;
        }
        vecta::ASValue o;
        target->getMember("o", &o);
        vecta::ASValue x;
        if (o.toObject())
            o.toObject()->getMember("x", &x);
        if (x.toNumber() != static_cast<double>(kIterations) * (kIterations - 1))
            state.SkipWithError("the script computed something else");
        state.counters["ratio"] = cppSeconds > 0 ? scriptSeconds / cppSeconds : 0;
        state.counters["script_ms"] = 1000.0 * scriptSeconds / static_cast<double>(state.iterations());
        state.counters["actions"] = kIterations * kActionsPerIteration;
        target = nullptr;
        buffer = nullptr;
    }
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopRegisters(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    {
        swfwriter::Bytes code = registerScript();
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::Character> target(vecta::create<vecta::Character>(player.get_ptr(), nullptr, -1));
        vecta::ASEnvironment env(player.get_ptr());
        env.setTarget(target.get_ptr());
        vecta::smart_ptr<vecta::ActionBuffer> buffer(vecta::create<vecta::ActionBuffer>());
        buffer->setBytes(code.data(), static_cast<int>(code.size()));
        double scriptSeconds = 0;
        double cppSeconds = 0;
        for (auto _ : state) {
            double t0 = cpuSeconds();
            buffer->execute(&env);
            double t1 = cpuSeconds();
            Plain plain;
            cppLoop(plain, kRegisterIterations);
            double t2 = cpuSeconds();
            scriptSeconds += t1 - t0;
            cppSeconds += t2 - t1;
        }
        vecta::ASValue x;
        target->getMember("result", &x);
        if (x.toNumber() != static_cast<double>(kRegisterIterations) * (kRegisterIterations - 1))
            state.SkipWithError("the script computed something else");
        state.counters["ratio"] = cppSeconds > 0 ? scriptSeconds / cppSeconds : 0;
        state.counters["script_ms"] = 1000.0 * scriptSeconds / static_cast<double>(state.iterations());
        state.counters["actions"] = kRegisterIterations * kRegisterActionsPerIteration;
        target = nullptr;
        buffer = nullptr;
    }
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_ScriptLoopRegisters)->Unit(benchmark::kMillisecond);

void BM_CollectorPause(benchmark::State& state)
{
    vecta::initMemoryAllocator();
    {
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        // 100,000 reachable objects: four arrays of objects that each hold a number.
        for (int a = 0; a < 4; ++a) {
            vecta::ASArray* all = vecta::create<vecta::ASArray>(player.get_ptr());
            char name[8] = {'a', 'l', 'l', static_cast<char>('0' + a), 0};
            player->getGlobal()->setMember(name, vecta::ASValue(static_cast<vecta::ASObject*>(all)));
            for (int i = 0; i < 25000; ++i) {
                vecta::ASObject* o = vecta::create<vecta::ASObject>(player.get_ptr());
                o->setMember("v", vecta::ASValue(i));
                all->push(vecta::ASValue(o));
            }
        }
        double pauseSeconds = 0;
        for (auto _ : state) {
            state.PauseTiming();
            for (int i = 0; i < 1000; ++i) {
                vecta::ASValue a(vecta::create<vecta::ASObject>(player.get_ptr()));
                vecta::ASValue b(vecta::create<vecta::ASObject>(player.get_ptr()));
                a.toObject()->setMember("b", b);
                b.toObject()->setMember("a", a);
            }
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            player->collect();
            pauseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        state.counters["pause_ms"] = 1000.0 * pauseSeconds / static_cast<double>(state.iterations());
        state.counters["heap"] = player->getHeapSize();
    }
    vecta::closeMemoryAllocator();
}
BENCHMARK(BM_CollectorPause)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
