#pragma once
// PNG writer (libpng) for images of fixed-width integer formats. Formats whose bytes do not
// match a PNG colour type are converted first, so the rows libpng reads are exactly the rows
// the image holds.
#include "lumora/video/image/IImageWriter.h"

namespace lumora::video {

class CImageWriterPNG : public IImageWriter {
public:
    bool isAWriteableFileExtension(const char* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t parameter = 0) const override;
};

IImageWriter* createImageWriterPNG();

} // namespace lumora::video
