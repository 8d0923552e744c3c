#pragma once
// The engine's render-state enumerations as OpenGL values: one table each, shared by the
// driver's setters, a material pass's state and the Flash renderer's blending, so all send the
// same value for an entry.
// A table has exactly one row an entry; "Separate" and anything past it have no OpenGL state.
#include "lumora/video/driver/EBufferTypes.h"
#include "lumora/video/driver/ECompareFunc.h"
#include "lumora/video/driver/ERenderStateTypes.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <iterator>

namespace lumora::video::gltables {

inline constexpr GLenum BlendFactor[] = {GL_ZERO,
                                         GL_ONE,
                                         GL_SRC_COLOR,
                                         GL_ONE_MINUS_SRC_COLOR,
                                         GL_SRC_ALPHA,
                                         GL_ONE_MINUS_SRC_ALPHA,
                                         GL_DST_COLOR,
                                         GL_ONE_MINUS_DST_COLOR,
                                         GL_DST_ALPHA,
                                         GL_ONE_MINUS_DST_ALPHA,
                                         GL_CONSTANT_COLOR,
                                         GL_ONE_MINUS_CONSTANT_COLOR,
                                         GL_CONSTANT_ALPHA,
                                         GL_ONE_MINUS_CONSTANT_ALPHA,
                                         GL_SRC_ALPHA_SATURATE};
inline constexpr GLenum BlendEquation[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT,
                                           GL_MAX_EXT};
inline constexpr GLenum FaceSide[] = {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK};
inline constexpr GLenum CompareFunc[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                         GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
inline constexpr GLenum StencilOp[] = {GL_KEEP, GL_ZERO,      GL_REPLACE, GL_INCR,
                                       GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
inline constexpr GLenum FaceWinding[] = {GL_CCW, GL_CW};
// A buffer type's binding target; 0 for the types OpenGL ES 2.0 cannot bind.
inline constexpr GLenum BufferTarget[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, 0, 0, 0, 0};

static_assert(std::size(BlendFactor) == EBF_SEPARATE);
static_assert(std::size(BlendEquation) == EBE_SEPARATE);
static_assert(std::size(FaceSide) == EFS_FRONT_AND_BACK + 1);
static_assert(std::size(CompareFunc) == ECF_ALWAYS + 1);
static_assert(std::size(StencilOp) == ESO_SEPARATE);
static_assert(std::size(FaceWinding) == EFW_CW + 1);
static_assert(std::size(BufferTarget) == EBT_COUNT);

// Whether value has a row in table: a set of a value past it is ignored.
template <std::size_t N>
constexpr bool inTable(const GLenum (&)[N], unsigned value)
{
    return value < N;
}

// An entry's OpenGL value; the caller has checked it lies in the table.
constexpr GLenum glValue(E_BLEND_FACTOR v) { return BlendFactor[v]; }
constexpr GLenum glValue(E_BLEND_EQUATION v) { return BlendEquation[v]; }
constexpr GLenum glValue(E_FACE_SIDE v) { return FaceSide[v]; }
constexpr GLenum glValue(E_COMPARE_FUNC v) { return CompareFunc[v]; }
constexpr GLenum glValue(E_STENCIL_OP v) { return StencilOp[v]; }
constexpr GLenum glValue(E_FACE_WINDING v) { return FaceWinding[v]; }

} // namespace lumora::video::gltables
