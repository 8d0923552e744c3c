/*
 * Writes images and textures as DDS files. Both public write methods pass writeTextureDesc as a
 * function pointer to shared helpers, so the two kinds of source end in the same header code. That
 * function translates the texture description into flags, capability bits and channel masks,
 * writes the header in one piece and then leaves the pixels to writeLevelData.
 */
#include "lumora/video/image/CImageWriterDDS.h"

#include "video/image/DDSFormats.h"

#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora::video {

namespace {

namespace pf = pixel_format;
using namespace dds;

} // namespace

bool CImageWriterDDS::isAWriteableFileExtension(const char* fileName) const
{
    return fileName != nullptr && (std::strstr(fileName, ".dds") != nullptr || std::strstr(fileName, ".DDS") != nullptr);
}

bool CImageWriterDDS::writeTextureDesc(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                       std::uint32_t faceCount, std::uint32_t levelCount)
{
    // The format is checked against EPF_COUNT before it is used to look up its description, and
    // nothing has been written to the file when this fails.
    if (file == nullptr || desc.Size.Width <= 0 || desc.Size.Height <= 0 || desc.Format >= EPF_COUNT)
        return false;
    auto const width = static_cast<std::uint32_t>(desc.Size.Width);
    auto const height = static_cast<std::uint32_t>(desc.Size.Height);
    // A depth of 0 counts as 1, so flat textures need not set it.
    std::uint32_t const depth = std::max<std::uint32_t>(desc.Depth, 1);
    const auto& d = pf::detail::getDesc(desc.Format);

    std::uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    std::uint32_t caps = DDSCAPS_TEXTURE;
    std::uint32_t caps2 = 0;
    if (desc.Type == ETT_3D)
        caps2 |= DDSCAPS2_VOLUME;
    if (desc.Type == ETT_CUBE_MAP) {
        // Replaces the values set so far instead of adding to them, so it has to come before the
        // mipmap bit is added to caps below.
        caps = DDSCAPS_TEXTURE | DDSCAPS_COMPLEX;
        caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    }
    if (depth > 1)
        flags |= DDSD_DEPTH;
    std::uint32_t mipmaps = 0;
    if (desc.HasMipmaps) {
        flags |= DDSD_MIPMAPCOUNT;
        caps |= DDSCAPS_MIPMAP;
        // The largest of the three dimensions decides the count, since a full chain goes on
        // halving until that one reaches 1.
        mipmaps = 1 + highestBit(std::max({width, height, depth}));
    }

    std::uint32_t pixelFlags = 0;
    // A nonzero code identifies the format by itself, and bits and masks stay zero. With zero, a
    // reader has to recognise the format from its bit count and channel masks.
    std::uint32_t const code = fourCCOfFormat(desc.Format);
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint32_t bits = 0;
    if (code != 0) {
        flags |= DDSD_LINEARSIZE;
        pixelFlags = DDPF_FOURCC;
    } else {
        flags |= DDSD_PITCH;
        bits = d.BitsPerPixel;
        if (d.Flags & pf::EPFF_LUMINANCE) {
            // The reader takes the luminance from the red mask.
            pixelFlags |= DDPF_LUMINANCE;
            masks[0] = d.Masks[0];
        }
        // Two-channel formats are left out here, so luminance with alpha is described by its
        // luminance and alpha flags without claiming to be RGB.
        if (d.ChannelCount > 2) {
            pixelFlags |= DDPF_RGB;
            masks[0] = d.Masks[0];
            masks[1] = d.Masks[1];
            masks[2] = d.Masks[2];
        }
        if (d.Flags & pf::EPFF_ALPHA) {
            pixelFlags |= DDPF_ALPHAPIXELS | DDPF_ALPHA;
            masks[3] = d.Masks[3];
        }
    }
    // The field has two meanings: the size of the whole top level for compressed formats, the
    // length of one row for the others.
    std::uint32_t const pitchOrSize = (d.Flags & pf::EPFF_COMPRESSED)
        ? pf::computeSizeInBytes(desc.Format, width, height, depth)
        : pf::computePitch(desc.Format, width);

    std::vector<std::uint8_t> header;
    vnf::ByteWriter w(header);
    // The order of the calls is the file layout: 4 bytes of magic, 28 of sizes and flags, 44
    // reserved, 32 for the pixel format block and 20 for the capabilities, 128 in total. The 32
    // that opens the pixel format block is that block's own size.
    w.bytes("DDS ").u32(HeaderSize).u32(flags).u32(height).u32(width).u32(pitchOrSize).u32(depth).u32(mipmaps);
    w.zeros(44);
    w.u32(32).u32(pixelFlags).u32(code).u32(bits).u32(masks[0]).u32(masks[1]).u32(masks[2]).u32(masks[3]);
    w.u32(caps).u32(caps2).u32(0).u32(0).u32(0);
    if (!writeAll(file, header.data(), static_cast<std::uint32_t>(header.size())))
        return false;
    return writeLevelData(file, desc, levels, faceCount, levelCount);
}

bool CImageWriterDDS::writeImage(io::IWriteFile* file, CImage* image, std::uint32_t) const
{
    return writeImageLevels(file, image, &writeTextureDesc);
}

bool CImageWriterDDS::writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                   std::uint32_t) const
{
    return writeTextureLevels(file, texture, &writeTextureDesc);
}

IImageWriter* createImageWriterDDS()
{
    return new CImageWriterDDS();
}

} // namespace lumora::video
