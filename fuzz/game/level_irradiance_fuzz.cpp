// The game's level irradiance files over arbitrary bytes: loaded whole or refused (default light
// only), then sampled inside, around and far from every volume.
#include "GameFuzz.h"
#include "Effects/IrradianceManager.h"
#include "Effects/IrradianceShaderHelper.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Loads light volumes, picks three probe points for each of up to eight of them, and evaluates the
// diffuse light at every probe. The results are summed into a volatile, so the compiler cannot
// drop the evaluations as unused.
volatile float Sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
    IrradianceManager manager;
    if (!manager.Load(stream)) {
        // A refused load must leave no volumes behind, not even those read before the failure.
        if (manager.GetVolumeCount() != 0)
            std::abort();
        return 0;
    }
    manager.SetSets(0, 1);
    manager.SetFactor(0.5f);
    std::vector<lumora::core::vector3d<float>> probes;
    for (std::size_t i = 0; i < manager.GetVolumeCount() && i < 8; ++i) {
        auto const& box = manager.GetVolumeAt(i).GetBox();
        // The centre lies inside the box, the next probe 50 units past its maximum X and the last
        // 450 units before its minimum X.
        probes.push_back((box.MinEdge + box.MaxEdge) * 0.5f);
        probes.push_back(box.MaxEdge + lumora::core::vector3d<float>(50, 0, 0));
        probes.push_back(box.MinEdge - lumora::core::vector3d<float>(450, 0, 0));
    }
    for (auto const& p : probes) {
        lumora::core::vector3d<float> colour;
        IrradianceShaderHelper::EvalDiffuse(manager.GetPoint(p), {0, 1, 0}, colour);
        Sink = Sink + colour.X;
    }
    return 0;
}
