#pragma once
// Irradiance files: "MIhS", u32 version, i32 volume count, then per volume the minimum and
// maximum corners, the spacing and the blend distance (f32) and its samples, 27 f32 each
// (nine spherical-harmonics coefficients of red, then green, then blue), x fastest, then y,
// then z. The reader derives the samples per axis from box and spacing; samplesFor gives the
// count it expects.
#include <cstdint>
#include <vector>

namespace vntools {

struct IrradianceVolume {
    float min[3] = {0, 0, 0};
    float max[3] = {1, 1, 1};
    float spacing = 1.0f;
    float blendDistance = 1.0f;
    // 27 floats per sample; fewer or more than samplesFor() writes a damaged file.
    std::vector<float> samples;
};

struct IrradianceFile {
    std::uint32_t magic = 0x5368494Du;
    std::uint32_t version = 2;
    // Written as given; -1 writes the number of volumes.
    std::int32_t count = -1;
    std::vector<IrradianceVolume> volumes;
};

// Samples per axis and in all, as readers derive them.
int irradianceAxisSize(float minimum, float maximum, float spacing);
std::int64_t samplesFor(const IrradianceVolume& volume);
// A volume whose samples are all filled by fill(x, y, z, coefficientIndex) (index 0 to 26).
IrradianceVolume makeIrradianceVolume(const float min[3], const float max[3], float spacing, float blendDistance,
                                      float (*fill)(int x, int y, int z, int element));

std::vector<unsigned char> writeIrradianceFile(const IrradianceFile& file);

} // namespace vntools
