#pragma once
// PNG reader (libpng): palette, grey of any depth, 16-bit samples and transparency all come out
// as R8G8B8, or R8G8B8A8 when the file carries alpha. No texture road.
#include "lumora/video/image/IImageLoader.h"

namespace lumora::video {

class CImageLoaderPng : public IImageLoader {
public:
    // True when the part from the last "." is ".png" or ".PNG".
    bool isALoadableFileExtension(const char* fileName) const override;
    // True when the file starts with the PNG signature.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderPNG();

} // namespace lumora::video
