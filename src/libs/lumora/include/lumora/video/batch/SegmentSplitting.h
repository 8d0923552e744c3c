#pragma once
// Cutting one draw into spatially compact segments before the batch driver appends them:
// the draw's triangles (any triangle-based primitive type, unpacked to a list first) become
// boxes, the boxes are grouped into clusters by a uniform grid or by a kd-tree, and each
// cluster becomes a segment of its own, with new vertex and index buffers holding only the
// vertices its triangles use (each once).
//
// Draws come from scene files: indices and positions are read only inside their buffers, and a
// draw that cannot be read is kept whole.
#include "lumora/core/aabbox3d.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace lumora::video {

class IVideoDriver;

// A triangle of a draw: its number within the draw and its box. Its position is the box's centre.
struct STriangleElement {
    unsigned Index = 0;
    core::aabbox3d<float> Box;
};

bool lessThanPlane(const STriangleElement& e, float value, int axis);
float distanceKdTree(const STriangleElement& e, const core::aabbox3d<float>& box);
float distanceKdTree(const STriangleElement& a, const STriangleElement& b);
float distanceKdTree(const STriangleElement& e, float value, int axis);
// The same number and the same six box coordinates.
bool sameKdElement(const STriangleElement& a, const STriangleElement& b);
// Equal numbers.
bool operator==(const STriangleElement& a, const STriangleElement& b);

// Cluster key to triangle numbers, in insertion order; visited in ascending key order.
using SClusterMap = std::map<unsigned, std::vector<unsigned>>;

// Clusters of about verticesPerCluster / 3 + 1 triangles: repeatedly the triangle farthest from
// the box's centre with its nearest neighbours. Nothing for verticesPerCluster 0.
void kdTreeClustering(SClusterMap& clusters, const std::vector<STriangleElement>& elements,
                      unsigned verticesPerCluster, const core::aabbox3d<float>& box);
// One cluster per occupied grid cell (cell = floor of the centre over the cell size per axis;
// an axis of size 0 is not divided), keys 0, 1, ... in ascending cell order.
void spatialGridClustering(SClusterMap& clusters, const std::vector<STriangleElement>& elements,
                           const core::vector3d<float>& cellSize);

// The triangles of a draw as a 16-bit index list (three per triangle, relative to the index
// data, not moved by the vertex start) with one element per triangle, and the box of all of
// them. False, with a logged error, when the draw has no 16-bit indices, no three-float
// positions, or indices or positions outside their buffers.
bool getTriangleElements(const CVertexStreams& streams, const CPrimitiveStream& primitives,
                         std::vector<std::uint16_t>& triangles, std::vector<STriangleElement>& elements,
                         core::aabbox3d<float>& box);

// Whether the streams with a buffer are one interleaved vertex: the same stride for all, and
// the last attribute ends within one stride of the smallest offset (given back in minOffset).
bool isVertexStreamHomolaced(const CVertexStreams& streams, std::uint32_t& minOffset);

// One cluster as a segment: new streams over a new vertex buffer with the cluster's distinct
// vertices, and a triangle list over a new index buffer. triangles is the draw's index list
// from getTriangleElements. False when a vertex lies outside a source buffer.
struct SClusterSegment {
    boost::intrusive_ptr<CVertexStreams> Streams;
    CPrimitiveStream Primitives;
};
bool buildClusterSegment(IVideoDriver& driver, const CVertexStreams& streams, const std::vector<std::uint16_t>& triangles,
                         const std::vector<unsigned>& cluster, SClusterSegment& segment);

} // namespace lumora::video
