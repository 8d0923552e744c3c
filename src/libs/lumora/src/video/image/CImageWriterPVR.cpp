/*
 * Writes images and textures as PVR files: a 52-byte header, then the level data. writeImage and
 * writeTexture pass writeTextureDesc as a callback to the base class helpers, which gather the
 * level pointers and call it with a filled description. It turns the format into flags, checks the
 * sizes, writes the header and leaves the levels to writeLevelData. Its format and size checks
 * come before the first write, so a refusal there leaves the file untouched.
 */
#include "lumora/video/image/CImageWriterPVR.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

// Pixel type code with the alpha and twiddled bits; 0xFFFFFFFF when PVR has no code.
std::uint32_t flagsOf(E_PIXEL_FORMAT format)
{
    // The entries use only the low byte, 0x0200 and 0x8000, which leaves 0x100 and 0x1000 free for
    // writeTextureDesc to add. Formats with and without alpha can share a type code: both DXT1
    // entries are 0x20, and 0x8000 tells them apart.
    switch (format) {
    case EPF_L8: return 0x0007;
    case EPF_L16: return 0x003B;
    case EPF_A8: return 0x8039;
    case EPF_L8A8: return 0x8008;
    case EPF_R5G6B5: return 0x0002;
    case EPF_A4R4G4B4: return 0x8000;
    case EPF_R4G4B4A4: return 0x8010;
    case EPF_A1R5G5B5: return 0x8001;
    case EPF_R5G5B5A1: return 0x8011;
    case EPF_R8G8B8: return 0x0004;
    case EPF_B8G8R8A8: return 0x8005;
    case EPF_RGBA16F: return 0x8056;
    case EPF_RGB32F: return 0x8053;
    case EPF_RGBA32F: return 0x8050;
    case EPF_R8G8B8A8: return 0x8012;
    case EPF_A2B10G10R10: return 0x802A;
    case EPF_COMPRESSED_RGB_S3TC_DXT1: return 0x0020;
    case EPF_COMPRESSED_RGBA_S3TC_DXT1: return 0x8020;
    case EPF_COMPRESSED_RGBA_S3TC_DXT3: return 0x8021;
    case EPF_COMPRESSED_RGBA_S3TC_DXT5: return 0x8023;
    case EPF_COMPRESSED_RGB_PVRTC_2BPP: return 0x020C;
    case EPF_COMPRESSED_RGBA_PVRTC_2BPP: return 0x820C;
    case EPF_COMPRESSED_RGB_PVRTC_4BPP: return 0x020D;
    case EPF_COMPRESSED_RGBA_PVRTC_4BPP: return 0x820D;
    case EPF_COMPRESSED_RGB8_ETC: return 0x0036;
    case EPF_COMPRESSED_RGB8_ETC_2: return 0x0060;
    case EPF_COMPRESSED_RGB8_A4_ETC: return 0x8060;
    default: return 0xFFFFFFFFu;
    }
}

} // namespace

bool CImageWriterPVR::isAWriteableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".pvr") != nullptr || std::strstr(fileName, ".PVR") != nullptr);
}

bool CImageWriterPVR::writeTextureDesc(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                       std::uint32_t faceCount, std::uint32_t levelCount)
{
    std::uint32_t flags = flagsOf(desc.Format);
    if (flags == 0xFFFFFFFFu) {
        os::Printer::logf(ELL_ERROR, "Pixel format %0x04u not supported by PVR", static_cast<unsigned>(desc.Format));
        return false;
    }
    // Sizes are signed in the description, so they must be positive before the casts below make
    // them unsigned.
    if (file == nullptr || desc.Size.Width <= 0 || desc.Size.Height <= 0)
        return false;
    auto const width = static_cast<std::uint32_t>(desc.Size.Width);
    auto const height = static_cast<std::uint32_t>(desc.Size.Height);
    std::uint32_t const depth = std::max<std::uint32_t>(desc.Depth, 1);
    // Counts the levels below level 0, not all levels: 256x64 gives 8 here, while the size
    // computation below is asked for 9.
    std::uint32_t const mipmaps = desc.HasMipmaps ? highestBit(std::max({width, height, depth})) : 0;
    if (desc.HasMipmaps)
        flags |= 0x100;
    // Without the cube bit the reader would take six faces for one and refuse the file.
    if (desc.Type == ETT_CUBE_MAP)
        flags |= 0x1000;
    // Covers one face with its chain; the number of faces has its own field at the end of the
    // header.
    std::uint32_t const dataSize =
        pf::computeSizeInBytes(desc.Format, width, height, static_cast<std::uint8_t>(mipmaps + 1), false);
    if (dataSize == pf::SizeOverflow)
        return false;
    const auto& d = pf::detail::getDesc(desc.Format);

    std::vector<std::uint8_t> header;
    vnf::ByteWriter w(header);
    // Height goes before width. The first field states the header's own length: seven values, four
    // masks, the tag and the face count are 13 fields of 4 bytes, 52 in all, so a field added here
    // must change it.
    w.u32(52).u32(height).u32(width).u32(mipmaps).u32(flags).u32(dataSize).u32(d.BitsPerPixel);
    w.u32(d.Masks[0]).u32(d.Masks[1]).u32(d.Masks[2]).u32(d.Masks[3]);
    w.bytes("PVR!").u32(faceCount);
    if (!writeAll(file, header.data(), static_cast<std::uint32_t>(header.size())))
        return false;
    return writeLevelData(file, desc, levels, faceCount, levelCount);
}

bool CImageWriterPVR::writeImage(io::IWriteFile* file, CImage* image, std::uint32_t) const
{
    return writeImageLevels(file, image, &writeTextureDesc);
}

bool CImageWriterPVR::writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                   std::uint32_t) const
{
    return writeTextureLevels(file, texture, &writeTextureDesc);
}

IImageWriter* createImageWriterPVR()
{
    return new CImageWriterPVR();
}

} // namespace lumora::video
