#pragma once
// The tetrahedra ("volumes") of a three-dimensional blend space, and which one holds a point.
// The box around them is cut into n x n x n cells, about one mean volume each; each cell lists
// the volumes whose bounding boxes touch it. Each volume keeps its barycentric coordinates at
// the box's eight corners, from which those at any point follow by trilinear interpolation.
//
// A grid read from a database record whose counts or indices do not fit its data is refused
// with a logged error and left empty. A grid whose volumes have no volume at all gets no cells
// (queries then solve exactly); the cell count per axis is capped.
#include "lumora/collada/file/Ref.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector3d.h"
#include "lumora/core/vector4d.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace lumora::res {
class File;
}

namespace lumora::collada {

// One volume of a blend space: its parameter entry and, per vertex, the weights of its four clips.
struct SAnimationVolume {
    std::uint32_t ParamIndex = 0;
    core::vector4df Weights[4] = {core::vector4df(1, 0, 0, 0), core::vector4df(0, 1, 0, 0),
                                  core::vector4df(0, 0, 1, 0), core::vector4df(0, 0, 0, 1)};
};
static_assert(sizeof(SAnimationVolume) == 68 && std::is_trivially_copyable_v<SAnimationVolume>);

// Vertex k gives clip k the weight 1.
extern const core::vector4df VolumeDefaultWeights[4];

namespace parametric_animation_set {

struct SBarycentricGrid3D {
    std::int32_t Counts[3];
    float Min[3];
    float Max[3];
    std::uint32_t VolumeCount;
    res::Ref<std::uint8_t> Volumes; // VolumeCount x 244-byte volumes
    std::uint32_t Unused44;
    res::Ref<std::uint8_t> Cells;   // counts' product x {count, reference to indices}
};
static_assert(sizeof(SBarycentricGrid3D) == 52);

} // namespace parametric_animation_set

class CBarycentricGrid3d : public IReferenceCounted {
public:
    struct SVolume {
        SAnimationVolume Volume;
        core::vector3df Vertices[4];
        core::vector4df Corners[8]; // coordinates at the box corners; bit 0 max x, 1 max y, 2 max z

        core::vector4df getBarycentricCoord(const core::vector3df& p) const;
        core::vector4df getBarycentricCoord(float u, float v, float w) const;
        float getVolume() const;
    };
    static_assert(sizeof(SVolume) == 244);

    static constexpr int MaxCellsPerAxis = 64;

    CBarycentricGrid3d() = default;
    CBarycentricGrid3d(const res::File& file, const parametric_animation_set::SBarycentricGrid3D& record)
    {
        load(file, record);
    }

    bool load(const res::File& file, const parametric_animation_set::SBarycentricGrid3D& record);
    void add(const SAnimationVolume& volume, const core::vector3df& v0, const core::vector3df& v1,
             const core::vector3df& v2, const core::vector3df& v3);
    void clear()
    {
        Volumes.clear();
        Cells.clear();
    }
    void build();

    // The first volume (of the point's cell, or of all without cells) whose coordinates at p
    // are all >= 0, or null.
    const SVolume* get(const core::vector3df& p, core::vector4df& barycentric) const;
    int getCellID(const core::vector3df& p, float& u, float& v, float& w) const;

    int getCellCount(int axis) const { return Counts[axis]; }
    const core::vector3df& getMin() const { return Min; }
    const core::vector3df& getMax() const { return Max; }
    const core::vector3df& getCellSize() const { return CellSize; }
    const std::vector<SVolume>& getVolumes() const { return Volumes; }
    bool hasCells() const { return !Cells.empty(); }
    const std::vector<std::uint32_t>& getCell(int id) const { return Cells[static_cast<std::size_t>(id)]; }

private:
    int Counts[3] = {0, 0, 0};
    core::vector3df Min{0.0f, 0.0f, 0.0f};
    core::vector3df Max{0.0f, 0.0f, 0.0f};
    core::vector3df Extent{0.0f, 0.0f, 0.0f};
    core::vector3df CellSize{0.0f, 0.0f, 0.0f};
    std::vector<SVolume> Volumes;
    std::vector<std::vector<std::uint32_t>> Cells;
};

} // namespace lumora::collada
