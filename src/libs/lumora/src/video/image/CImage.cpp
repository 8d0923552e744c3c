/*
 * Holds a picture in one pixel format, with an optional mipmap chain, and copies, blends and
 * scales it into other images. The constructors go through initData, which settles format, pitch
 * and size and then adopts the given memory or allocates its own; an image that cannot be stored
 * is turned into an empty one. Mipmaps are either separate blocks or pointers into the main block,
 * and the storage kind and ownership flags decide what freeMemory deletes. The alpha copies clip
 * their rectangles first and then hand a filled job to a pixel loop that does no bounds checks of
 * its own.
 */
#include "lumora/video/image/CImage.h"

#include "lumora/video/image/PixelFormat.h"
#include "lumora/video/image/PixelFormatConversion.h"
#include "lumora/video/image/PixelFormatCopy.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace lumora::video {

namespace {

namespace pf = pixel_format;

const pf::detail::SPixelFormatDesc& desc(E_PIXEL_FORMAT format)
{
    return pf::detail::getDesc(format);
}

// Relies on the enum keeping the PVRTC and PVRTCII formats next to each other, between these two
// bounds.
bool isPVRTC(E_PIXEL_FORMAT format)
{
    return format >= EPF_COMPRESSED_RGB_PVRTC_2BPP && format <= EPF_COMPRESSED_RGBA_PVRTCII_4BPP;
}

bool isCompressed(E_PIXEL_FORMAT format)
{
    return (desc(format).Flags & pf::EPFF_COMPRESSED) != 0;
}

unsigned char* allocBytes(std::uint64_t size)
{
    // Sizes are kept in 32 bits, so larger requests are refused here. Callers see null for a zero
    // size, an oversized request and a failed allocation alike.
    if (size == 0 || size > 0xFFFFFFFFull)
        return nullptr;
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(size)];
}

// Number of halvings until both sides are 1.
std::uint32_t fullChainLevels(int width, int height)
{
    std::uint32_t count = 0;
    // The base level is not counted: 8x2 goes to 4x1, 2x1 and 1x1, which gives 3.
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++count;
    }
    return count;
}

int levelSide(int side, std::uint32_t level)
{
    // A side that is zero or negative is returned as it is, so an empty image stays empty on each
    // level instead of growing to 1.
    if (side <= 0)
        return side;
    // Shifting an int by 32 or more is undefined. Below that, the result is held at 1: a side of 5
    // gives 2 on level 1 and 1 from level 2 on.
    if (level >= 32)
        return 1;
    return std::max(1, side >> level);
}

// Bytes a level block holds: enough for its pixels and for its blocks.
std::uint64_t levelBlockSize(E_PIXEL_FORMAT format, int width, int height, std::uint32_t level)
{
    std::uint64_t const w = static_cast<std::uint64_t>(levelSide(std::max(width, 1), level));
    std::uint64_t const h = static_cast<std::uint64_t>(levelSide(std::max(height, 1), level));
    std::uint64_t const plain = w * h * desc(format).BytesPerPixel;
    // The level is capped before the cast, since 256 would wrap to 0 and yield the size of the
    // base level.
    std::uint64_t const blocks = pf::computeMipmapSizeInBytes(
        format, static_cast<std::uint32_t>(std::max(width, 1)),
        static_cast<std::uint32_t>(std::max(height, 1)), static_cast<std::uint8_t>(std::min(level, 255u)),
        false);
    // A block size that overflows counts as 0, which leaves the plain pixel size to decide.
    return std::max(plain, blocks == pf::SizeOverflow ? 0 : blocks);
}

std::uint16_t to1555(SColor c)
{
    // Alpha keeps its top bit, so 128 and above is opaque; the colours keep their top five bits.
    // Alpha 255, red 255, green 0, blue 8 gives 0x8000 | 0x7C00 | 0 | 1 = 0xFC01.
    return static_cast<std::uint16_t>(((c.getAlpha() & 0x80u) << 8) | ((c.getRed() & 0xF8u) << 7)
                                      | ((c.getGreen() & 0xF8u) << 2) | (c.getBlue() >> 3));
}

std::uint32_t expand(std::uint32_t c, std::uint32_t bits)
{
    // Repeats the top bits in the low ones so that the full value reaches 255: 31 in 5 bits gives
    // 248 | 7 = 255, and 16 gives 128 | 4 = 132. bits must lie between 4 and 8, or a shift count
    // goes below zero.
    return ((c << (8 - bits)) | (c >> (2 * bits - 8))) & 0xFFu;
}

