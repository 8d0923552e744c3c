// Irradiance files over arbitrary bytes: loaded whole or refused, then every volume sampled
// inside, around and far from its box in each blending mode, and turned into shader constants.
#include "lumora/irradiance/CIrradianceManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace lumora;
using namespace lumora::irradiance;

namespace {

volatile float Sink;

void touch(const SIrradianceParameters& p)
{
    Sink = Sink + p.cAr.W + p.cBb.X + p.cC.Z;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIrradianceManager manager(nullptr);
    if (!manager.loadFromMemory(data, size, "fuzz.irr", core::vector3d<float>(0.0f, 0.0f, 0.0f))) {
        if (manager.getVolumeCount() != 0)
            std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < manager.getVolumeCount() && i < 8; ++i) {
        const CIrradianceVolume& v = *manager.getVolumeAt(i);
        const core::aabbox3d<float>& box = v.getBox();
        const core::vector3d<float> probes[] = {box.MinEdge, box.MaxEdge, box.getCenter(),
                                                box.MaxEdge + core::vector3d<float>(v.getSpacing(), 1.0f, 1.0f),
                                                box.MinEdge - core::vector3d<float>(1e30f, 0.5f, 0.5f)};
        for (std::uint8_t flags : {0, 8, 1 | 2 | 8, 1 | 4 | 8})
            for (const core::vector3d<float>& p : probes) {
                manager.setFlags(flags);
                touch(manager.getParameters(p));
            }
    }
    return 0;
}
