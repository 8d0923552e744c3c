#pragma once
// TGA writer: uncompressed true-colour files, rows top first, with the "TRUEVISION-XFILE."
// footer. 16-bit images are written as A1R5G5B5, 24-bit ones as B8G8R8, all others as B8G8R8A8.
#include "lumora/video/image/IImageWriter.h"

namespace lumora::video {

class CImageWriterTGA : public IImageWriter {
public:
    bool isAWriteableFileExtension(const char* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const override;
};

IImageWriter* createImageWriterTGA();

} // namespace lumora::video