std::uint16_t load16(const unsigned char* p)
{
    // Reading byte by byte fixes the little-endian order whatever the host uses, and p needs no
    // alignment.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void store16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The colour as the 32-bit little-endian word of a 32-bit format's bytes.
std::uint32_t colorInOrder(E_PIXEL_FORMAT format, SColor c)
{
    std::uint32_t const r = c.getRed(), g = c.getGreen(), b = c.getBlue(), a = c.getAlpha();
    switch (format) {
    case EPF_A8R8G8B8:
        // Alpha goes into the lowest byte because store32 writes that one first. Alpha 0x11, red
        // 0x22, green 0x33, blue 0x44 gives 0x44332211, stored as the bytes 11 22 33 44.
        return a | (r << 8) | (g << 16) | (b << 24);
    case EPF_B8G8R8A8:
        return b | (g << 8) | (r << 16) | (a << 24);
    default:
        return r | (g << 8) | (b << 16) | (a << 24);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size) : Size(size), Format(format)
{
    // The pixels are left uninitialised; the caller has to write them before reading.
    initData(nullptr, 0);
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, bool hasMipmaps)
    : Size(size), Format(format), HasMipMaps(hasMipmaps)
{
    initData(nullptr, 0);
    if (Data != nullptr)
        allocateLevels();
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data,
               std::uint32_t dataSize, std::uint32_t levelCount, bool useGivenMemory, bool ownsMemory)
    : Size(size), DataSize(dataSize), Format(format), HasMipMaps(levelCount > 0)
{
    // DataSize already holds the caller's size here, so initData keeps it instead of working it
    // out from the base level. It has to span the packed levels too, because buildPackedLevels
    // takes it as the end of the block.
    if (useGivenMemory) {
        Data = static_cast<unsigned char*>(data);
        OwnsMemory = ownsMemory;
        // With a null data pointer initData allocates a block and owns it, whatever ownsMemory
        // said. Memory handed over for ownership must come from new unsigned char[], as freeMemory
        // uses delete[].
        initData(nullptr, 0);
    } else {
        initData(data, dataSize);
    }
    if (Data != nullptr && levelCount > 0)
        buildPackedLevels(levelCount);
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data, void** levelData,
               bool useGivenMemory, bool ownsMemory)
    : Size(size), Format(format)
{
    // The list is read up to its first null entry, but no further than the full chain: for a 16x16
    // image at most four entries are looked at, so a complete list needs no null at its end.
    std::uint32_t const chain = fullChainLevels(size.Width, size.Height);
    std::uint32_t count = 0;
    if (levelData != nullptr)
        while (count < chain && levelData[count] != nullptr)
            ++count;

    if (useGivenMemory) {
        Data = static_cast<unsigned char*>(data);
        OwnsMemory = ownsMemory;
        initData(nullptr, 0);
        if (levelData != nullptr) {
            // The caller's array itself is adopted, not a copy of it. With ownsMemory set, both
            // the array and its blocks are later released with delete[]; without it they must
            // outlive this image.
            MipMaps = levelData;
            MipMapCount = count;
            HasMipMaps = true;
            LevelStorage = ELS_SEPARATE;
            LevelListOwned = ownsMemory;
            LevelBlocksOwned = ownsMemory;
        }
        return;
    }

    initData(nullptr, 0);
    if (Data != nullptr && data != nullptr)
        std::memcpy(Data, data, static_cast<std::size_t>(std::min<std::uint64_t>(
                                    DataSize, static_cast<std::uint64_t>(Pitch) * std::max(Size.Height, 0))));
    if (Data == nullptr || levelData == nullptr)
        return;
    HasMipMaps = true;
    allocateLevels();
    std::uint32_t const bits = desc(Format).BitsPerPixel;
    // allocateLevels may stop early when memory runs out, so MipMapCount bounds the loop as well
    // as the number of levels given.
    for (std::uint32_t k = 0; k < count && k < MipMapCount; ++k) {
        core::dimension2d<int> const d = getDimension(k + 1);
        std::uint64_t const bytes = static_cast<std::uint64_t>(d.Width) * d.Height * bits / 8;
        // allocateLevels sized the destination block with this same function, so taking the
        // smaller value keeps the copy inside it.
        std::uint64_t const room = levelBlockSize(Format, Size.Width, Size.Height, k + 1);
        std::memcpy(MipMaps[k], levelData[k], static_cast<std::size_t>(std::min(bytes, room)));
    }
}

CImage::CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data,
               bool useGivenMemory, bool ownsMemory)
    : Size(size), Format(format)
{
    if (useGivenMemory) {
        Data = static_cast<unsigned char*>(data);
        OwnsMemory = ownsMemory;
        initData(nullptr, 0);
        return;
    }
    initData(nullptr, 0);
    // DataSize is pitch times height here, and data must hold at least that many bytes.
    if (Data != nullptr && data != nullptr)
        std::memcpy(Data, data, DataSize);
}

CImage::CImage(const CImage* source, const core::vector2d<int>& pos, const core::dimension2d<int>& size)
    : Size(size), Format(source != nullptr ? source->Format : EPF_UNKNOWN),
      HasMipMaps(source != nullptr && source->HasMipMaps)
{
    initData(nullptr, 0);
    if (Data == nullptr)
        return;
    // The rectangle may reach beyond the source; the pixels it does not cover stay zero.
    std::memset(Data, 0, DataSize);
    if (HasMipMaps)
        allocateLevels();
    if (source == nullptr || source->Data == nullptr || isCompressed(Format))
        return;
    // Only the part that lies inside the source is copied.
    int const x0 = std::max(pos.X, 0), y0 = std::max(pos.Y, 0);
    // With pos.X = -2, a width of 8 and a source 16 wide, x0 is 0 and x1 is 6. The six columns
    // then land at column 2 of the new image, since x0 - pos.X is 2, and columns 0 and 1 stay
    // zero.
    int const x1 = std::min(pos.X + size.Width, source->Size.Width);
    int const y1 = std::min(pos.Y + size.Height, source->Size.Height);
    if (x1 <= x0 || y1 <= y0)
        return;
    std::uint32_t const bpp = desc(Format).BytesPerPixel;
    const unsigned char* from = source->Data + static_cast<std::size_t>(y0) * source->Pitch
        + static_cast<std::size_t>(x0) * bpp;
    unsigned char* to = Data + static_cast<std::size_t>(y0 - pos.Y) * Pitch
        + static_cast<std::size_t>(x0 - pos.X) * bpp;
    pf::convert(Format, from, source->Pitch, Format, to, Pitch, static_cast<std::uint32_t>(x1 - x0),
                static_cast<std::uint32_t>(y1 - y0), false);
}

CImage::CImage(E_PIXEL_FORMAT format, const CImage* source)
    : Size(source != nullptr ? source->Size : core::dimension2d<int>()), Format(format),
      HasMipMaps(source != nullptr && source->HasMipMaps)
{
    initData(nullptr, 0);
    // A missing source and a failed conversion both end as an empty image, so a caller can tell
    // failure by the null data.
    if (Data == nullptr || source == nullptr || source->Data == nullptr) {
        makeEmpty();
        return;
    }
    // The conversion below covers the base level; the new levels start with the filler bytes
    // allocateLevels writes.
    if (HasMipMaps)
        allocateLevels();
    if (!pf::convert(source->Format, source->Data, source->Pitch, Format, Data, Pitch,
                     static_cast<std::uint32_t>(std::max(Size.Width, 0)),
                     static_cast<std::uint32_t>(std::max(Size.Height, 0)), false))
        makeEmpty();
}

CImage::~CImage()
{
    freeMemory();
}

void CImage::initData(const void* copyFrom, std::uint32_t copySize)
{
    // The cast also turns a negative value into a large one, so one comparison catches both ends.
    // This has to come before Format is used to look up sizes.
    if (static_cast<std::uint32_t>(Format) >= EPF_COUNT)
        Format = EPF_UNKNOWN;
    std::uint32_t const width = static_cast<std::uint32_t>(std::max(Size.Width, 0));
    std::uint32_t const pitch = pf::computePitch(Format, width);
    Pitch = pitch == pf::SizeOverflow ? 0 : pitch;
    if (DataSize == 0) {
        // The product is taken in 64 bits. A pitch of 262144 bytes times 65536 rows is 2^34, which
        // does not fit, so DataSize becomes 0 and the image ends up empty below.
        std::uint64_t const bytes = static_cast<std::uint64_t>(Pitch) * std::max(Size.Height, 0);
        DataSize = bytes > 0xFFFFFFFFull ? 0 : static_cast<std::uint32_t>(bytes);
    }
    // Adopted memory leaves here, before OwnsMemory is touched, so the flag set by the constructor
    // stands.
    if (Data != nullptr)
        return;
    // Whatever the image allocates itself, it frees itself.
    OwnsMemory = true;
    if (DataSize == 0 || Format == EPF_UNKNOWN || (pitch == pf::SizeOverflow)) {
        // An image without area keeps its format and size and simply has no data. One with area
        // that cannot be stored is made empty, so its size never promises pixels that are not
        // there.
        if (Size.Width > 0 && Size.Height > 0)
            makeEmpty();
        return;
    }
    Data = allocBytes(DataSize);
    if (Data == nullptr) {
        makeEmpty();
        return;
    }
    // The copy stops at the shorter of the two sizes; any bytes beyond it stay uninitialised.
    if (copyFrom != nullptr)
        std::memcpy(Data, copyFrom, std::min(copySize, DataSize));
}

void CImage::allocateLevels()
{
    // Existing levels are left alone, so adopted or already built chains are not leaked by another
    // call.
    if (!HasMipMaps || MipMaps != nullptr || Size.Width <= 0 || Size.Height <= 0)
        return;
    std::uint32_t const count = fullChainLevels(Size.Width, Size.Height);
    MipMaps = new (std::nothrow) void*[count + 1];
    if (MipMaps == nullptr)
        return;
    LevelListOwned = true;
    LevelBlocksOwned = true;
    LevelStorage = ELS_SEPARATE;
    // The spare last entry ends the list with null. Clearing all entries first keeps the list
    // ended properly even when an allocation below fails.
    for (std::uint32_t i = 0; i <= count; ++i)
        MipMaps[i] = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t const bytes = levelBlockSize(Format, Size.Width, Size.Height, i + 1);
        unsigned char* block = allocBytes(bytes);
        // The chain is cut at the first failure, so the levels up to MipMapCount have no gaps, and
        // MipMapCount tells freeMemory how many blocks to delete.
        if (block == nullptr)
            break;
        // Each level gets its own filler byte: 0 for level 1, 15 for level 2, 30 for level 3.
        std::memset(block, static_cast<int>((15u * i) & 0xFFu), static_cast<std::size_t>(bytes));
        MipMaps[i] = block;
        MipMapCount = i + 1;
    }
}

