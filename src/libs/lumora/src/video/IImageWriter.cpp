/*
 * Shared helpers for image writers: two gather the data pointers of an image's or texture's
 * levels, and one writes a block and reports whether all of it went out.
 */
#include "lumora/video/IImageWriter.h"

namespace lumora::video {

bool IImageWriter::getImageLevels(const CImage& image, std::uint32_t levelCount, std::vector<const void*>& levels)
{
    for (std::uint32_t level = 0; level < levelCount; ++level) {
        const void* data = image.getLevelData(level);
        // Pointers gathered before the missing level stay in the vector, so its content is only
        // complete when true is returned.
        if (data == nullptr)
            return false;
        levels.push_back(data);
    }
    return true;
}

bool IImageWriter::getTextureLevels(const ITexture& texture, std::uint32_t faceCount, std::uint32_t levelCount,
                                    std::vector<const void*>& levels)
{
    // Faces are the outer loop: with 3 levels, face 2 level 1 lands at index 7 of a vector that
    // started empty.
    for (std::uint32_t face = 0; face < faceCount; ++face)
        for (std::uint32_t level = 0; level < levelCount; ++level) {
            const void* data = texture.getDataInternal(face, level);
            if (data == nullptr)
                return false;
            levels.push_back(data);
        }
    return true;
}

bool IImageWriter::writeAll(io::IWriteFile* file, const void* data, std::uint32_t size)
{
    // An empty block succeeds without touching the file. Sizes above 0x7FFFFFFF are refused first
    // because the written count is compared as an int.
    return size == 0 || (size <= 0x7FFFFFFFu && file->write(data, size) == static_cast<int>(size));
}

} // namespace lumora::video
