/*
 * Gives the file format writers their common path from an image or texture to a file. The two
 * entry helpers build a description and a flat list of level pointers, then call the writer's own
 * function, which can write its header with writeAll and the pixels with writeLevelData. The list
 * runs face by face, level by level, and gathering and writing must agree on that order. It
 * borrows the pointers, so the image or texture has to keep its storage until the call returns.
 */
#include "lumora/video/image/IImageWriter.h"

#include "lumora/video/image/PixelFormat.h"

#include <algorithm>

namespace lumora::video {

std::uint32_t IImageWriter::highestBit(std::uint32_t v)
{
    // Rounds down: 256 and 300 both give 8. Both 0 and 1 give 0, so a chain length of one plus
    // this is at least 1.
    std::uint32_t bit = 0;
    while (v > 1) {
        v >>= 1;
        ++bit;
    }
    return bit;
}

bool IImageWriter::getImageLevels(const CImage& image, std::uint32_t levelCount, std::vector<const void*>& levels)
{
    for (std::uint32_t level = 0; level < levelCount; ++level) {
        const void* data = image.getLevelData(level);
        // Pointers found before the gap stay in the list, so a caller must drop the list on false.
        if (data == nullptr)
            return false;
        levels.push_back(data);
    }
    return true;
}

bool IImageWriter::getTextureLevels(const ITexture& texture, std::uint32_t faceCount, std::uint32_t levelCount,
                                    std::vector<const void*>& levels)
{
    for (std::uint32_t face = 0; face < faceCount; ++face)
        for (std::uint32_t level = 0; level < levelCount; ++level) {
            // With 9 levels per face, level 0 of face 1 lands at index 9.
            const void* data = texture.getDataInternal(face, level);
            if (data == nullptr)
                return false;
            levels.push_back(data);
        }
    return true;
}

bool IImageWriter::writeAll(io::IWriteFile* file, const void* data, std::uint32_t size)
{
    // The write call reports its count as an int, so a size above 0x7FFFFFFF could not be compared
    // with it and is refused. Nothing to write counts as success without touching the file.
    return size == 0 || (size <= 0x7FFFFFFFu && file->write(data, size) == static_cast<int>(size));
}

bool IImageWriter::writeLevelData(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                  std::uint32_t faceCount, std::uint32_t levelCount)
{
    auto const width = static_cast<std::uint32_t>(desc.Size.Width);
    auto const height = static_cast<std::uint32_t>(desc.Size.Height);
    std::uint32_t const depth = std::max<std::uint32_t>(desc.Depth, 1);
    std::uint32_t next = 0;
    for (std::uint32_t face = 0; face < faceCount; ++face)
        for (std::uint32_t level = 0; level < levelCount; ++level) {
            // Sizes are derived again from the level 0 dimensions, so each pointer must lead to at
            // least this many bytes in the description's format.
            std::uint32_t const size = pixel_format::computeMipmapSizeInBytes(
                desc.Format, width, height, depth, static_cast<std::uint8_t>(level), false);
            if (size == pixel_format::SizeOverflow || !writeAll(file, levels[next++], size))
                return false;
        }
    return true;
}

bool IImageWriter::writeImageLevels(io::IWriteFile* file, CImage* image, LevelFileWriter write)
{
    if (file == nullptr || image == nullptr || image->getData() == nullptr)
        return false;
    STextureDesc desc;
    desc.Type = ETT_2D;
    desc.Format = image->getColorFormat();
    desc.Size = image->getDimension();
    desc.Depth = 1;
    desc.HasMipmaps = image->hasMipMaps();
    // The chain runs down to a longest side of 1: 256x64 has 1 + 8 = 9 levels.
    std::uint32_t const levelCount = desc.HasMipmaps
        ? 1 + highestBit(static_cast<std::uint32_t>(std::max(desc.Size.Width, desc.Size.Height)))
        : 1;
    std::vector<const void*> levels;
    // An image whose chain is not complete cannot give what the header promises.
    if (!getImageLevels(*image, levelCount, levels))
        return false;
    return write(file, desc, levels.data(), 1, levelCount);
}

bool IImageWriter::writeTextureLevels(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                      LevelFileWriter write)
{
    if (file == nullptr || !texture || texture->getData() == nullptr)
        return false;
    STextureDesc desc;
    texture->fillTextureDesc(desc);
    // The header promises a chain only when the whole chain is written.
    std::uint32_t levelCount = 1;
    // Replaces whatever mipmap setting fillTextureDesc left, so that the description and
    // levelCount agree.
    if (texture->hasOnlyLevel0() || texture->getMipmapCount() < 2) {
        desc.HasMipmaps = false;
    } else {
        desc.HasMipmaps = true;
        // Depth takes part too: a 64x64x128 volume has 1 + 7 = 8 levels.
        levelCount = 1 + highestBit(std::max({static_cast<std::uint32_t>(desc.Size.Width),
                                              static_cast<std::uint32_t>(desc.Size.Height), desc.Depth}));
    }
    std::uint32_t const faces = texture->getFaceCount();
    std::vector<const void*> levels;
    if (!getTextureLevels(*texture, faces, levelCount, levels))
        return false;
    return write(file, desc, levels.data(), faces, levelCount);
}

} // namespace lumora::video