void CImage::buildPackedLevels(std::uint32_t levelCount)
{
    std::uint32_t const count = std::min(levelCount, fullChainLevels(Size.Width, Size.Height));
    if (count == 0 || Size.Width <= 0 || Size.Height <= 0)
        return;
    MipMaps = new (std::nothrow) void*[count + 1];
    if (MipMaps == nullptr)
        return;
    LevelListOwned = true;
    // The list belongs to this image, but its entries point into Data. ELS_PACKED keeps freeMemory
    // from deleting them one by one.
    LevelStorage = ELS_PACKED;
    std::uint64_t offset = 0;
    std::uint32_t taken = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t const size = pf::computeMipmapSizeInBytes(
            Format, static_cast<std::uint32_t>(Size.Width), static_cast<std::uint32_t>(Size.Height),
            static_cast<std::uint8_t>(k), false);
        if (size == pf::SizeOverflow)
            break;
        // Adding the size of level k gives the start of level k + 1. If the levels take 64, 16 and
        // 4 bytes, level 1 starts at 64 and level 2 at 80; with a DataSize of 83 level 2 is left
        // out, because 80 + 4 is 84.
        offset += size;
        std::uint32_t const next = pf::computeMipmapSizeInBytes(
            Format, static_cast<std::uint32_t>(Size.Width), static_cast<std::uint32_t>(Size.Height),
            static_cast<std::uint8_t>(k + 1), false);
        // A level that does not lie wholly inside the block is not taken.
        if (next == pf::SizeOverflow || offset + next > DataSize)
            break;
        MipMaps[k] = Data + offset;
        taken = k + 1;
    }
    // After an early break the entries behind this one are uninitialised, so the null must sit
    // right after the last level taken.
    MipMaps[taken] = nullptr;
    MipMapCount = taken;
}

