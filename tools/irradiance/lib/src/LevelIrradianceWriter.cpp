/*
 * Serialises level irradiance volumes into a byte vector: small helpers append words low byte
 * first, and the writer picks the fields to include by the file's version. The grid size and
 * ambient point functions serve callers that fill a set before writing. The writer does not
 * compare a set's points with that grid size.
 */
#include "vntools/LevelIrradianceWriter.h"

#include <cmath>
#include <cstring>

namespace vntools {

namespace {

void putI32(std::vector<unsigned char>& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

void putF32(std::vector<unsigned char>& out, float f)
{
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    putI32(out, v);
}

void putPoint(std::vector<unsigned char>& out, const LevelIrradiancePoint& p)
{
    for (float f : p)
        putF32(out, f);
}

int axis(float minimum, float maximum, float spacing)
{
    // Rounds to the nearest number of steps and adds one for the far edge: 0 to 4 at spacing 4
    // gives 1 + 1 = 2 samples. Zero spacing means one sample instead of a division by zero.
    return spacing == 0.0f ? 1 : static_cast<int>((maximum - minimum) / spacing + 0.5f) + 1;
}

} // namespace

std::int64_t levelPointsFor(const LevelIrradianceVolume& v)
{
    std::int64_t n = 1;
    for (int a = 0; a < 3; ++a)
        n *= axis(v.min[a], v.max[a], v.spacing);
    return n;
}

LevelIrradiancePoint levelAmbientPoint(float red, float green, float blue)
{
    // Cancels the constant spherical harmonic, 1 / (2 sqrt(pi)), so a colour of 0.2 is stored as
    // about 0.709.
    const float twoSqrtPi = 2.0f * std::sqrt(3.14159265f);
    LevelIrradiancePoint p{};
    p[0] = red * twoSqrtPi;
    p[9] = green * twoSqrtPi;
    p[18] = blue * twoSqrtPi;
    return p;
}

std::vector<unsigned char> writeLevelIrradianceFile(const LevelIrradianceFile& file)
{
    std::vector<unsigned char> out(file.magic, file.magic + 4);
    putI32(out, file.version);
    if (file.version > 2)
        putPoint(out, file.defaultPoint);
    // A count of zero or more is written as given, even where it differs from the number of
    // volumes; a negative one stands for the real size.
    putI32(out, file.count >= 0 ? file.count : static_cast<std::int32_t>(file.volumes.size()));
    for (const LevelIrradianceVolume& v : file.volumes) {
        if (file.version >= 3)
            putI32(out, v.id);
        for (float f : v.min)
            putF32(out, f);
        for (float f : v.max)
            putF32(out, f);
        putF32(out, v.spacing);
        if (file.version >= 5)
            putI32(out, v.setCount >= 0 ? v.setCount : static_cast<std::int32_t>(v.sets.size()));
        for (const LevelIrradianceSet& s : v.sets) {
            if (file.version >= 4)
                putI32(out, s.number);
            for (const LevelIrradiancePoint& p : s.points)
                putPoint(out, p);
        }
    }
    return out;
}

} // namespace vntools
