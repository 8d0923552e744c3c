#include "lumora/video/image/EPixelFormat.h"

namespace lumora::video {

namespace {

// Saved texture attributes and log lines carry these texts, so they stay as they are, including the
// repeated ETC name and the clipped ATC name.
const char* const PixelFormatNames[EPF_COUNT + 1] = {
    "L8",
    "L16",
    "A8",
    "A8L8",
    "L8A8",
    "R5G6B5",
    "A4R4G4B4",
    "R4G4B4A4",
    "A1R5G5B5",
    "R5G5B5A1",
    "R8G8B8",
    "B8G8R8",
    "A8R8G8B8",
    "B8G8R8A8",
    "R8G8B8A8",
    "A8B8G8R8",
    "A2B10G10R10",
    "COMPRESSED_RGB_S3TC_DXT1",
    "COMPRESSED_RGBA_S3TC_DXT1",
    "COMPRESSED_RGBA_S3TC_DXT3",
    "COMPRESSED_RGBA_S3TC_DXT5",
    "COMPRESSED_RGB_PVRTC_2BPP",
    "COMPRESSED_RGBA_PVRTC_2BPP",
    "COMPRESSED_RGB_PVRTC_4BPP",
    "COMPRESSED_RGBA_PVRTC_4BPP",
    "COMPRESSED_RGB_PVRTCII_2BPP",
    "COMPRESSED_RGBA_PVRTCII_2BPP",
    "COMPRESSED_RGB_PVRTCII_4BPP",
    "COMPRESSED_RGBA_PVRTCII_4BPP",
    "COMPRESSED_RGB8_ETC",
    "COMPRESSED_RGB8_ETC",
    "COMPRESSED_RGB8_A4_ETC",
    "COMPRESSED_ATC_RGB",
    "COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA",
    "OMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA",
    "COMPRESSED_3DC_X",
    "COMPRESSED_3DC_XY",
    "RGB16F",
    "RGBA16F",
    "RGB32F",
    "RGBA32F",
    "EPF_LF",
    "DEPTH16",
    "DEPTH24",
    "DEPTH32",
    "DEPTH24_STENCIL8",
    "STENCIL1",
    "STENCIL4",
    "STENCIL8",
    nullptr,
};

} // namespace

const char* const* getStringsInternal(E_PIXEL_FORMAT*)
{
    return PixelFormatNames;
}

} // namespace lumora::video