void CImage::makeEmpty()
{
    // Has to run before the fields are reset: it reads OwnsMemory and MipMapCount to know what to
    // delete.
    freeMemory();
    Format = EPF_UNKNOWN;
    Size = core::dimension2d<int>(0, 0);
    Pitch = 0;
    DataSize = 0;
    MipMapCount = 0;
    OwnsMemory = false;
}

void CImage::freeMemory()
{
    if (OwnsMemory)
        delete[] Data;
    // Clearing the pointers makes a second call harmless, as when the destructor runs after
    // makeEmpty.
    Data = nullptr;
    if (MipMaps != nullptr) {
        // MipMapCount must still be correct at this point, and packed levels are skipped because
        // they went with Data.
        if (LevelStorage == ELS_SEPARATE && LevelBlocksOwned)
            for (std::uint32_t i = 0; i < MipMapCount; ++i)
                delete[] static_cast<unsigned char*>(MipMaps[i]);
        if (LevelListOwned)
            delete[] MipMaps;
    }
    MipMaps = nullptr;
    MipMapCount = 0;
    LevelStorage = ELS_NONE;
    LevelListOwned = false;
    LevelBlocksOwned = false;
}

// ---------------------------------------------------------------------------------------------
// Access

core::dimension2d<int> CImage::getDimension(std::uint32_t level) const
{
    return core::dimension2d<int>(levelSide(Size.Width, level), levelSide(Size.Height, level));
}

void* CImage::getLevelData(std::uint32_t level) const
{
    if (level == 0)
        return Data;
    // Level 0 is the base image and is not in the list, so level k sits at index k - 1 and the
    // highest valid level equals MipMapCount.
    if (MipMaps == nullptr || level > MipMapCount)
        return nullptr;
    return MipMaps[level - 1];
}

std::uint32_t CImage::getBytesPerPixel() const
{
    return desc(Format).BytesPerPixel;
}

std::uint32_t CImage::getBitsPerPixel() const
{
    return desc(Format).BitsPerPixel;
}

bool CImage::holdsTwiddledLevel(std::uint32_t level) const
{
    core::dimension2d<int> const d = getDimension(level);
    if (d.Width <= 0 || d.Height <= 0)
        return false;
    std::uint64_t const need =
        pf::computeSizeInBytes(Format, static_cast<std::uint32_t>(d.Width), static_cast<std::uint32_t>(d.Height));
    // Compares what the whole level needs with what its block holds; a size that overflows counts
    // as not held.
    std::uint64_t const have = level == 0 ? DataSize : levelBlockSize(Format, Size.Width, Size.Height, level);
    return need != pf::SizeOverflow && need <= have;
}

std::uint32_t CImage::levelPitch(std::uint32_t level) const
{
    if (level == 0)
        return Pitch;
    // Deeper levels are taken as tightly packed, so their pitch follows from the level's width.
    // The base level uses its stored Pitch.
    return pf::computePitch(Format, static_cast<std::uint32_t>(std::max(getDimension(level).Width, 0)));
}

