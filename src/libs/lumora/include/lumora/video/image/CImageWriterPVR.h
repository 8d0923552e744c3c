#pragma once
// PVR writer for images and textures, in the layout the PVR reader takes. Every write is
// checked: a short write fails the whole file.
#include "lumora/video/image/IImageWriter.h"

namespace lumora::video {

class CImageWriterPVR : public IImageWriter {
public:
    // True when the name contains ".pvr" or ".PVR".
    bool isAWriteableFileExtension(const char* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const override;
    bool writeTexture(io::IWriteFile* file, const boost::intrusive_ptr<ITexture>& texture,
                      std::uint32_t parameter = 0) const override;

    // The header for desc, then levelCount levels of each of faceCount faces from levels
    // (ordered face by face, level by level).
    static bool writeTextureDesc(io::IWriteFile* file, const STextureDesc& desc, const void* const* levels,
                                 std::uint32_t faceCount, std::uint32_t levelCount);
};

IImageWriter* createImageWriterPVR();

} // namespace lumora::video
