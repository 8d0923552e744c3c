/*
 * Reads PVR files that have a 52-byte header, either as data for a texture or as a CImage in
 * memory. readHeader parses and checks the header for both uses, and formatOf turns its type code
 * into a pixel format, with a narrower choice for images. For a texture, loadTextureHeader
 * describes the contents and loadTextureData passes the bytes to loadData with a CDataInfo.
 * loadImage instead copies the first surface block into memory. The header's mipmap count leaves
 * out the top level, which shapes the level arithmetic throughout.
 */
#include "lumora/video/image/CImageLoaderPVR.h"

#include "video/image/ImageBits.h"

#include "lumora/os/Printer.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteReader.h"
#include "vnf/base/FourCC.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

// Thirteen 32-bit fields: 13 * 4 = 52 bytes.
constexpr std::uint32_t HeaderSize = 52;
constexpr std::uint32_t Magic = vnf::FourCC('P', 'V', 'R', '!');

// The format of a pixel type code; imageRoad keeps only the codes an image may be read from.
E_PIXEL_FORMAT formatOf(std::uint32_t flags, bool imageRoad)
{
    // Matters only to compressed codes that come in two variants, such as 24 or 32; the other
    // codes fix their format alone.
    bool const alpha = (flags & CImageLoaderPVR::EPVRF_ALPHA) != 0;
    switch (flags & CImageLoaderPVR::EPVRF_TYPE_MASK) {
    // Some codes are open to textures only. Code 0 is unknown on the image road, for example,
    // while code 16 works on both.
    case 0: return imageRoad ? EPF_UNKNOWN : EPF_A4R4G4B4;
    case 1: return EPF_A1R5G5B5;
    case 2: return imageRoad ? EPF_UNKNOWN : EPF_R5G6B5;
    case 19: return EPF_R5G6B5;
    case 4: return imageRoad ? EPF_UNKNOWN : EPF_R8G8B8;
    case 21: return EPF_R8G8B8;
    case 5:
    case 26: return imageRoad ? EPF_UNKNOWN : EPF_B8G8R8A8;
    case 7: return imageRoad ? EPF_UNKNOWN : EPF_L8;
    case 22: return EPF_L8;
    case 8: return imageRoad ? EPF_UNKNOWN : EPF_L8A8;
    case 23: return EPF_L8A8;
    case 12:
        // The test must come before the fallthrough: code 12 shares the result of code 24 for
        // textures, but images may use only 24.
        if (imageRoad)
            return EPF_UNKNOWN;
        [[fallthrough]];
    case 24: return alpha ? EPF_COMPRESSED_RGBA_PVRTC_2BPP : EPF_COMPRESSED_RGB_PVRTC_2BPP;
    case 13:
        if (imageRoad)
            return EPF_UNKNOWN;
        [[fallthrough]];
    case 25: return alpha ? EPF_COMPRESSED_RGBA_PVRTC_4BPP : EPF_COMPRESSED_RGB_PVRTC_4BPP;
    case 16: return EPF_R4G4B4A4;
    case 17: return EPF_R5G5B5A1;
    case 18: return EPF_R8G8B8A8;
    case 28: return alpha ? EPF_COMPRESSED_RGBA_PVRTCII_2BPP : EPF_COMPRESSED_RGB_PVRTCII_2BPP;
    case 29: return alpha ? EPF_COMPRESSED_RGBA_PVRTCII_4BPP : EPF_COMPRESSED_RGB_PVRTCII_4BPP;
    case 54: return EPF_COMPRESSED_RGB8_ETC;
    case 96: return alpha ? EPF_COMPRESSED_RGB8_A4_ETC : EPF_COMPRESSED_RGB8_ETC_2;
    default: break;
    }
    // The codes below are for textures, so the image road ends here.
    if (imageRoad)
        return EPF_UNKNOWN;
    // Codes 33 and 34 share one format, and so do 35 and 36.
    switch (flags & CImageLoaderPVR::EPVRF_TYPE_MASK) {
    case 32: return alpha ? EPF_COMPRESSED_RGBA_S3TC_DXT1 : EPF_COMPRESSED_RGB_S3TC_DXT1;
    case 33:
    case 34: return EPF_COMPRESSED_RGBA_S3TC_DXT3;
    case 35:
    case 36: return EPF_COMPRESSED_RGBA_S3TC_DXT5;
    case 42: return EPF_A2B10G10R10;
    case 57: return EPF_A8;
    case 59: return EPF_L16;
    case 80: return EPF_RGBA32F;
    case 83: return EPF_RGB32F;
    case 86: return EPF_RGBA16F;
    default: return EPF_UNKNOWN;
    }
}

