#pragma once
// Pixel routines beyond a per-pixel format change: palette expansion, a clipped copy of a
// rectangle between two images of any formats, and box-filter scaling with conversion on both
// sides. Like convert they hold no state and work on caller memory; temporaries are freed
// before returning.
#include <cstdint>

#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video::pixel_format {

// Rows of packed palette indices (most significant bits first, each row from the top of its own
// first byte) into pixels of paletteFormat (1, 2 or 4 bytes); palette holds 2^bitsPerIndex
// entries. False (logged) for the same address, an index width other than 0, 1, 2, 4 or 8, or
// another palette entry size.
bool unpackPalettized(const void* source, uint32_t sourcePitch, uint8_t bitsPerIndex, E_PIXEL_FORMAT paletteFormat,
                      const void* palette, void* destination, uint32_t destinationPitch, uint32_t width,
                      uint32_t height, bool flip);

// Copies sourceRect (right and bottom exclusive) of the source to destinationPos, clipped to
// clipRect (absent: the whole destination) and to both images. PVRTC sources copy whole blocks
// into their own format only.
void copy(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch, core::dimension2d<int> sourceSize,
          void* destination, E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch,
          core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos, core::rect<int> sourceRect,
          const core::rect<int>* clipRect);
void copy(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch, core::dimension2d<int> sourceSize,
          void* destination, E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch,
          core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos);

// Box-filter scaling; bias is added to each weighted sum before it is divided. Reads stay inside
// the source rectangle.
void convertScaling(const void* source, uint32_t sourceWidth, uint32_t sourceHeight, E_PIXEL_FORMAT sourceFormat,
                    uint32_t sourcePitch, void* destination, uint32_t destinationWidth, uint32_t destinationHeight,
                    E_PIXEL_FORMAT destinationFormat, uint32_t destinationPitch, int32_t bias);

// sourceRect scaled to scaledSize at destinationPos; nothing unless the scaled area lies wholly
// inside the clip rectangle (absent: the whole destination) and the rectangle inside the source.
void copyScaling(const void* source, E_PIXEL_FORMAT sourceFormat, uint32_t sourcePitch,
                 core::dimension2d<int> sourceSize, void* destination, E_PIXEL_FORMAT destinationFormat,
                 uint32_t destinationPitch, core::dimension2d<int> destinationSize, core::vector2d<int> destinationPos,
                 core::dimension2d<int> scaledSize, core::rect<int> sourceRect, const core::rect<int>* clipRect);

} // namespace lumora::video::pixel_format
