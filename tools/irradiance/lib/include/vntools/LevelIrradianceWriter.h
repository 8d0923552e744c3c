#pragma once
// The game's level irradiance files ("ShIM"): i32 version, from version 3 a 132-byte default
// point, i32 volume count, then per volume an i32 id (version 3 and up), the minimum and maximum
// corners and the spacing (f32), an i32 set count (version 5 and up) and per set an i32 set
// number (version 4 and up) and its points. A point is 33 f32: 27 spherical-harmonics
// coefficients (red 0-8, green 0-8, blue 0-8), the peak direction and the peak colour. The
// reader derives the points per set from box and spacing (levelPointsFor).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vntools {

using LevelIrradiancePoint = std::array<float, 33>;

struct LevelIrradianceSet {
    std::int32_t number = 0;
    std::vector<LevelIrradiancePoint> points;
};

struct LevelIrradianceVolume {
    std::int32_t id = 0;
    float min[3] = {0, 0, 0};
    float max[3] = {1, 1, 1};
    float spacing = 1.0f;
    // Written as given; -1 writes the number of sets.
    std::int32_t setCount = -1;
    std::vector<LevelIrradianceSet> sets;
};

struct LevelIrradianceFile {
    char magic[4] = {'S', 'h', 'I', 'M'};
    std::int32_t version = 5;
    LevelIrradiancePoint defaultPoint{};
    // Written as given; -1 writes the number of volumes.
    std::int32_t count = -1;
    std::vector<LevelIrradianceVolume> volumes;
};

// Points per set as the reader derives them (1 for a spacing of 0).
std::int64_t levelPointsFor(const LevelIrradianceVolume& volume);
// A point whose every coefficient 0 is the colour (the same light from all directions).
LevelIrradiancePoint levelAmbientPoint(float red, float green, float blue);
std::vector<unsigned char> writeLevelIrradianceFile(const LevelIrradianceFile& file);

} // namespace vntools
