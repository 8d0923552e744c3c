#pragma once
// TGA reader: uncompressed true-colour (type 2) and grey (type 3) files and run-length
// true-colour files (type 10) of 8, 16, 24 or 32 bits per pixel, as an image or straight into a
// texture. 16-bit grey files are a grey and an alpha byte per pixel (L8A8). Rows are stored
// bottom or top first and left or right first, as the image descriptor says; the result is
// always top row first, left pixel first. Run-length data, and rows stored right to left, are
// made ready in memory first; packets that would run past the image are cut at its end.
#include "lumora/video/image/IImageLoader.h"

namespace lumora::video {

class CImageLoaderTGA : public IImageLoader {
public:
    bool isALoadableFileExtension(const char* fileName) const override;
    // Only files with the "TRUEVISION-XFILE." footer are recognised by content.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;
    bool hasTextureLoadInterface() const override { return true; }
    bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const override;
    bool loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                         const STextureDesc& desc) const override;

    struct SHeader {
        std::uint8_t IdLength = 0;
        std::uint8_t ColorMapType = 0;
        std::uint8_t ImageType = 0;
        std::uint16_t FirstEntryIndex = 0;
        std::uint16_t ColorMapLength = 0;
        std::uint8_t ColorMapEntrySize = 0;
        std::uint16_t XOrigin = 0;
        std::uint16_t YOrigin = 0;
        std::uint16_t ImageWidth = 0;
        std::uint16_t ImageHeight = 0;
        std::uint8_t PixelDepth = 0;
        std::uint8_t ImageDescriptor = 0;
    };

private:
    // Reads the header and skips the ID field; false (logged) for types other than 2, 3, 10.
    bool readHeader(io::IReadFile* file, SHeader& header) const;
    // Decodes the run-length data at the file position into a new block of the image's size
    // (from operator new), or null (logged).
    unsigned char* loadCompressedImage(io::IReadFile* file, const SHeader& header) const;
    // Reads the uncompressed data at the file position into a new block the same way.
    unsigned char* loadUncompressedImage(io::IReadFile* file, const SHeader& header) const;
};

IImageLoader* createImageLoaderTGA();

} // namespace lumora::video
