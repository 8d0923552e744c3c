#pragma once
// Helpers of static batching: writing one draw's triangles into a batch index buffer, copying
// and comparing material parameters between materials, cloning one technique of a renderer
// into a renderer of its own, and quantising a mesh buffer's vertices to 16-bit and 8-bit
// attributes (a stored value q stands for q x scale + offset, see CVertexStreams).
#include "lumora/core/vector2d.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::scene {
class CMeshBuffer;
}

namespace lumora::video {
class CMaterial;
class CMaterialRenderer;
class CMaterialRendererManager;
class CPrimitiveStream;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::core {

// Writes primitives [first, first + count) of source as a 16-bit triangle list into the index
// buffer of destination from triangle destinationTriangle on, every index moved by indexOffset
// (kept to 16 bits). Without an index buffer, vertex v of the source run is vertex
// VertexStart + v. Answers the bytes written; 0, with a logged error, when either side's
// indices would lie outside its buffer or a buffer cannot be mapped.
unsigned overridePrimitiveStream(const video::CPrimitiveStream& source, unsigned first, unsigned count,
                                 video::CPrimitiveStream& destination, unsigned destinationTriangle,
                                 unsigned indexOffset);

// Copies the elements the two parameters share (the smaller array size) by the source's value
// type; a destination that does not take the value keeps its own. Types ubyte, float2x2 and
// float3x3 are not copied. False only when either parameter does not exist.
bool copyParameter(video::CMaterial& destination, unsigned short destinationId, const video::CMaterial& source,
                   unsigned short sourceId);
// The same from a global parameter of the destination renderer's driver.
bool copyGlobalParameter(video::CMaterial& destination, unsigned short destinationId, unsigned short globalId);
// Equal array sizes, equal value types and equal elements: integers, colours, floats and
// matrices exactly, textures and lights by identity, float colours within 1e-6 per channel.
bool compareParameter(const video::CMaterial& a, unsigned short idA, const video::CMaterial& b, unsigned short idB);
// Pairs the parameters the first passes of the two materials' current techniques bind, stage
// by stage and position by position, and copies each pair whose ids both name a parameter.
void copyMaterialParameters(video::CMaterial& destination, const video::CMaterial& source);
// The same with the techniques given.
void copyMaterialParameters(video::CMaterial& destination, unsigned char destinationTechnique,
                            const video::CMaterial& source, unsigned char sourceTechnique);

// Registers in manager a renderer called name with one technique, "ZeTechnique", holding the
// first pass of the given technique, every parameter of the source renderer and the same
// bindings (texture-derived ones are derived again by the builder). Null when nothing could
// be built.
boost::intrusive_ptr<video::CMaterialRenderer> cloneMaterialRenderer(const video::CMaterialRenderer& renderer,
                                                                     unsigned char technique,
                                                                     video::CMaterialRendererManager& manager,
                                                                     const char* name);

// A new mesh buffer over new vertex buffers: texture coordinates as shorts with a scale and
// offset, normals as shorts or bytes, positions as shorts with a scale and offset when
// positionsAsShort; other attributes keep their type. The index buffer is shared. Null, with
// a logged error, when a source stream's vertices lie outside its buffer.
boost::intrusive_ptr<scene::CMeshBuffer> createQuantizedBuffer(const scene::CMeshBuffer& meshBuffer,
                                                               bool normalsAsShort, bool positionsAsShort,
                                                               video::IVideoDriver* driver);

// n unit vectors (three floats each) to three signed values of T: x times 127 for char, 32767
// for short, truncated toward zero (saturating outside the type's range).
template <class T>
void quantize(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n);

// n vectors to signed 16-bit values over their range: scale = (max - min) / 65535 and
// offset = (max + min) / 2 per component, value = (v - offset) / scale truncated toward zero.
// A component whose range is empty has scale 0 and quantises to 0.
void quantizeScaleOffset(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n,
                         vector2d<float>& scale, vector2d<float>& offset);
void quantizeScaleOffset(const void* in, unsigned inStride, void* out, unsigned outStride, unsigned n,
                         vector3d<float>& scale, vector3d<float>& offset);

} // namespace lumora::core
