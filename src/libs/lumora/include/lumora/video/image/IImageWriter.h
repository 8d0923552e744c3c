#pragma once
// Writes image files. Writers keep no state; the parameter is format specific (the JPEG
// quality; unused by the others).
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::video {

class IImageWriter : public IReferenceCounted {
public:
    virtual bool isAWriteableFileExtension(const char* fileName) const = 0;
    virtual bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const = 0;
    virtual bool writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                              std::uint32_t parameter = 0) const
    {
        return false;
    }

protected:
    // Pointers of level 0 and the levels below it, levelCount in all; false when the image
    // lacks one of them.
    static bool getImageLevels(const CImage& image, std::uint32_t levelCount, std::vector<const void*>& levels);
    // Pointers of each face's first levelCount levels in the texture's CPU copy, face by face;
    // false when one is missing.
    static bool getTextureLevels(const ITexture& texture, std::uint32_t faceCount, std::uint32_t levelCount,
                                 std::vector<const void*>& levels);
    // Index of the highest set bit; 0 for 0 and 1.
    static std::uint32_t highestBit(std::uint32_t v);
    // Writes all bytes or reports that it could not.
    static bool writeAll(io::IWriteFile* file, const void* data, std::uint32_t size);
    // Every level of every face after a file's header, face by face; volume levels hold all
    // their slices.
    static bool writeLevelData(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                               std::uint32_t faceCount, std::uint32_t levelCount);

    // Writers of files that hold a description and every level, face by face (DDS, PVR).
    using LevelFileWriter = bool (*)(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                     std::uint32_t faceCount, std::uint32_t levelCount);
    // An image with its whole chain, or level 0 alone when it has none.
    static bool writeImageLevels(io::IWriteFile* file, CImage* image, LevelFileWriter write);
    // A texture's CPU copy: every face, with the whole chain when it keeps more than level 0.
    static bool writeTextureLevels(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                                   LevelFileWriter write);
};

} // namespace lumora::video
