#pragma once
// A regular grid of irradiance samples over a box: sample (x, y, z) sits at the box's minimum
// corner plus (x, y, z) times the spacing; x runs fastest in memory, then y, then z. Positions
// between samples blend the eight around them; a volume still counts within its blend
// distance outside its box.
#include "lumora/core/aabbox3d.h"
#include "lumora/irradiance/CIrradiancePoint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vnf {
class ByteReader;
}

namespace lumora::irradiance {

class CIrradianceVolume {
public:
    // Samples per axis, as irradiance files imply them: (int)(extent / spacing + 0.5) + 1.
    static int axisSize(float minimum, float maximum, float spacing);

    // Sizes from the box and spacing, every sample zero. The caller keeps the spacing positive
    // and the sample count reasonable (as the file reader checks).
    CIrradianceVolume(const core::aabbox3d<float>& box, float spacing, float blendDistance);

    // One volume of an irradiance file: corners, spacing, blend distance and the samples, the
    // corners moved by offset. Null when the record is damaged (a spacing that is not a
    // positive number, a box inside out, or more samples than the bytes left hold); the reader
    // is then failed.
    static std::unique_ptr<CIrradianceVolume> fromDataStream(vnf::ByteReader& in, const core::vector3d<float>& offset);

    // Indices are clamped into the grid.
    const CIrradiancePoint& getPoint(int x, int y, int z) const;
    // Indices must lie in the grid.
    void setPoint(int x, int y, int z, const CIrradiancePoint& point);
    // Distance from p to the box; 0 inside.
    float getDistance(const core::vector3d<float>& p) const;
    bool isInside(const core::vector3d<float>& p) const { return Box.isPointInside(p); }
    // The trilinear blend of the eight samples around p.
    CIrradiancePoint getLinearPoint(const core::vector3d<float>& p) const;

    const core::aabbox3d<float>& getBox() const { return Box; }
    float getSpacing() const { return Spacing; }
    float getBlendDistance() const { return BlendDistance; }
    int getSizeX() const { return SizeX; }
    int getSizeY() const { return SizeY; }
    int getSizeZ() const { return SizeZ; }
    int getPointCount() const { return PointCount; }

private:
    std::vector<CIrradiancePoint> Points;
    core::aabbox3d<float> Box;
    float Spacing;
    int SizeX, SizeY, SizeZ;
    int PointCount;
    float BlendDistance;
};

} // namespace lumora::irradiance
