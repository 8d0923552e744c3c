#pragma once
// An image in main memory: a block of pixels of one E_PIXEL_FORMAT, a size, a row pitch and an
// optional chain of mipmap levels. Image readers produce it, writers consume it, the texture
// manager makes textures from it. All format knowledge comes from the pixel format table and
// pixel_format::convert.
//
// Invariants: the pitch is always computePitch(format, width); row y of level 0 starts at
// y * pitch; an image whose format is EPF_UNKNOWN has no valid pixels (a refused conversion or an
// allocation that failed leaves it so, with size 0). Level k is max(1, width >> k) by
// max(1, height >> k). Levels live either in one block after level 0 (packed) or in blocks of
// their own.
//
// Memory handed over with ownership (pixel block, level blocks, a given level list) must come
// from new unsigned char[] (new void*[] for a list); the image frees it with delete[].
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/video/image/EPixelFormat.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {

// One blit: the rows an executor writes.
struct SBlitJob {
    core::rect<int> Dest;
    core::rect<int> Source;
    std::uint32_t ArgColor = 0;    // in the destination's byte order
    std::uint16_t ArgColor16 = 0;  // the same reduced to 1-5-5-5
    const void* Src = nullptr;
    void* Dst = nullptr;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t SrcPitch = 0;
    std::uint32_t DstPitch = 0;
    std::uint32_t SrcPixelMul = 0; // bytes per pixel
    std::uint32_t DstPixelMul = 0;
};

using tExecuteBlit = void (*)(const SBlitJob* job);

class CImage : public IReferenceCounted {
public:
    // pitch * height bytes, uninitialised; no levels.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size);
    // With hasMipmaps the level chain is allocated too.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, bool hasMipmaps);
    // Levels packed after level 0 in the one block of dataSize bytes (levelCount below level 0).
    // Levels that do not fit in dataSize, or beyond the 1 x 1 level, are not taken.
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data,
           std::uint32_t dataSize, std::uint32_t levelCount, bool useGivenMemory, bool ownsMemory);
    // levelData: null-terminated list, one pointer per level below level 0 (may be null).
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data, void** levelData,
           bool useGivenMemory, bool ownsMemory);
    CImage(E_PIXEL_FORMAT format, const core::dimension2d<int>& size, void* data,
           bool useGivenMemory, bool ownsMemory);
    // Sub-image of source's level 0 at pos; the part outside the source stays zero.
    CImage(const CImage* source, const core::vector2d<int>& pos, const core::dimension2d<int>& size);
    // Converted copy of source's level 0; empty (EPF_UNKNOWN, size 0) when refused.
    CImage(E_PIXEL_FORMAT format, const CImage* source);

    ~CImage() override;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Size of a level (a shift of 32 or more gives 1; non-positive sides stay as they are).
    core::dimension2d<int> getDimension(std::uint32_t level) const;

    // Level 0 only; (0, 0, 0, 0) outside the image or for a format without pixel access.
    SColor getPixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, SColor color);
    // R5G6B5, A1R5G5B5 and the three 32-bit orders; other formats stay as they are.
    void fill(SColor color);

    void copyTo(CImage* target, const core::vector2d<int>& pos, const core::rect<int>& sourceRect,
                const core::rect<int>* clipRect = nullptr, std::uint32_t level = 0) const;
    void copyTo(CImage* target, const core::vector2d<int>& pos = core::vector2d<int>(0, 0),
                std::uint32_t level = 0) const;
    // Blends this image over target; color (255, 255, 255, 255) blends plainly.
    void copyToWithAlpha(CImage* target, const core::vector2d<int>& pos,
                         const core::rect<int>& sourceRect, SColor color,
                         const core::rect<int>* clipRect = nullptr) const;
    void copyToWithBlockTwiddling(CImage* target, const core::vector2d<int>& pos,
                                  const core::rect<int>& sourceRect, std::uint32_t level) const;
    // Box-filter scaling of level 0 into a caller's buffer of height rows of pitch bytes.
    void copyToScaling(void* data, std::uint32_t width, std::uint32_t height, E_PIXEL_FORMAT format,
                       std::uint32_t pitch = 0, std::int32_t bias = 0) const;
    void copyToScaling(CImage* target, std::uint32_t pitch = 0) const;
    void copyToScalingBoxFilter(CImage* target, std::int32_t value = 0) const;

    void* getData() const { return Data; }
    // Level 1 first, then a null entry; null without levels.
    void** getMipMapsData() const { return MipMaps; }
    // Pixels of a level (0 is the pixel block); null for a level the image does not have.
    void* getLevelData(std::uint32_t level) const;
    const core::dimension2d<int>& getDimension() const { return Size; }
    std::uint32_t getPitch() const { return Pitch; }
    std::uint32_t getDataSize() const { return DataSize; }
    std::uint32_t getImageDataSizeInBytes() const { return DataSize; }
    E_PIXEL_FORMAT getColorFormat() const { return Format; }
    std::uint32_t getMipMapCount() const { return MipMapCount; }
    bool hasMipMaps() const { return HasMipMaps; }
    bool ownsMemory() const { return OwnsMemory; }
    std::uint32_t getBytesPerPixel() const;
    std::uint32_t getBitsPerPixel() const;

private:
    enum E_LEVEL_STORAGE : std::uint8_t { ELS_NONE, ELS_PACKED, ELS_SEPARATE };

    void initData(const void* copyFrom, std::uint32_t copySize);
    void allocateLevels();
    void buildPackedLevels(std::uint32_t levelCount);
    void makeEmpty();
    void freeMemory();
    std::uint32_t levelPitch(std::uint32_t level) const;
    // The block of a level holds the whole level in twiddled blocks.
    bool holdsTwiddledLevel(std::uint32_t level) const;

    unsigned char* Data = nullptr;
    void** MipMaps = nullptr;
    core::dimension2d<int> Size;
    std::uint32_t Pitch = 0;
    std::uint32_t DataSize = 0;
    E_PIXEL_FORMAT Format = EPF_UNKNOWN;
    std::uint32_t MipMapCount = 0;
    bool HasMipMaps = false;
    bool OwnsMemory = true;
    E_LEVEL_STORAGE LevelStorage = ELS_NONE;
    bool LevelListOwned = false;   // the list was built here
    bool LevelBlocksOwned = false; // separate level blocks are freed with the image
};

// Blit executors, chosen by copyToWithAlpha.
void executeBlit_TextureBlend_16_to_16(const SBlitJob* job);
void executeBlit_TextureBlendColor_16_to_16(const SBlitJob* job);
template <bool AlphaFirst>
void executeBlit_TextureBlend_32_to_32(const SBlitJob* job);
template <bool AlphaFirst>
void executeBlit_TextureBlendColor_32_to_32(const SBlitJob* job);

} // namespace lumora::video
