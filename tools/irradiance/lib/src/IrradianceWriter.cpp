/*
 * Turns irradiance volumes into the bytes of a file and builds volumes from a callback.
 * makeIrradianceVolume and samplesFor share one rule for the samples per axis, so a volume built
 * here has 27 times the count samplesFor returns. The writer checks nothing and copies the fields
 * as they are.
 */
#include "vntools/IrradianceWriter.h"

#include "vnf/base/ByteWriter.h"

namespace vntools {

int irradianceAxisSize(float minimum, float maximum, float spacing)
{
    // Adding 0.5 before the cast rounds to the nearest step, and the final 1 counts both ends: 0
    // to 1 at 0.25 gives 5. The spacing must not be zero.
    return static_cast<int>((maximum - minimum) / spacing + 0.5f) + 1;
}

std::int64_t samplesFor(const IrradianceVolume& v)
{
    std::int64_t n = 1;
    for (int i = 0; i < 3; ++i)
        n *= irradianceAxisSize(v.min[i], v.max[i], v.spacing);
    return n;
}

IrradianceVolume makeIrradianceVolume(const float min[3], const float max[3], float spacing, float blendDistance,
                                      float (*fill)(int x, int y, int z, int element))
{
    IrradianceVolume v;
    for (int i = 0; i < 3; ++i) {
        v.min[i] = min[i];
        v.max[i] = max[i];
    }
    v.spacing = spacing;
    v.blendDistance = blendDistance;
    const int sx = irradianceAxisSize(min[0], max[0], spacing);
    const int sy = irradianceAxisSize(min[1], max[1], spacing);
    const int sz = irradianceAxisSize(min[2], max[2], spacing);
    for (int z = 0; z < sz; ++z)
        for (int y = 0; y < sy; ++y)
            for (int x = 0; x < sx; ++x)
                for (int e = 0; e < 27; ++e)
                    v.samples.push_back(fill(x, y, z, e));
    return v;
}

std::vector<unsigned char> writeIrradianceFile(const IrradianceFile& file)
{
    std::vector<unsigned char> out;
    vnf::ByteWriter w(out);
    w.u32(file.magic);
    w.u32(file.version);
    // Any negative count is replaced by the real number of volumes.
    w.i32(file.count >= 0 ? file.count : static_cast<std::int32_t>(file.volumes.size()));
    for (const IrradianceVolume& v : file.volumes) {
        for (float f : v.min)
            w.f32(f);
        for (float f : v.max)
            w.f32(f);
        w.f32(v.spacing);
        w.f32(v.blendDistance);
        for (float f : v.samples)
            w.f32(f);
    }
    return out;
}

} // namespace vntools
