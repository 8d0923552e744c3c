// PNG reader over arbitrary bytes: signature, chunks, every colour type and transform.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 24
        && static_cast<std::uint64_t>(fuzzsupport::ReadBE32(data + 16)) * fuzzsupport::ReadBE32(data + 20)
            > fuzzsupport::MaxFuzzPixels)
        return 0;
    static lumora::video::CImageLoaderPng loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
