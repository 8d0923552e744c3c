#pragma once
// Scene databases for level-of-detail and morphing tests: LOD controllers with meshes per
// level, and morph controllers over quads moved per target, including damaged ones.
#include "vntools/LsdbWriter.h"

namespace vntools::lsdb {

// QuadsMesh(groups) with every position moved by (dx, dy, dz) and every normal set to normal.
Mesh MovedQuadsMesh(int groups, float dx, float dy, float dz, const float normal[3] = nullptr);

// Geometries "near" (two quads), "mid" and "far" (one quad each, "far" moved 10 along +X),
// materials "m0" and "m1", and LOD controllers "lod" (by distance, three levels: thresholds 10
// and 100, hysteresis 1 and 5), "lodp" (by projected area, two levels) and "lodbad" (four
// levels with one threshold). Top nodes:
//   "lodmesh"  kind 14 of "lod": near, mid, far;
//   "lodlate"  kind 14 of "lod": a controller that is missing, then mid (starts at level 1);
//   "lodbad"   kind 14 of "lodbad": near;
//   "lodnode"  kind 15 of "lod": main node "coarse" (far), extra node "fine" (near) and one
//              child level whose main node "middle" shows mid.
Database LodDatabase();

// Geometries "base" (two quads with normals +Z), "t1" (moved by (0, 0, 4), normals +Y), "t2"
// (moved by (8, 0, 0), normals +X) and "short" (group 1 has three vertices); material "m0".
// Morph controllers:
//   "morph"     base "#base", targets t1 and t2 with `weights`, the given method;
//   "onbase"    base "#morph" (a morph of a morph), target t1 with weight 1, relative;
//   "badcount"  a target count far past the file's end;
//   "badverts"  target "short";
//   "badbase"   base "#nothing";
//   "loopa" and "loopb": each the other's base.
// Top nodes "n-<id>" each instance their controller with material m0 on both buffers.
Database MorphDatabase(std::uint32_t method, float w1, float w2);

} // namespace vntools::lsdb