SColor CImage::getPixel(std::int32_t x, std::int32_t y) const
{
    if (Data == nullptr || x < 0 || y < 0 || x >= Size.Width || y >= Size.Height)
        return SColor(0);
    std::uint32_t const bpp = desc(Format).BytesPerPixel;
    std::uint64_t const at = static_cast<std::uint64_t>(y) * Pitch + static_cast<std::uint64_t>(x) * bpp;
    // The coordinates alone are not enough: DataSize may come from the caller and be smaller than
    // pitch times height. The 64-bit offset keeps this test from wrapping.
    if (at + bpp > DataSize)
        return SColor(0);
    const unsigned char* p = Data + at;
    switch (Format) {
    case EPF_A8:
        return SColor(p[0], 0, 0, 0);
    case EPF_R5G6B5: {
        std::uint32_t const v = load16(p);
        return SColor(255, expand(v >> 11, 5), expand((v >> 5) & 0x3F, 6), expand(v & 0x1F, 5));
    }
    case EPF_A1R5G5B5: {
        std::uint32_t const v = load16(p);
        // The single alpha bit becomes 0 or 255, and each 5-bit channel is widened to the full
        // range.
        return SColor((v & 0x8000) ? 255 : 0, expand((v >> 10) & 0x1F, 5), expand((v >> 5) & 0x1F, 5),
                      expand(v & 0x1F, 5));
    }
    case EPF_R8G8B8:
        return SColor(255, p[0], p[1], p[2]);
    case EPF_A8R8G8B8:
        return SColor(p[0], p[1], p[2], p[3]);
    case EPF_B8G8R8A8:
        return SColor(p[3], p[2], p[1], p[0]);
    case EPF_R8G8B8A8:
        return SColor(p[3], p[0], p[1], p[2]);
    // Formats without a case read as zero, the same answer as for a point outside the image.
    default:
        return SColor(0);
    }
}

void CImage::setPixel(std::int32_t x, std::int32_t y, SColor c)
{
    if (Data == nullptr || x < 0 || y < 0 || x >= Size.Width || y >= Size.Height)
        return;
    std::uint32_t const bpp = desc(Format).BytesPerPixel;
    std::uint64_t const at = static_cast<std::uint64_t>(y) * Pitch + static_cast<std::uint64_t>(x) * bpp;
    if (at + bpp > DataSize)
        return;
    unsigned char* p = Data + at;
    switch (Format) {
    case EPF_A8:
        p[0] = static_cast<unsigned char>(c.getAlpha());
        break;
    case EPF_R5G6B5:
        // Packs 5, 6 and 5 bits by dropping the low ones: red 255, green 255, blue 0 gives 0xF800
        // | 0x07E0 = 0xFFE0.
        store16(p, ((c.getRed() & 0xF8u) << 8) | ((c.getGreen() & 0xFCu) << 3) | (c.getBlue() >> 3));
        break;
    case EPF_A1R5G5B5:
        store16(p, to1555(c));
        break;
    case EPF_R8G8B8:
        p[0] = static_cast<unsigned char>(c.getRed());
        p[1] = static_cast<unsigned char>(c.getGreen());
        p[2] = static_cast<unsigned char>(c.getBlue());
        break;
    case EPF_A8R8G8B8:
    case EPF_B8G8R8A8:
    case EPF_R8G8B8A8:
        store32(p, colorInOrder(Format, c));
        break;
    default:
        break;
    }
}

void CImage::fill(SColor c)
{
    if (Data == nullptr)
        return;
    std::uint32_t value;
    switch (Format) {
    case EPF_R5G6B5: {
        std::uint32_t const v =
            ((c.getRed() & 0xF8u) << 8) | ((c.getGreen() & 0xFCu) << 3) | (c.getBlue() >> 3);
        // Two equal pixels fill one 32-bit word, so the loop below can serve 16-bit and 32-bit
        // formats alike.
        value = v | (v << 16);
        break;
    }
    case EPF_A1R5G5B5: {
        std::uint32_t const v = to1555(c);
        value = v | (v << 16);
        break;
    }
    case EPF_A8R8G8B8:
    case EPF_B8G8R8A8:
    case EPF_R8G8B8A8:
        value = colorInOrder(Format, c);
        break;
    // Formats without a case are left unchanged; a 3-byte pixel, for one, does not repeat within a
    // 4-byte word.
    default:
        return;
    }
    // DataSize spans levels packed into the main block, so these are coloured too, while
    // separately stored levels keep their contents.
    std::uint32_t const words = DataSize / 4;
    for (std::uint32_t i = 0; i < words; ++i)
        store32(Data + static_cast<std::size_t>(i) * 4, value);
}

// ---------------------------------------------------------------------------------------------
// Copies

void CImage::copyTo(CImage* target, const core::vector2d<int>& pos, std::uint32_t level) const
{
    copyTo(target, pos, core::rect<int>(0, 0, Size.Width, Size.Height), nullptr, level);
}

