#pragma once
// The one entry point that turns a rectangle of pixels of one format into another: equal formats
// are copied (or flipped), pairs sharing a component type are swizzled, packed and luminance pairs
// go through the channel converters, compressed sources are decompressed. Refusals log one error
// line and answer false without writing anything.
#include <cstdint>

#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video::pixel_format {

// Pitches are bytes from one row to the next; 0 means the format's natural pitch for width.
// source and destination may be the same address (in place); no other overlap is supported.
// With flip, source row 0 lands in destination row height - 1. For block-compressed formats width
// and height are in pixels.
bool convert(E_PIXEL_FORMAT sourceFormat, const void* source, uint32_t sourcePitch,
             E_PIXEL_FORMAT destinationFormat, void* destination, uint32_t destinationPitch, uint32_t width,
             uint32_t height, bool flip);

} // namespace lumora::video::pixel_format
