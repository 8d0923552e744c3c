// The CPU cost of the post-effect stack per frame on the null driver: three effects and a
// default effect, PreDraw and PostDraw around an empty scene (goal: under 2% of a 60 Hz frame,
// 16.7 ms). "FrameShare" reports the cost as a share of that frame.
#include "Effects/PostEffects.h"

#include "lumora/core/Init.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CNullDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace lumora;

namespace {

void PostEffectStackFrame(benchmark::State& state)
{
    lumora::init();
    {
        boost::intrusive_ptr<video::IVideoDriver> driver(
            new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr)));
        boost::intrusive_ptr<scene::CSceneManager> manager(
            new scene::CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr));
        PostEffects effects(manager.get());
        effects.ActivateEffect(PostEffects::Bloom, 2);
        effects.ActivateEffect(PostEffects::Blur, 1);
        effects.ActivateEffect(PostEffects::Filter, 0);
        effects.ActivateDefaultEffect(PostEffects::Null);
        const auto start = std::chrono::steady_clock::now();
        std::int64_t frames = 0;
        for (auto _ : state) {
            driver->beginScene();
            effects.PreDraw(false);
            effects.PreDraw(true);
            effects.PostDraw(true);
            effects.PostDraw(false);
            driver->endScene();
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["FrameShare"] = frames ? seconds / double(frames) / (1.0 / 60.0) : 0.0;
    }
    lumora::exit();
}
BENCHMARK(PostEffectStackFrame);

} // namespace

BENCHMARK_MAIN();