void CImage::copyTo(CImage* target, const core::vector2d<int>& pos, const core::rect<int>& sourceRect,
                    const core::rect<int>* clipRect, std::uint32_t level) const
{
    if (target == nullptr || level > target->MipMapCount || Data == nullptr)
        return;
    void* const destination = target->getLevelData(level);
    if (destination == nullptr)
        return;
    // Twiddled blocks are addressed across the whole level: both blocks must hold it.
    if (isPVRTC(Format) && (target->Format != Format || !holdsTwiddledLevel(level) || !target->holdsTwiddledLevel(level)))
        return;
    // level picks the block written in the target. The pixels read always come from this image's
    // base level.
    pf::copy(Data, Format, Pitch, Size, destination, target->Format, target->levelPitch(level),
             target->getDimension(level), pos, sourceRect, clipRect);
}

void CImage::copyToWithBlockTwiddling(CImage* target, const core::vector2d<int>& pos,
                                      const core::rect<int>& sourceRect, std::uint32_t level) const
{
    if (target == nullptr || target->Format != Format || !isPVRTC(Format))
        return;
    // Here the same level is read from this image and written in the target, unlike copyTo, which
    // reads the base level.
    void* const from = getLevelData(level);
    void* const to = target->getLevelData(level);
    if (from == nullptr || to == nullptr)
        return;
    core::dimension2d<int> const sdim = getDimension(level);
    core::dimension2d<int> const ddim = target->getDimension(level);
    if (!holdsTwiddledLevel(level) || !target->holdsTwiddledLevel(level))
        return;
    pf::copyTwiddling(Format, from, sdim, sourceRect, to, ddim, pos);
}

// ---------------------------------------------------------------------------------------------
// Blitter

