#pragma once
// Bounding boxes of strided vertex positions stored in any vertex value type. data points at
// the first vertex's first component; vertex k starts stride * k bytes after it, and the caller
// guarantees that every vertex read lies inside its mapping. Integer types are compared in their
// own type and converted to float once at the end. No dequantisation: callers that store
// quantised positions scale and offset the box themselves.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/video/driver/EVertexAttributes.h"

namespace lumora::video {

// Components beyond the third are ignored, missing ones count as 0. No vertex gives the zero box;
// a value type past Float leaves box as it was. With stride 0 only the first vertex counts.
void computeBoundingBox(void const* data, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType, unsigned componentCount,
                        unsigned stride, unsigned vertexCount, core::aabbox3d<float>& box);

// The same for positions transformed by matrix (storage order, translation in 12-14); only
// Float positions are handled, any other type leaves box as it was.
void computeBoundingBoxWithTransformation(void const* data, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                                          unsigned componentCount, unsigned stride, unsigned vertexCount,
                                          core::aabbox3d<float>& box, core::CMatrix4<float> const& matrix);

} // namespace lumora::video
