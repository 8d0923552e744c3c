/*
 * Reads DDS files in two ways: as data for a texture, and as a CImage in memory. For a texture,
 * loadTextureHeader describes what the file holds, then loadTextureData hands the bytes to
 * loadData with a CDataInfo that says how they lie. loadImage stands alone and takes only
 * DXT-compressed files. These three parse the header afresh through readHeader, which seeks by
 * itself, so they keep no state between calls and do not depend on the file's position beforehand.
 */
#include "lumora/video/image/CImageLoaderDDS.h"

#include "video/image/ImageBits.h"

#include "video/image/DDSFormats.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumora::video {

namespace {

namespace pf = pixel_format;
using namespace dds;

// Describes the file's layout to loadData. It lives on the stack of loadTextureData, so it is
// valid only during that call.
class CDataInfo : public IImageLoader::IDataInfo {
public:
    CDataInfo(std::uint32_t size, std::uint32_t skipped, std::uint32_t pitch0)
        : Size(size), Skipped(skipped), Pitch0(pitch0)
    {
    }
    std::uint32_t getFileDataSize() const override { return Size; }
    // The header holds a single pitch, for the top level, so lower levels report 0.
    std::uint32_t getFilePitch(std::uint32_t level) const override { return level == 0 ? Pitch0 : 0; }
    std::uint32_t getFaceStartOffset() const override { return Skipped; }
    bool isLittleEndian() const override { return true; }
    bool needsFlip() const override { return false; }

private:
    std::uint32_t Size;
    std::uint32_t Skipped;
    std::uint32_t Pitch0;
};

// The file's pixel format; EPF_UNKNOWN (logged) when it names none.
E_PIXEL_FORMAT fileFormat(const CImageLoaderDDS::SHeader& h, io::IReadFile* file)
{
    // A FourCC takes precedence: when its flag is set the masks are not looked at, even if the
    // code turns out to be unknown.
    if (h.PixelFormatFlags & DDPF_FOURCC) {
        E_PIXEL_FORMAT const format = formatOfFourCC(h.FourCC);
        if (format == EPF_UNKNOWN) {
            // Byte i counts from the low end, so 0x31545844 prints as D, X, T, 1.
            auto c = [&](int i) { return static_cast<char>((h.FourCC >> (8 * i)) & 0xFF); };
            os::Printer::logf(ELL_ERROR, "loading %s: unknown FourCC -- %c%c%c%c", file->getFileName(), c(0), c(1),
                              c(2), c(3));
        }
        return format;
    }
    // Masks whose flag is missing stay 0, so an alpha-only file is looked up as (0, 0, 0, a).
    std::uint32_t r = 0, g = 0, b = 0;
    // Luminance is looked up as one mask shared by three channels: a RedMask of 0xFF gives (0xFF,
    // 0xFF, 0xFF, a).
    if (h.PixelFormatFlags & DDPF_LUMINANCE)
        r = g = b = h.RedMask;
    else if (h.PixelFormatFlags & DDPF_RGB)
        r = h.RedMask, g = h.GreenMask, b = h.BlueMask;
    std::uint32_t const a = (h.PixelFormatFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? h.AlphaMask : 0;
    E_PIXEL_FORMAT const format = pf::getFormat(r, g, b, a);
    if (format == EPF_UNKNOWN)
        os::Printer::logf(ELL_ERROR, "loading %s: unknown pixel format (0x%08x, 0x%08x, 0x%08x, 0x%08x)",
                          file->getFileName(), r, g, b, a);
    return format;
}

} // namespace

bool CImageLoaderDDS::isALoadableFileExtension(const char* fileName) const
{
    return fileName != nullptr && std::strstr(fileName, ".dds") != nullptr;
}

// Reads from the current position, so the file must stand at its start; it is left four bytes
// further on.
bool CImageLoaderDDS::isALoadableFileFormat(io::IReadFile* file) const
{
    if (file == nullptr)
        return false;
    unsigned char magic[4];
    return file->read(magic, 4) == 4 && std::memcmp(magic, "DDS ", 4) == 0;
}

// Seeks past the four magic bytes without comparing them and leaves the file at byte 128.
// loadImage reads its pixel data from there without a seek of its own, so a change to the amount
// read here moves its data too.
bool CImageLoaderDDS::readHeader(io::IReadFile* file, SHeader& h) const
{
    unsigned char bytes[HeaderSize];
    if (!file->seek(4) || file->read(bytes, HeaderSize) != static_cast<int>(HeaderSize))
        return false;
    vnf::ByteReader r(bytes, sizeof bytes);
    h.Size = r.u32();
    h.Flags = r.u32();
    h.Height = r.u32();
    h.Width = r.u32();
    h.PitchOrLinearSize = r.u32();
    h.Depth = r.u32();
    h.MipMapCount = r.u32();
    // Eleven reserved words lie between the mipmap count and the pixel format block.
    r.skip(44);
    h.PixelFormatSize = r.u32();
    h.PixelFormatFlags = r.u32();
    h.FourCC = r.u32();
    h.BitsPerPixel = r.u32();
    h.RedMask = r.u32();
    h.GreenMask = r.u32();
    h.BlueMask = r.u32();
    h.AlphaMask = r.u32();
    h.Caps = r.u32();
    h.Caps2 = r.u32();
    if (h.Size != HeaderSize || h.PixelFormatSize != 32)
        return false;
    // Sizes that no texture or image can take are not worth reading on.
    return h.Width != 0 && h.Height != 0 && h.Width <= 0x7FFFFFFF && h.Height <= 0x7FFFFFFF;
}

// Fills desc step by step, so after a false return it may be partly written.
bool CImageLoaderDDS::loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const
{
    SHeader h;
    if (file == nullptr || !readHeader(file, h))
        return false;
    if (h.Caps2 & DDSCAPS2_CUBEMAP) {
        if ((h.Caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES) {
            os::Printer::logf(ELL_ERROR, "loading %s: partial cube map not supported", file->getFileName());
            return false;
        }
        desc.Type = ETT_CUBE_MAP;
    } else {
        desc.Type = (h.Caps2 & DDSCAPS2_VOLUME) ? ETT_3D : ETT_2D;
    }
    desc.Layout = ETL_LINEAR;
    desc.Size = core::dimension2d<int>(static_cast<int>(h.Width), static_cast<int>(h.Height));
    // The depth field counts only when its flag is set; otherwise 1 keeps it from affecting the
    // expected mipmap count.
    desc.Depth = (h.Flags & DDSD_DEPTH) ? h.Depth : 1;
    desc.HasMipmaps = h.MipMapCount > 1;
    if (desc.HasMipmaps) {
        // The longest side decides the chain: 256x64 with depth 1 gives 1 + 8 = 9 levels. The
        // file's count includes the top level.
        std::uint32_t const expected = 1 + static_cast<std::uint32_t>(
            std::max({highestBit(h.Width), highestBit(h.Height), highestBit(desc.Depth)}));
        if (h.MipMapCount != expected) {
            os::Printer::logf(ELL_ERROR, "loading %s: only complete mipmap chains are supported; expected %u, got %u",
                              file->getFileName(), expected, h.MipMapCount);
            return false;
        }
    }
    desc.Format = fileFormat(h, file);
    return desc.Format != EPF_UNKNOWN;
}

bool CImageLoaderDDS::loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                      const STextureDesc& desc) const
{
    SHeader h;
    if (file == nullptr || !texture || !readHeader(file, h))
        return false;
    E_PIXEL_FORMAT const format = fileFormat(h, file);
    if (format == EPF_UNKNOWN)
        return false;
    // desc may ask for a smaller size than the file's top level; skipped then receives the bytes
    // of the larger levels to pass over.
    std::uint64_t skipped = 0;
    if (!getSkippedLevelBytes(format, h.Width, h.Height, h.MipMapCount != 0, desc.Size, skipped))
        return false;
    // The start of level 1 in the texture equals the byte size of level 0. The comparison holds
    // only if both sides describe the same level in the same format, hence the tests for skipped
    // levels and for a differing texture format.
    if (skipped == 0 && (h.Flags & DDSD_LINEARSIZE) && texture->getPixelFormat() == format
        && h.PitchOrLinearSize != texture->getLevelOffset(1)) {
        os::Printer::logf(ELL_ERROR, "loading %s: level 0 size mismatch", file->getFileName());
        return false;
    }
    // Signed 64-bit arithmetic lets a shortfall show as zero or less instead of wrapping: 1152
    // bytes with 1024 skipped leave 1152 - 128 - 1024 = 0, which is refused. The upper limit is
    // what CDataInfo's 32-bit size can hold.
    std::int64_t const dataSize = static_cast<std::int64_t>(file->getSize()) - 128 - static_cast<std::int64_t>(skipped);
    if (dataSize <= 0 || dataSize > 0xFFFFFFFFll)
        return false;

    // The size stays the one asked for, while format, mipmaps and depth are taken from the file,
    // since these describe the bytes to be read.
    STextureDesc fileDesc = desc;
    fileDesc.Format = format;
    fileDesc.HasMipmaps = h.MipMapCount > 1;
    fileDesc.Depth = (h.Flags & DDSD_DEPTH) ? h.Depth : 1;
    // The pitch field describes the file's top level: it says nothing of a level read in its place.
    std::uint32_t const pitch = (h.Flags & DDSD_PITCH) && skipped == 0 ? h.PitchOrLinearSize : 0;
    CDataInfo info(static_cast<std::uint32_t>(dataSize), static_cast<std::uint32_t>(skipped), pitch);
    return loadData(file, info, fileDesc, texture);
}

boost::intrusive_ptr<CImage> CImageLoaderDDS::loadImage(io::IReadFile* file) const
{
    SHeader h;
    if (file == nullptr || !readHeader(file, h))
        return nullptr;
    if ((h.Flags & DDSD_CAPS) == 0 || (h.Flags & DDSD_PIXELFORMAT) == 0)
        return nullptr;
    // Only a depth that is both flagged and nonzero marks a volume here.
    if (h.Depth != 0 && (h.Flags & DDSD_DEPTH)) {
        os::Printer::log("UNSUPORTED DDS FORMAT TEXTURE", ELL_ERROR);
        return nullptr;
    }
    // Uncompressed files are refused on this path, although fileFormat can match their masks for
    // textures.
    if ((h.PixelFormatFlags & DDPF_FOURCC) == 0) {
        os::Printer::log("UNKNOWN DDS FORMAT TEXTURE", ELL_ERROR);
        return nullptr;
    }
    E_PIXEL_FORMAT format;
    if (h.FourCC == vnf::FourCC("DXT1")) {
        os::Printer::log("DDS : EPF_DXT1 format", ELL_INFORMATION);
        format = EPF_COMPRESSED_RGBA_S3TC_DXT1;
    } else if (h.FourCC == vnf::FourCC("DXT2") || h.FourCC == vnf::FourCC("DXT3")) {
        // DXT2 shares the block layout of DXT3 and differs only in having premultiplied alpha, so
        // one format serves both.
        os::Printer::log("DDS : EPF_DXT3 format", ELL_INFORMATION);
        format = EPF_COMPRESSED_RGBA_S3TC_DXT3;
    } else if (h.FourCC == vnf::FourCC("DXT4") || h.FourCC == vnf::FourCC("DXT5")) {
        // DXT4 relates to DXT5 in the same way.
        os::Printer::log("DDS : EPF_DXT5 format", ELL_INFORMATION);
        format = EPF_COMPRESSED_RGBA_S3TC_DXT5;
    } else {
        return nullptr;
    }
    // For 64x16 the chain is 1 + 6 = 7 levels. A count of 0 becomes 1 and a count of 12 becomes 7;
    // the chain cannot exceed 31, so the narrowing to 8 bits loses nothing.
    std::uint32_t const chain = 1 + static_cast<std::uint32_t>(std::max(highestBit(h.Width), highestBit(h.Height)));
    std::uint32_t const levels = std::clamp<std::uint32_t>(h.MipMapCount, 1, chain);
    std::uint32_t const size =
        pf::computeSizeInBytes(format, h.Width, h.Height, static_cast<std::uint8_t>(levels), false);
    // The levels must be in the file before a block of their size is made.
    if (size == pf::SizeOverflow || file->getSize() < 128 || size > static_cast<std::uint64_t>(file->getSize() - 128)) {
        os::Printer::log("corrupt DDS file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    // Freed here if the read fails; otherwise the image takes it over.
    auto* block = new (std::nothrow) unsigned char[size];
    if (block == nullptr)
        return nullptr;
    if (file->read(block, size) != static_cast<int>(size)) {
        os::Printer::log("corrupt DDS file", file->getFileName(), ELL_ERROR);
        delete[] block;
        return nullptr;
    }
    // The image counts the levels below the top one, so a chain of 7 is passed as 6.
    return boost::intrusive_ptr<CImage>(new CImage(
        format, core::dimension2d<int>(static_cast<int>(h.Width), static_cast<int>(h.Height)), block, size,
        levels - 1, true, true));
}

IImageLoader* createImageLoaderDDS()
{
    return new CImageLoaderDDS();
}

} // namespace lumora::video
