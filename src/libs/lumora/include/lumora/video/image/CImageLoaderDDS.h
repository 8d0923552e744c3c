#pragma once
// DDS files: compressed (S3TC, PVRTC, ETC, ATC, 3DC) or plain pixel data with mipmap chains,
// cube faces and volumes. Read into textures (skipping levels above the size asked for), and
// for the three S3TC formats also as images.
#include "lumora/video/image/IImageLoader.h"

namespace lumora::video {

class CImageLoaderDDS : public IImageLoader {
public:
    struct SHeader {
        std::uint32_t Size = 0;
        std::uint32_t Flags = 0;
        std::uint32_t Height = 0;
        std::uint32_t Width = 0;
        std::uint32_t PitchOrLinearSize = 0;
        std::uint32_t Depth = 0;
        std::uint32_t MipMapCount = 0;
        std::uint32_t PixelFormatSize = 0;
        std::uint32_t PixelFormatFlags = 0;
        std::uint32_t FourCC = 0;
        std::uint32_t BitsPerPixel = 0;
        std::uint32_t RedMask = 0;
        std::uint32_t GreenMask = 0;
        std::uint32_t BlueMask = 0;
        std::uint32_t AlphaMask = 0;
        std::uint32_t Caps = 0;
        std::uint32_t Caps2 = 0;
    };

    // True when the name contains ".dds".
    bool isALoadableFileExtension(const char* fileName) const override;
    // True when the file starts with "DDS ".
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;
    bool hasTextureLoadInterface() const override { return true; }
    bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const override;
    bool loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                         const STextureDesc& desc) const override;

private:
    bool readHeader(io::IReadFile* file, SHeader& header) const;
};

IImageLoader* createImageLoaderDDS();

} // namespace lumora::video
