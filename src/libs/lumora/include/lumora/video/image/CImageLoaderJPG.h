#pragma once
// JPEG reader (libjpeg): decodes a whole file from memory into an R8G8B8 image. Library errors
// on bad data jump back to the loader, are logged and give no image; a file that ends early is
// finished with an end-of-image marker rather than read past. No texture road.
#include "lumora/video/image/IImageLoader.h"

struct jpeg_common_struct;

namespace lumora::video {

class CImageLoaderJPG : public IImageLoader {
public:
    bool isALoadableFileExtension(const char* fileName) const override;
    // True when the bytes at offset 6 are "JFIF" (or those letters reversed).
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;

    // The library's error routines: every message is logged as "JPEG FATAL ERROR"; a fatal
    // error jumps back into the loader.
    static void error_exit(jpeg_common_struct* cinfo);
    static void output_message(jpeg_common_struct* cinfo);
};

IImageLoader* createImageLoaderJPG();

} // namespace lumora::video
