#pragma once
// What each engine pixel format becomes on the OpenGL ES 2.0 implementation at hand: the format a
// texture or a render target of that format is really created in, and the OpenGL values that
// upload it or allocate render-buffer storage for it. The OpenGL driver fills it once from its
// extension set; texture, render-buffer and render-target creation read it.
//
// Look-ups are single-step: a texture of format f is created in row f's texture format g and
// uploaded with row g's values. A render-target substitute g is always a render-target format of
// its own (row g's render-target format is g), so a target created in it is accepted.
#include "lumora/video/image/EPixelFormat.h"

#include <array>
#include <cstdint>

namespace lumora::video {

class SGLExtensionSet;

// One row. OpenGL values of 0 mean "none".
struct SGLPixelFormat {
    uint16_t TextureFormat = EPF_COUNT;      // E_PIXEL_FORMAT; EPF_COUNT: not supported
    uint16_t RenderTargetFormat = EPF_COUNT; // E_PIXEL_FORMAT; EPF_COUNT: not supported
    uint32_t InternalFormat = 0;             // glTexImage2D's internal format, or the compressed format
    uint32_t Format = 0;                     // upload format
    uint32_t Type = 0;                       // upload type
    uint32_t RenderBufferFormat = 0;         // glRenderbufferStorage's format
};

class SGLPixelFormatTable {
public:
    // Every row not supported.
    SGLPixelFormatTable() = default;

    // Sets every row from the extensions present; rows it has no use for stay not supported.
    void fill(const SGLExtensionSet& extensions);

    // Row of `format`; a value outside the formats gives a not-supported row.
    const SGLPixelFormat& operator[](E_PIXEL_FORMAT format) const;

private:
    std::array<SGLPixelFormat, EPF_COUNT> Rows{};
};

} // namespace lumora::video
