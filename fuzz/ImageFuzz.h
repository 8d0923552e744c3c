#pragma once
// What the image reader fuzz targets share: every road of a loader over one input (content
// test, whole image, texture header and texture data) with each result touched, so a reader
// that overreads or writes past its blocks shows under ASan.
#include "ArchiveFuzz.h"
#include "lumora/video/CNullDriver.h"
#include "lumora/video/IImageLoader.h"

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

inline void ExerciseLoader(const lumora::video::IImageLoader& loader, const uint8_t* data, size_t size)
{
    using namespace lumora::video;
    boost::intrusive_ptr<lumora::io::IReadFile> file = MemoryFile(data, size);
    loader.isALoadableFileFormat(file.get());
    file->seek(0);
    if (boost::intrusive_ptr<CImage> image = loader.loadImage(file.get()))
        TouchImage(*image);
    if (!loader.hasTextureLoadInterface())
        return;
    STextureDesc desc;
    if (!loader.loadTextureHeader(file.get(), desc))
        return;
    // Textures are made by the caller at the size it asked for; keep them small here.
    if (desc.Size.Width <= 0 || desc.Size.Height <= 0 || desc.Size.Width > 256 || desc.Size.Height > 256
        || desc.Depth > 16)
        return;
    static CNullDriver* driver = new CNullDriver(static_cast<lumora::IDevice*>(nullptr));
    boost::intrusive_ptr<ITexture> texture(new CNullDriver::CTexture("fuzz", driver, desc));
    loader.loadTextureData(file.get(), texture, desc);
}

} // namespace fuzzsupport
