#pragma once
// JPEG writer (libjpeg): any uncompressed image as baseline RGB JPEG. The parameter is the
// quality, 0 meaning 75. A library error (such as a short write) ends the write with false.
#include "lumora/video/image/IImageWriter.h"

namespace lumora::video {

class CImageWriterJPG : public IImageWriter {
public:
    // True when the part from the last "." is ".jpg", ".jpeg", ".JPG" or ".JPEG".
    bool isAWriteableFileExtension(const char* fileName) const override;
    bool writeImage(io::IWriteFile* file, CImage* image, std::uint32_t quality = 0) const override;
};

IImageWriter* createImageWriterJPG();

} // namespace lumora::video
