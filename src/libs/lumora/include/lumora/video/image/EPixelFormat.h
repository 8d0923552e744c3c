#pragma once
// The pixel layouts the engine knows. Byte-aligned formats are named in memory byte order
// (R8G8B8A8 is the bytes R, G, B, A); packed 16- and 32-bit formats from the most significant bit of
// their little-endian word (R5G6B5 has red in bits 11-15). EPF_UNKNOWN (49) is "no format".
#include <cstdint>

namespace lumora::video {

enum E_PIXEL_FORMAT : uint32_t {
    EPF_L8 = 0,
    EPF_L16,
    EPF_A8,
    EPF_A8L8,
    EPF_L8A8,
    EPF_R5G6B5,
    EPF_A4R4G4B4,
    EPF_R4G4B4A4,
    EPF_A1R5G5B5,
    EPF_R5G5B5A1,
    EPF_R8G8B8,            // 10
    EPF_B8G8R8,
    EPF_A8R8G8B8,
    EPF_B8G8R8A8,
    EPF_R8G8B8A8,
    EPF_A8B8G8R8,
    EPF_A2B10G10R10,
    EPF_COMPRESSED_RGB_S3TC_DXT1,
    EPF_COMPRESSED_RGBA_S3TC_DXT1,
    EPF_COMPRESSED_RGBA_S3TC_DXT3,
    EPF_COMPRESSED_RGBA_S3TC_DXT5, // 20
    EPF_COMPRESSED_RGB_PVRTC_2BPP,
    EPF_COMPRESSED_RGBA_PVRTC_2BPP,
    EPF_COMPRESSED_RGB_PVRTC_4BPP,
    EPF_COMPRESSED_RGBA_PVRTC_4BPP,
    EPF_COMPRESSED_RGB_PVRTCII_2BPP,
    EPF_COMPRESSED_RGBA_PVRTCII_2BPP,
    EPF_COMPRESSED_RGB_PVRTCII_4BPP,
    EPF_COMPRESSED_RGBA_PVRTCII_4BPP,
    EPF_COMPRESSED_RGB8_ETC,
    // A second value with the same name and layout; PVR files without alpha in the ETC code map here.
    EPF_COMPRESSED_RGB8_ETC_2, // 30
    EPF_COMPRESSED_RGB8_A4_ETC,
    EPF_COMPRESSED_ATC_RGB,
    EPF_COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA,
    EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA,
    EPF_COMPRESSED_3DC_X,
    EPF_COMPRESSED_3DC_XY,
    EPF_RGB16F,
    EPF_RGBA16F,
    EPF_RGB32F,
    EPF_RGBA32F, // 40
    EPF_LF,      // one 32-bit float channel (luminance)
    EPF_DEPTH16,
    EPF_DEPTH24,
    EPF_DEPTH32,
    EPF_DEPTH24_STENCIL8,
    EPF_STENCIL1,
    EPF_STENCIL4,
    EPF_STENCIL8,
    EPF_COUNT, // 49
    EPF_UNKNOWN = EPF_COUNT,
};

// 50 entries: the 49 names in value order, then null.
const char* const* getStringsInternal(E_PIXEL_FORMAT*);

} // namespace lumora::video
