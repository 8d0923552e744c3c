/*
 * Translates between DDS codes and pixel formats by searching one table from the top in both
 * directions, and holds the constants of the DDS header. Since both directions share the table, a
 * new row changes reading and writing together.
 */
#pragma once
// The DDS four-character codes and the formats they stand for, shared by reader and writer.
// The writer uses the first code listed for a format.
#include "lumora/video/image/EPixelFormat.h"
#include "vnf/base/FourCC.h"

#include <cstdint>

namespace lumora::video::dds {

struct SFourCCFormat {
    std::uint32_t Code;
    E_PIXEL_FORMAT Format;
};

// Order matters where a format appears twice: a DXT2 file loads as the DXT3 format, which is then
// written as DXT3, because that row stands first.
inline constexpr SFourCCFormat FourCCFormats[] = {
    {vnf::FourCC("DXT1"), EPF_COMPRESSED_RGBA_S3TC_DXT1},
    {vnf::FourCC("DXT3"), EPF_COMPRESSED_RGBA_S3TC_DXT3},
    {vnf::FourCC("DXT2"), EPF_COMPRESSED_RGBA_S3TC_DXT3},
    {vnf::FourCC("DXT5"), EPF_COMPRESSED_RGBA_S3TC_DXT5},
    {vnf::FourCC("DXT4"), EPF_COMPRESSED_RGBA_S3TC_DXT5},
    {vnf::FourCC("PTC2"), EPF_COMPRESSED_RGBA_PVRTC_2BPP},
    {vnf::FourCC("PTC4"), EPF_COMPRESSED_RGBA_PVRTC_4BPP},
    {vnf::FourCC("ETC0"), EPF_COMPRESSED_RGB8_ETC},
    {vnf::FourCC("ATC "), EPF_COMPRESSED_ATC_RGB},
    {vnf::FourCC("ATCA"), EPF_COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA},
    {vnf::FourCC("ATCI"), EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA},
    {vnf::FourCC("ATI1"), EPF_COMPRESSED_3DC_X},
    {vnf::FourCC("ATI2"), EPF_COMPRESSED_3DC_XY},
};

inline E_PIXEL_FORMAT formatOfFourCC(std::uint32_t code)
{
    for (const SFourCCFormat& f : FourCCFormats)
        if (f.Code == code)
            return f.Format;
    return EPF_UNKNOWN;
}

// 0 when the format has no code.
inline std::uint32_t fourCCOfFormat(E_PIXEL_FORMAT format)
{
    // The RGB variant of DXT1 has no row and so yields 0; only the RGBA variant maps to a code.
    for (const SFourCCFormat& f : FourCCFormats)
        if (f.Format == format)
            return f.Code;
    return 0;
}

// Header flags, pixel format flags and caps.
enum : std::uint32_t {
    // Values repeat between the prefixes: 0x1000 is both DDSD_PIXELFORMAT and DDSCAPS_TEXTURE.
    // Test a constant only against the header field of its own group.
    DDSD_CAPS = 0x1,
    DDSD_HEIGHT = 0x2,
    DDSD_WIDTH = 0x4,
    DDSD_PITCH = 0x8,
    DDSD_PIXELFORMAT = 0x1000,
    DDSD_MIPMAPCOUNT = 0x20000,
    DDSD_LINEARSIZE = 0x80000,
    DDSD_DEPTH = 0x800000,
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_RGB = 0x40,
    DDPF_LUMINANCE = 0x20000,
    DDSCAPS_COMPLEX = 0x8,
    DDSCAPS_TEXTURE = 0x1000,
    DDSCAPS_MIPMAP = 0x400000,
    DDSCAPS2_CUBEMAP = 0x200,
    DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00,
    DDSCAPS2_VOLUME = 0x200000,
};

inline constexpr std::uint32_t Magic = vnf::FourCC("DDS ");
// Leaves out the four magic bytes in front, so the header ends at byte 128 of the file.
inline constexpr std::uint32_t HeaderSize = 124;

} // namespace lumora::video::dds
