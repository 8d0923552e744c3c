#pragma once
// Procedural meshes: a square plane, a cube, a UV sphere, a cone, a cylinder, an arrow (cylinder
// shaft and cone head) and a tiled plane with sine-shaped hills. Each is a new CMesh whose parts
// are 16-bit indexed triangle lists over one interleaved vertex buffer, with its box
// recalculated. Every triangle (a, b, c) is wound so that (b - a) x (c - a) points out of the
// solid, and along +Y for the flat meshes.
//
// The attribute mask (bit n for E_VERTEX_ATTRIBUTE n) decides the vertex layout; Position is
// always present. Position, TexCoord0, Normal and Color0 are written when the mask has them;
// other attributes of the mask get their place in the record and stay zero.
//
// Every creator answers null (and logs) without a driver, for a tessellation or tile count of
// 0, and when the vertices would not fit 16-bit indices.
#include "lumora/core/dimension2d.h"
#include "lumora/video/driver/EBufferTypes.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/mesh/IMesh.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

// Size s: the square (-s/2, 0, -s/2)-(s/2, 0, s/2) facing +Y.
boost::intrusive_ptr<IMesh> createPlaneMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float size,
                                            const video::SColor& colour, video::E_BUFFER_USAGE usage);
// Edge length size around the origin, 24 vertices (4 per face), opaque white.
boost::intrusive_ptr<IMesh> createCubeMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float size,
                                           video::E_BUFFER_USAGE usage);
// segmentsX around, segmentsY from pole to pole (each at least 2, together kept within 16-bit
// indices). Each ring carries a seam vertex with u = 1.
boost::intrusive_ptr<IMesh> createSphereMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                             std::uint32_t segmentsX, std::uint32_t segmentsY,
                                             video::E_BUFFER_USAGE usage);
// Base ring of 2 x tessellation vertices in the XZ plane, apex at (apexShift, length, 0).
boost::intrusive_ptr<IMesh> createConeMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                           float length, std::uint32_t tessellation, const video::SColor& colour,
                                           const video::SColor& baseColour, float apexShift,
                                           video::E_BUFFER_USAGE usage);
// From y = 0 to y = length; the top ring is moved by topShift along X.
boost::intrusive_ptr<IMesh> createCylinderMesh(std::uint32_t attributeMask, video::IVideoDriver* driver, float radius,
                                               float length, std::uint32_t tessellation, const video::SColor& colour,
                                               bool closeTop, float topShift, video::E_BUFFER_USAGE usage);
// Two parts: an open cylinder up to cylinderHeight, then a cone up to height.
boost::intrusive_ptr<IMesh> createArrowMesh(std::uint32_t attributeMask, video::IVideoDriver* driver,
                                            std::uint32_t cylinderTessellation, std::uint32_t coneTessellation,
                                            float height, float cylinderHeight, float cylinderRadius,
                                            float coneRadius, video::SColor cylinderColour, video::SColor coneColour,
                                            video::E_BUFFER_USAGE usage);
// tileCount tiles of tileSize centred on the origin, in client memory only; heights follow
// sin(x) x cos(z) with hillCount hills per axis. Normals are per triangle, not averaged.
boost::intrusive_ptr<IMesh> createHillPlaneMesh(std::uint32_t attributeMask, video::IVideoDriver* driver,
                                                const core::dimension2d<float>& tileSize,
                                                const core::dimension2d<unsigned int>& tileCount,
                                                const boost::intrusive_ptr<video::CMaterial>& material,
                                                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap,
                                                float hillHeight, const core::dimension2d<float>& hillCount,
                                                const core::dimension2d<float>& textureRepeat);
// Terrain from height maps is not built in: always null.
boost::intrusive_ptr<IMesh> createTerrainMesh(const boost::intrusive_ptr<video::CImage>& texture,
                                              const boost::intrusive_ptr<video::CImage>& heightmap,
                                              const core::dimension2d<float>& stretchSize, float maxHeight,
                                              video::IVideoDriver* driver,
                                              const core::dimension2d<int>& defaultVertexBlockSize,
                                              bool debugBorders);

} // namespace lumora::scene
