#pragma once
// DDS writer for images and textures, in the layout the DDS reader takes. Every write is
// checked: a short write fails the whole file.
#include "lumora/video/image/IImageWriter.h"

namespace lumora::video {

class CImageWriterDDS : public IImageWriter {
public:
    // True when the name contains ".dds" or ".DDS".
    bool isAWriteableFileExtension(const char* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const override;
    bool writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                      std::uint32_t parameter = 0) const override;

    static bool writeTextureDesc(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                 std::uint32_t faceCount, std::uint32_t levelCount);
};

IImageWriter* createImageWriterDDS();

} // namespace lumora::video