// Tells loadData how the bytes lie. The header has no pitch field, so the pitch is 0 for every
// level.
class CDataInfo : public IImageLoader::IDataInfo {
public:
    CDataInfo(std::uint32_t size, std::uint32_t skipped) : Size(size), Skipped(skipped) {}
    std::uint32_t getFileDataSize() const override { return Size; }
    std::uint32_t getFilePitch(std::uint32_t) const override { return 0; }
    std::uint32_t getFaceStartOffset() const override { return Skipped; }
    bool isLittleEndian() const override { return true; }
    bool needsFlip() const override { return false; }

private:
    std::uint32_t Size;
    std::uint32_t Skipped;
};

} // namespace

bool CImageLoaderPVR::isALoadableFileExtension(const char* fileName) const
{
    return fileName != nullptr && std::strstr(fileName, ".pvr") != nullptr;
}

// A quick check of the two identifying fields from the current position, which must be the start
// of the file. The file is left 52 bytes further on.
bool CImageLoaderPVR::isALoadableFileFormat(io::IReadFile* file) const
{
    if (file == nullptr)
        return false;
    unsigned char bytes[HeaderSize];
    if (file->read(bytes, HeaderSize) != static_cast<int>(HeaderSize))
        return false;
    vnf::ByteReader r(bytes, sizeof bytes);
    std::uint32_t const size = r.u32();
    // The magic value is the twelfth field, after 11 * 4 = 44 bytes.
    r.seek(44);
    return size == HeaderSize && r.u32() == Magic;
}

// Seeks to the start by itself and leaves the file at byte 52, where loadImage reads on without
// another seek. Both roads rely on the checks made here, so h is fit for use only after a true
// return.
bool CImageLoaderPVR::readHeader(io::IReadFile* file, SHeader& h) const
{
    unsigned char bytes[HeaderSize];
    if (!file->seek(0) || file->read(bytes, HeaderSize) != static_cast<int>(HeaderSize))
        return false;
    vnf::ByteReader r(bytes, sizeof bytes);
    h.HeaderSize = r.u32();
    h.Height = r.u32();
    h.Width = r.u32();
    h.MipMapCount = r.u32();
    h.Flags = r.u32();
    h.DataSize = r.u32();
    h.BitsPerPixel = r.u32();
    h.RedMask = r.u32();
    h.GreenMask = r.u32();
    h.BlueMask = r.u32();
    h.AlphaMask = r.u32();
    h.Magic = r.u32();
    h.SurfaceCount = r.u32();
    if (h.Magic != Magic || h.HeaderSize != HeaderSize)
        return false;
    // A file that claims mipmaps must count at least one level below the top.
    if ((h.Flags & EPVRF_MIPMAPS) && h.MipMapCount == 0)
        return false;
    if ((h.Flags & EPVRF_CUBE_MAP) && h.SurfaceCount != 6)
        return false;
    // Sizes that no texture or image can take are not worth reading on.
    if (h.Width == 0 || h.Height == 0 || h.Width > 0x7FFFFFFF || h.Height > 0x7FFFFFFF)
        return false;
    if (h.Flags & EPVRF_MIPMAPS) {
        // SurfaceCount has two meanings: the number of faces for a cube map and the depth for a
        // volume.
        std::uint32_t const depth = (h.Flags & EPVRF_VOLUME) ? h.SurfaceCount : 1;
        // A 128x32 image needs a count of 7 here, for 8 levels in all, because the top level is
        // not counted. Only files with the mipmap flag are held to this.
        int const top = std::max({highestBit(h.Width), highestBit(h.Height), highestBit(depth)});
        if (top != static_cast<int>(h.MipMapCount)) {
            os::Printer::logf(ELL_ERROR, "loading %s: incomplete mipmap chain not supported", file->getFileName());
            return false;
        }
    }
    return true;
}

// Describes the file for a texture. desc is filled along the way, so it may be partly written when
// the result is false.
bool CImageLoaderPVR::loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const
{
    SHeader h;
    if (file == nullptr || !readHeader(file, h))
        return false;
    bool const cube = (h.Flags & EPVRF_CUBE_MAP) != 0;
    bool const volume = (h.Flags & EPVRF_VOLUME) != 0;
    // The cube flag wins if both flags are set.
    desc.Type = cube ? ETT_CUBE_MAP : (volume ? ETT_3D : ETT_2D);
    desc.Layout = (h.Flags & EPVRF_TWIDDLED) ? ETL_SWIZZLED : ETL_LINEAR;
    desc.Size = core::dimension2d<int>(static_cast<int>(h.Width), static_cast<int>(h.Height));
    desc.Depth = volume ? h.SurfaceCount : 1;
    desc.HasMipmaps = (h.Flags & EPVRF_MIPMAPS) != 0;

    // DataSize covers one face, so a cube map with a DataSize of 1000 must be exactly 6 * 1000 +
    // 52 = 6052 bytes long. The product is formed in 64 bits because six faces can exceed 32.
    std::uint64_t const expected = static_cast<std::uint64_t>(cube ? 6 : 1) * h.DataSize + HeaderSize;
    if (file->getSize() < 0 || static_cast<std::uint64_t>(file->getSize()) != expected) {
        os::Printer::logf(ELL_ERROR, "loading %s: file size mismatches header info", file->getFileName());
        return false;
    }
    desc.Format = formatOf(h.Flags, false);
    if (desc.Format == EPF_UNKNOWN) {
        os::Printer::logf(ELL_ERROR, "loading %s: pixel format %0x02u not supported", file->getFileName(),
                          h.Flags & EPVRF_TYPE_MASK);
        return false;
    }
    // Twiddled order is accepted for compressed formats only.
    if ((h.Flags & EPVRF_TWIDDLED) && (pf::detail::getDesc(desc.Format).Flags & pf::EPFF_COMPRESSED) == 0) {
        os::Printer::logf(ELL_ERROR, "loading %s: twiddled format not supported", file->getFileName());
        return false;
    }
    return true;
}

