#pragma once
// Windows bitmap reader: 1, 4 and 8 bits per pixel with a palette (1-bit files are black and
// white whatever their palette says), 16, 24 and 32 bits, uncompressed, run-length encoded (8
// and 4 bits) or with bit-field masks. Rows stored bottom first come out top first; files with
// a negative height (rows stored top first) are read as such. No texture road, no writer.
#include "lumora/video/image/IImageLoader.h"

namespace lumora::video {

class CImageLoaderBMP : public IImageLoader {
public:
    bool isALoadableFileExtension(const char* fileName) const override;
    // True when the file starts with "BM".
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    // Reads from the current position, which must be the start of the file.
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderBMP();

} // namespace lumora::video
