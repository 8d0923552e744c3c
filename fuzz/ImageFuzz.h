#pragma once
// What the image reader fuzz targets share: every road of a loader over one input (content
// test, whole image, texture header and texture data) with each result touched, so a reader
// that overreads or writes past its blocks shows under ASan.
#include "ArchiveFuzz.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/image/IImageLoader.h"

#include <cstdlib>

namespace fuzzsupport {

inline void TouchImage(const lumora::video::CImage& image)
{
    const auto* bytes = static_cast<const unsigned char*>(image.getData());
    if (bytes == nullptr)
        return;
    volatile unsigned sum = 0;
    for (std::uint32_t i = 0; i < image.getDataSize(); i += 61)
        sum = sum + bytes[i];
    if (image.getDataSize() > 0)
        sum = sum + bytes[image.getDataSize() - 1];
    for (std::uint32_t level = 1; level <= image.getMipMapCount(); ++level)
        if (image.getLevelData(level) == nullptr)
            std::abort();
}

// Header sizes above this are skipped by the targets whose files may describe huge images in a
// few bytes: such images are accepted by design and only slow the runs down.
constexpr std::uint64_t MaxFuzzPixels = 1u << 20;

inline std::uint32_t ReadLE32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint32_t ReadBE32(const uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

inline void ExerciseLoader(const lumora::video::IImageLoader& loader, const uint8_t* data, size_t size)
{
    using namespace lumora;
    using namespace lumora::video;
    boost::intrusive_ptr<lumora::io::IReadFile> file = MemoryFile(data, size);
    loader.isALoadableFileFormat(file.get());
    file->seek(0);
    if (boost::intrusive_ptr<CImage> image = loader.loadImage(file.get())) {
        TouchImage(*image);
        // Converting decodes compressed pixels (ETC1, PVRTC) from the file's blocks.
        core::dimension2d<int> const size = image->getDimension();
        if (static_cast<std::uint64_t>(size.Width) * size.Height <= MaxFuzzPixels) {
            boost::intrusive_ptr<CImage> rgba(new CImage(EPF_R8G8B8A8, image.get()));
            TouchImage(*rgba);
        }
    }
    if (!loader.hasTextureLoadInterface())
        return;
    STextureDesc desc;
    if (!loader.loadTextureHeader(file.get(), desc))
        return;
    // Textures are made by the caller at the size it asked for; keep them small here.
    if (desc.Size.Width <= 0 || desc.Size.Height <= 0 || desc.Size.Width > 256 || desc.Size.Height > 256
        || desc.Depth > 16)
        return;
    static CNullDriver* driver = new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
    boost::intrusive_ptr<ITexture> texture(new CNullDriver::CTexture("fuzz", driver, desc));
    loader.loadTextureData(file.get(), texture, desc);
}

} // namespace fuzzsupport
