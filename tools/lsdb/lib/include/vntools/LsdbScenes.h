#pragma once
// Scene databases for construction tests and benchmarks: meshes of unit quads and visual
// scenes whose nodes instance them.
#include "vntools/LsdbWriter.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

// Appends the floats' bytes (the machine's order, as the engine reads them).
void PutFloats(std::string& out, std::initializer_list<float> values);
// The bytes of an array of plain values: key data arrays.
template <class T>
std::string ArrayBytes(std::vector<T> const& values)
{
    std::string out(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// `groups` quads of side 2 facing +Z, group g centred at x = 3g, each its own primitive group
// (two triangles, 16-bit indices). Vertices interleave position, normal and texture
// coordinates (32 bytes): sources 0, 1 and 2.
Mesh QuadsMesh(int groups);

// One quad of side 2 facing +Z whose vertices interleave position, texture coordinates and
// normal (32 bytes; sources 0, 1 and 2): the layout particle meshes are baked in.
Mesh ParticleQuadMesh();

// An instance of geometry `url` ("#id") with one material per index in `materials`.
Instance GeometryInstance(const std::string& url, std::initializer_list<std::int32_t> materials);

// A visual scene "scene" with one top node per instance kind 1 to 15 (ids "kind1".."kind15"),
// the geometry node "kind3" holding a child "child", and a billboard node "board"; geometry
// "quads" (two groups), materials "m0" and "m1", a camera, a light, an emitter, a Nimbus
// emitter, a force, coronas and a morph controller.
Database EveryInstanceDatabase();

// `nodes` top nodes "n<i>", each instancing the geometry "quad" with material "m0".
Database ManyNodesDatabase(int nodes);

// A character of interchangeable skinned parts: rows of unit quads whose lower corners follow
// the joint "hip" and upper corners the joint "knee" (a child of the hip), offered by a modular
// skin instance on node "character" in the categories "head" (#head of 1 quad, #helmet of 2;
// default #head), "arm" (#armA of 1 quad with material m1, #armB of `bigQuads` quads from
// x 5; default #armB) and "hat" (#head again, default naming nothing), plus `extraCategories`
// categories past the table. Materials m0 and m1 are alike.
Database ModularCharacterDatabase(int bigQuads, std::uint32_t extraCategories);

// An animation of material `material`'s diffuse colour under the engine's parameter name
// "__lumora_Diffuse_color": RGBA bytes per key, key times in milliseconds, held from key to key
// unless `interpolate`. Its key times are array `timesArray` of the key data, its values array
// `valuesArray`; ColorKeyArrays writes both.
Animation MaterialColorAnimation(const std::string& id, const std::string& material, std::int32_t timesArray,
                                 std::int32_t valuesArray, bool interpolate = false);
// The two key data arrays of a colour animation: times (ms) and RGBA colours, one per key.
std::pair<std::string, std::string> ColorKeyArrays(const std::vector<std::int32_t>& times,
                                                   const std::vector<std::array<std::uint8_t, 4>>& colours);

// Adds a track moving node `target` (its id) in a straight line from `from` to `to` over
// [0, lengthMs] (two linear keys). Key data is kept per time range, not per track, in the form
// the players read: one segment spanning [0, lengthMs] whose two arrays are the key times all
// its tracks share and their values interleaved key by key, each track at its own offset.
void AddTranslationTrack(Database& d, const std::string& target, const std::array<float, 3>& from,
                         const std::array<float, 3>& to, std::int32_t lengthMs);

// EveryInstanceDatabase with particle tracks: the emitters draw with material "m0", whose
// colour and texture transform are animated, and the Nimbus emitter has speed- and size-scale
// curves over life (the size curve of one float, which does not fit its use).
Database ParticleTracksDatabase();

} // namespace vntools::lsdb

namespace vntools::lsdb {

// name -> bytes of the seed files of the scene construction fuzz target.
std::vector<std::pair<std::string, std::string>> SceneCorpus();

} // namespace vntools::lsdb
