#pragma once
// PVR files, the native texture files of the game's data: a 52-byte little-endian header and
// the raw pixel data of every face and mipmap level. Read preferably straight into a texture
// (skipping levels above the size asked for), or as an image of its first face.
#include "lumora/video/image/IImageLoader.h"

namespace lumora::video {

class CImageLoaderPVR : public IImageLoader {
public:
    struct SHeader {
        std::uint32_t HeaderSize = 0;
        std::uint32_t Height = 0;
        std::uint32_t Width = 0;
        std::uint32_t MipMapCount = 0;
        std::uint32_t Flags = 0;
        std::uint32_t DataSize = 0;
        std::uint32_t BitsPerPixel = 0;
        std::uint32_t RedMask = 0;
        std::uint32_t GreenMask = 0;
        std::uint32_t BlueMask = 0;
        std::uint32_t AlphaMask = 0;
        std::uint32_t Magic = 0;
        std::uint32_t SurfaceCount = 0;
    };

    // Flag bits of the header.
    enum : std::uint32_t {
        EPVRF_TYPE_MASK = 0xFF,
        EPVRF_MIPMAPS = 0x100,
        EPVRF_TWIDDLED = 0x200,
        EPVRF_CUBE_MAP = 0x1000,
        EPVRF_VOLUME = 0x4000,
        EPVRF_ALPHA = 0x8000,
    };

    // True when the name contains ".pvr".
    bool isALoadableFileExtension(const char* fileName) const override;
    // True for a 52-byte header with the "PVR!" magic; the position is left after it.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    boost::intrusive_ptr<CImage> loadImage(io::IReadFile* file) const override;
    bool hasTextureLoadInterface() const override { return true; }
    bool loadTextureHeader(io::IReadFile* file, STextureDesc& desc) const override;
    bool loadTextureData(io::IReadFile* file, const boost::intrusive_ptr<ITexture>& texture,
                         const STextureDesc& desc) const override;

private:
    bool readHeader(io::IReadFile* file, SHeader& header) const;
};

IImageLoader* createImageLoaderPVR();

} // namespace lumora::video