void executeBlit_TextureBlend_16_to_16(const SBlitJob* job)
{
    const unsigned char* src = static_cast<const unsigned char*>(job->Src);
    unsigned char* dst = static_cast<unsigned char*>(job->Dst);
    for (std::uint32_t row = 0; row < job->Height; ++row) {
        for (std::uint32_t i = 0; i < job->Width; ++i) {
            std::uint32_t const s = load16(src + i * 2);
            // A transparent source pixel keeps the destination.
            if (s & 0x8000)
                store16(dst + i * 2, s);
        }
        // Pitches count bytes while Width counts pixels, so this moves to the same column one row
        // down, past whatever lies outside the rectangle.
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

void executeBlit_TextureBlendColor_16_to_16(const SBlitJob* job)
{
    const unsigned char* src = static_cast<const unsigned char*>(job->Src);
    unsigned char* dst = static_cast<unsigned char*>(job->Dst);
    std::uint32_t const c = job->ArgColor16;
    for (std::uint32_t row = 0; row < job->Height; ++row) {
        for (std::uint32_t i = 0; i < job->Width; ++i) {
            std::uint32_t const s = load16(src + i * 2);
            // Multiplies two 5-bit values and drops five bits, so 31 times 31 gives 961 >> 5 = 30,
            // slightly darker than the source.
            std::uint32_t const r = ((((s >> 10) & 0x1F) * ((c >> 10) & 0x1F)) >> 5) << 10;
            std::uint32_t const g = ((((s >> 5) & 0x1F) * ((c >> 5) & 0x1F)) >> 5) << 5;
            std::uint32_t const b = (((s & 0x1F) * (c & 0x1F)) >> 5);
            // The alpha bit survives when both the pixel and the colour have it. A colour with
            // alpha below 128 therefore leaves the whole target untouched.
            std::uint32_t const m = (s & c & 0x8000) | r | g | b;
            if (m & 0x8000)
                store16(dst + i * 2, m);
        }
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

namespace {

// Byte positions of alpha and of the three colour channels in a 32-bit pixel.
template <bool AlphaFirst>
struct SLayout32 {
    static constexpr int Alpha = AlphaFirst ? 0 : 3;
    // First of three neighbouring colour bytes. They are all blended alike, so their order does
    // not matter, and B8G8R8A8 and R8G8B8A8 can share one loop.
    static constexpr int C0 = AlphaFirst ? 1 : 0;
};

unsigned char blendChannel(int d, int s, int w)
{
    // w runs from 0, which keeps d, to 256, which gives s exactly. The shift of a negative product
    // rounds down: d = 200, s = 100, w = 129 gives -12900 >> 8 = -51, so 149.
    return static_cast<unsigned char>(d + (((s - d) * w) >> 8));
}

} // namespace

template <bool AlphaFirst>
void executeBlit_TextureBlend_32_to_32(const SBlitJob* job)
{
    using L = SLayout32<AlphaFirst>;
    const unsigned char* src = static_cast<const unsigned char*>(job->Src);
    unsigned char* dst = static_cast<unsigned char*>(job->Dst);
    for (std::uint32_t row = 0; row < job->Height; ++row) {
        for (std::uint32_t i = 0; i < job->Width; ++i) {
            const unsigned char* s = src + i * 4;
            unsigned char* d = dst + i * 4;
            int const a = s[L::Alpha];
            if (a == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            if (a != 0) {
                // Adds 1 to alphas from 128 up, so that the division by 256 in blendChannel stays
                // close to one by 255: 127 stays 127, while 128 becomes 129.
                int const w = a + (a >> 7);
                for (int k = 0; k < 3; ++k)
                    d[L::C0 + k] = blendChannel(d[L::C0 + k], s[L::C0 + k], w);
            }
            // The target ends up opaque even where the source pixel was fully transparent and the
            // colour was kept.
            d[L::Alpha] = 255;
        }
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

template <bool AlphaFirst>
void executeBlit_TextureBlendColor_32_to_32(const SBlitJob* job)
{
    using L = SLayout32<AlphaFirst>;
    const unsigned char* src = static_cast<const unsigned char*>(job->Src);
    unsigned char* dst = static_cast<unsigned char*>(job->Dst);
    unsigned char color[4];
    // ArgColor is already in the byte order of the format, so color[k] lines up with byte k of a
    // pixel, alpha included.
    store32(color, job->ArgColor);
    for (std::uint32_t row = 0; row < job->Height; ++row) {
        for (std::uint32_t i = 0; i < job->Width; ++i) {
            const unsigned char* s = src + i * 4;
            unsigned char* d = dst + i * 4;
            // The pixel scaled by the colour. 255 times 255 gives 65025 >> 8 = 254, so alpha never
            // reaches 255 here and there is no opaque shortcut as in the plain blend.
            unsigned char m[4];
            for (int k = 0; k < 4; ++k)
                m[k] = static_cast<unsigned char>((s[k] * color[k]) >> 8);
            int const a = m[L::Alpha];
            if (a != 0) {
                int const w = a + (a >> 7);
                for (int k = 0; k < 3; ++k)
                    d[L::C0 + k] = blendChannel(d[L::C0 + k], m[L::C0 + k], w);
            }
            d[L::Alpha] = 255;
        }
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

// The template bodies stand in this source file, so code elsewhere can link to just the variants
// instantiated here.
template void executeBlit_TextureBlend_32_to_32<false>(const SBlitJob*);
template void executeBlit_TextureBlend_32_to_32<true>(const SBlitJob*);
template void executeBlit_TextureBlendColor_32_to_32<false>(const SBlitJob*);
template void executeBlit_TextureBlendColor_32_to_32<true>(const SBlitJob*);

void CImage::copyToWithAlpha(CImage* target, const core::vector2d<int>& pos, const core::rect<int>& sourceRect,
                             SColor color, const core::rect<int>* clipRect) const
{
    if (target == nullptr || target->Format != Format || Data == nullptr || target->Data == nullptr)
        return;
    // Opaque white changes no pixel, so the loops without a colour are used. The coloured ones
    // would darken the picture slightly through rounding.
    bool const plain = color.color == 0xFFFFFFFFu;
    tExecuteBlit execute = nullptr;
    switch (Format) {
    case EPF_A1R5G5B5:
        execute = plain ? executeBlit_TextureBlend_16_to_16 : executeBlit_TextureBlendColor_16_to_16;
        break;
    case EPF_A8R8G8B8:
        execute = plain ? executeBlit_TextureBlend_32_to_32<true> : executeBlit_TextureBlendColor_32_to_32<true>;
        break;
    case EPF_B8G8R8A8:
    case EPF_R8G8B8A8:
        execute = plain ? executeBlit_TextureBlend_32_to_32<false> : executeBlit_TextureBlendColor_32_to_32<false>;
        break;
    default:
        return;
    }

    // The source rectangle stays inside this image and the clip inside the target.
    core::rect<int> src = sourceRect;
    core::vector2d<int> at = pos;
    if (src.UpperLeftCorner.X < 0) {
        // Cutting the source on the left or top moves the destination by the same amount: a
        // rectangle starting at x = -3 and placed at 10 becomes one starting at 0 and placed at
        // 13.
        at.X -= src.UpperLeftCorner.X;
        src.UpperLeftCorner.X = 0;
    }
    if (src.UpperLeftCorner.Y < 0) {
        at.Y -= src.UpperLeftCorner.Y;
        src.UpperLeftCorner.Y = 0;
    }
    src.LowerRightCorner.X = std::min(src.LowerRightCorner.X, Size.Width);
    src.LowerRightCorner.Y = std::min(src.LowerRightCorner.Y, Size.Height);
    core::rect<int> clip = clipRect != nullptr ? *clipRect
                                               : core::rect<int>(0, 0, target->Size.Width, target->Size.Height);
    // A caller's clip may reach beyond the target; cutting it here is what keeps the loops from
    // writing outside the target's block.
    clip.UpperLeftCorner.X = std::max(clip.UpperLeftCorner.X, 0);
    clip.UpperLeftCorner.Y = std::max(clip.UpperLeftCorner.Y, 0);
    clip.LowerRightCorner.X = std::min(clip.LowerRightCorner.X, target->Size.Width);
    clip.LowerRightCorner.Y = std::min(clip.LowerRightCorner.Y, target->Size.Height);

    SBlitJob job;
    job.Dest.UpperLeftCorner.X = std::max(at.X, clip.UpperLeftCorner.X);
    job.Dest.UpperLeftCorner.Y = std::max(at.Y, clip.UpperLeftCorner.Y);
    job.Dest.LowerRightCorner.X = std::min(at.X + src.getWidth(), clip.LowerRightCorner.X);
    job.Dest.LowerRightCorner.Y = std::min(at.Y + src.getHeight(), clip.LowerRightCorner.Y);
    // Also catches an empty or reversed source rectangle, whose width or height is carried into
    // Dest.
    if (job.Dest.getWidth() <= 0 || job.Dest.getHeight() <= 0)
        return;
    // Whatever the clip removed on the left or top is skipped in the source as well. With at.X =
    // -2 and a source 8 wide starting at 0, Dest runs from 0 to 6 at most and reading starts at
    // column 2.
    job.Source.UpperLeftCorner.X = src.UpperLeftCorner.X + (job.Dest.UpperLeftCorner.X - at.X);
    job.Source.UpperLeftCorner.Y = src.UpperLeftCorner.Y + (job.Dest.UpperLeftCorner.Y - at.Y);
    job.Source.LowerRightCorner.X = job.Source.UpperLeftCorner.X + job.Dest.getWidth();
    job.Source.LowerRightCorner.Y = job.Source.UpperLeftCorner.Y + job.Dest.getHeight();

    // Both forms of the colour are filled in; each coloured loop reads the one that matches its
    // pixel size.
    job.ArgColor = colorInOrder(target->Format, color);
    job.ArgColor16 = to1555(color);
    job.SrcPixelMul = desc(Format).BytesPerPixel;
    job.DstPixelMul = desc(target->Format).BytesPerPixel;
    job.SrcPitch = Pitch;
    job.DstPitch = target->Pitch;
    job.Width = static_cast<std::uint32_t>(job.Dest.getWidth());
    job.Height = static_cast<std::uint32_t>(job.Dest.getHeight());
    job.Src = Data + static_cast<std::size_t>(job.Source.UpperLeftCorner.Y) * Pitch
        + static_cast<std::size_t>(job.Source.UpperLeftCorner.X) * job.SrcPixelMul;
    job.Dst = target->Data + static_cast<std::size_t>(job.Dest.UpperLeftCorner.Y) * target->Pitch
        + static_cast<std::size_t>(job.Dest.UpperLeftCorner.X) * job.DstPixelMul;
    execute(&job);
}

// ---------------------------------------------------------------------------------------------
// Scaling

void CImage::copyToScalingBoxFilter(CImage* target, std::int32_t value) const
{
    copyToScaling(target, static_cast<std::uint32_t>(value));
}

void CImage::copyToScaling(CImage* target, std::uint32_t pitch) const
{
    if (target == nullptr)
        return;
    // Equal sizes need no filtering, so the pixels are copied directly and the pitch argument
    // plays no part.
    if (target->Size == Size) {
        copyTo(target, core::vector2d<int>(0, 0), 0);
        return;
    }
    if (target->Size.Width <= 0 || target->Size.Height <= 0)
        return;
    // The target's block bounds what may be written.
    std::uint32_t const rowPitch = pitch != 0 ? pitch : target->Pitch;
    // The last row needs its pixels but not the padding after them. Ten rows with a pitch of 64
    // and 40 bytes of pixels need 9 * 64 + 40 = 616 bytes, not 640.
    std::uint64_t const need = static_cast<std::uint64_t>(rowPitch) * (target->Size.Height - 1)
        + pf::computePitch(target->Format, static_cast<std::uint32_t>(target->Size.Width));
    if (need > target->DataSize)
        return;
    copyToScaling(target->Data, static_cast<std::uint32_t>(target->Size.Width),
                  static_cast<std::uint32_t>(target->Size.Height), target->Format, rowPitch, 0);
}

void CImage::copyToScaling(void* data, std::uint32_t width, std::uint32_t height, E_PIXEL_FORMAT format,
                           std::uint32_t pitch, std::int32_t bias) const
{
    if (width == 0 || height == 0 || data == nullptr || Data == nullptr || Size.Width <= 0 || Size.Height <= 0)
        return;
    // Float, depth and stencil data have no colour bytes to average; block data cannot be
    // written pixel by pixel.
    std::uint32_t const unscalable = pf::EPFF_FLOAT | pf::EPFF_DEPTH | pf::EPFF_STENCIL;
    // Compressed data is refused as a target but not as a source, while float, depth and stencil
    // formats are refused on both sides.
    if ((desc(format).Flags & (unscalable | pf::EPFF_COMPRESSED)) != 0 || (desc(Format).Flags & unscalable) != 0)
        return;
    pf::convertScaling(Data, static_cast<std::uint32_t>(Size.Width), static_cast<std::uint32_t>(Size.Height), Format,
                       Pitch, data, width, height, format, pitch, bias);
}

} // namespace lumora::video
