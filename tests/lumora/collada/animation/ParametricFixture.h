#pragma once
// Blend spaces over generated databases: a character scene (a hip with a hand), four
// animation files that move the hand from a start to an end position, and parametric sets
// whose controller blocks are laid out from blend spaces built in memory.
#include "PlayerFixture.h"
#include "lumora/collada/animation/CParametricController3d.h"
#include "lumora/collada/animation/IParametricController2d.h"

#include <cstring>

namespace animtest {

using core::vector3df;
using vntools::lsdb::Blob;

// The hand's relative position at the start and at the end of animation file k.
inline const vector3df HandStart[4] = {{0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
inline const vector3df HandEnd[4] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}};
inline const vector3df HipPosition{1, 2, 3};

// Clip 0 "half" ends half way, clip 1 "full" at the last key.
inline Db WalkDatabase(int k)
{
    const vector3df& s = HandStart[k];
    const vector3df& e = HandEnd[k];
    Db db = KeyedDatabase({KeyTrack{"hand", 1, 3, {0, 1000}, {{s.X, s.Y, s.Z}, {e.X, e.Y, e.Z}}}}, false, 0, 1000);
    db.Clips = {{"half", 0, 500}, {"full", 0, 1000}};
    return db;
}

inline std::string WalkName(int k)
{
    return "walk" + std::to_string(k) + ".lsdb";
}

// The scene every set lives in.
inline Db HeroDatabase()
{
    SceneNodeDesc hip = NodeDesc("hip", {NodeDesc("hand")});
    hip.Position[0] = HipPosition.X;
    hip.Position[1] = HipPosition.Y;
    hip.Position[2] = HipPosition.Z;
    return SceneOf({hip});
}

template <class T>
std::string Raw(const T* data, std::size_t count)
{
    return std::string(reinterpret_cast<const char*>(data), sizeof(T) * count);
}

inline std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string out;
    for (std::uint32_t w : words)
        out += Raw(&w, 1);
    return out;
}

inline std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Cell records (count, reference to indices) with their index arrays linked.
template <class Grid>
Blob CellsBlob(const Grid& grid, int cellCount)
{
    Blob cells;
    for (int id = 0; id < cellCount; ++id) {
        const auto& indices = grid.getCell(id);
        cells.Bytes += Words({static_cast<std::uint32_t>(indices.size()), 0});
        if (!indices.empty())
            cells.Links.push_back({static_cast<std::uint32_t>(8 * id) + 4, Blob{Raw(indices.data(), indices.size()), {}}});
    }
    return cells;
}

// A three-dimensional block: each volume's quad names entries of the set's clip list.
inline Blob Block3d(const CParametricController3d& built, const std::vector<std::int32_t>& quads)
{
    const CBarycentricGrid3d& g = built.getGrid();
    const int n[3] = {g.getCellCount(0), g.getCellCount(1), g.getCellCount(2)};
    Blob b;
    b.Bytes = Words({static_cast<std::uint32_t>(quads.size() / 4), 0});
    b.Bytes += Words({static_cast<std::uint32_t>(n[0]), static_cast<std::uint32_t>(n[1]), static_cast<std::uint32_t>(n[2]),
                      Bits(g.getMin().X), Bits(g.getMin().Y), Bits(g.getMin().Z), Bits(g.getMax().X),
                      Bits(g.getMax().Y), Bits(g.getMax().Z), static_cast<std::uint32_t>(g.getVolumes().size()), 0,
                      0, 0});
    b.Links.push_back({4, Blob{Raw(quads.data(), quads.size()), {}}});
    b.Links.push_back({8 + 40, Blob{Raw(g.getVolumes().data(), g.getVolumes().size()), {}}});
    b.Links.push_back({8 + 48, CellsBlob(g, n[0] * n[1] * n[2])});
    return b;
}

// A two-dimensional block of a projection with its six floats; each triangle names three
// entries of the set's clip list.
inline Blob Block2d(std::uint32_t projection, const float parameters[6], const IParametricController2d& built,
                    const std::vector<std::int32_t>& triangles)
{
    const auto& g = built.getGrid();
    Blob b;
    b.Bytes = Words({projection, 0, static_cast<std::uint32_t>(triangles.size() / 3), 0});
    b.Bytes += Words({static_cast<std::uint32_t>(g.getCellsAcross()), static_cast<std::uint32_t>(g.getCellsDown()),
                      Bits(g.getMin().X), Bits(g.getMin().Y), Bits(g.getMax().X), Bits(g.getMax().Y),
                      static_cast<std::uint32_t>(g.getElements().size()), 0, 0, 0});
    b.Links.push_back({4, Blob{Raw(parameters, 6), {}}});
    b.Links.push_back({12, Blob{Raw(triangles.data(), triangles.size()), {}}});
    b.Links.push_back({16 + 28, Blob{Raw(g.getElements().data(), g.getElements().size()), {}}});
    b.Links.push_back({16 + 36, CellsBlob(g, g.getCellsAcross() * g.getCellsDown())});
    return b;
}

inline const vector3df UnitTetrahedron[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// One unit tetrahedron at the default weights.
inline Blob UnitVolumeBlock(const std::vector<std::int32_t>& quad)
{
    CParametricController3d built;
    const int none[4] = {0, 0, 0, 0};
    built.addVolume(none, none, UnitTetrahedron, VolumeDefaultWeights);
    built.setup();
    return Block3d(built, quad);
}

inline vntools::lsdb::ParametricSet::ControllerDesc Controller(const std::string& id, std::int32_t kind, Blob data)
{
    vntools::lsdb::ParametricSet::ControllerDesc c;
    c.Id = id;
    c.Kind = kind;
    c.Data = std::move(data);
    return c;
}

inline vntools::lsdb::Animator Player(float scale = 1)
{
    vntools::lsdb::Animator a;
    a.Kind = 0;
    a.TimeScale = scale;
    return a;
}

inline vntools::lsdb::Animator Blender(std::int32_t kind, const std::string& name,
                                       std::vector<vntools::lsdb::Animator> children)
{
    vntools::lsdb::Animator a;
    a.Kind = 2;
    a.HasBlender = true;
    a.BlenderKind = kind;
    a.BlenderName = name;
    a.Children = std::move(children);
    return a;
}

} // namespace animtest