bool CImageLoaderPVR::loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                      const STextureDesc& desc) const
{
    SHeader h;
    if (file == nullptr || !texture || !readHeader(file, h))
        return false;
    E_PIXEL_FORMAT const format = formatOf(h.Flags, false);
    if (format == EPF_UNKNOWN)
        return false;
    // When desc asks for a smaller size than the file's, skipped receives the bytes of the larger
    // levels to pass over.
    std::uint64_t skipped = 0;
    if (!getSkippedLevelBytes(format, h.Width, h.Height, h.MipMapCount != 0, desc.Size, skipped))
        return false;
    // Everything behind the header counts, all faces included: the 6052-byte cube map with nothing
    // skipped leaves 6000. Signed arithmetic makes a skip beyond the end come out negative, and
    // the upper limit keeps the value within CDataInfo's 32 bits.
    std::int64_t const dataSize = static_cast<std::int64_t>(file->getSize()) - HeaderSize - static_cast<std::int64_t>(skipped);
    if (dataSize <= 0 || dataSize > 0xFFFFFFFFll)
        return false;

    // Size stays as asked for, while format, mipmaps and depth follow the file, whose bytes they
    // must describe.
    STextureDesc fileDesc = desc;
    fileDesc.Format = format;
    fileDesc.HasMipmaps = (h.Flags & EPVRF_MIPMAPS) != 0;
    fileDesc.Depth = (h.Flags & EPVRF_VOLUME) ? h.SurfaceCount : 1;
    CDataInfo info(static_cast<std::uint32_t>(dataSize), static_cast<std::uint32_t>(skipped));
    return loadData(file, info, fileDesc, texture);
}

// Loads a single surface block into memory, so for a cube map the image holds the first face. The
// formats are those formatOf allows for images.
boost::intrusive_ptr<CImage> CImageLoaderPVR::loadImage(io::IReadFile* file) const
{
    SHeader h;
    if (file == nullptr || !readHeader(file, h))
        return nullptr;
    // The block holds the first face; it must be in the file and hold the levels it claims.
    if (file->getSize() < 0 || static_cast<std::uint64_t>(h.DataSize) + HeaderSize > static_cast<std::uint64_t>(file->getSize())) {
        os::Printer::log("corrupt PVR file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    E_PIXEL_FORMAT const format = formatOf(h.Flags, true);
    if (format == EPF_UNKNOWN) {
        os::Printer::log("PVR loader", "unsupported format", ELL_ERROR);
        return nullptr;
    }
    // Counts the levels below the top: 64x16 gives 6. The header's count is capped to that, and
    // the + 1 in the size computation adds the top level back, making 7.
    std::uint32_t const chain = static_cast<std::uint32_t>(std::max(highestBit(h.Width), highestBit(h.Height)));
    std::uint32_t const levels = std::min(h.MipMapCount, chain);
    std::uint32_t const needed =
        pf::computeSizeInBytes(format, h.Width, h.Height, static_cast<std::uint8_t>(levels + 1), false);
    // DataSize may be larger than the levels need but not smaller, or the image would reach beyond
    // its block.
    if (needed == pf::SizeOverflow || needed > h.DataSize || h.DataSize == 0) {
        os::Printer::log("corrupt PVR file", file->getFileName(), ELL_ERROR);
        return nullptr;
    }
    // Sized by DataSize, not by needed, so that the surplus is kept and the size given to the
    // image matches the block. It is freed here only if the read fails; after that the image takes
    // it over.
    auto* block = new (std::nothrow) unsigned char[h.DataSize];
    if (block == nullptr)
        return nullptr;
    if (file->read(block, h.DataSize) != static_cast<int>(h.DataSize)) {
        os::Printer::log("corrupt PVR file", file->getFileName(), ELL_ERROR);
        delete[] block;
        return nullptr;
    }
    // levels already leaves out the top level, as the image expects, so nothing is subtracted.
    return boost::intrusive_ptr<CImage>(new CImage(
        format, core::dimension2d<int>(static_cast<int>(h.Width), static_cast<int>(h.Height)), block, h.DataSize,
        levels, true, true));
}

IImageLoader* createImageLoaderPVR()
{
    return new CImageLoaderPVR();
}

} // namespace lumora::video
