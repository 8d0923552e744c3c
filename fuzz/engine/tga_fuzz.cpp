// TGA reader over arbitrary bytes: header, ID field, colour map, run-length packets, row order,
// as an image and into a texture.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderTGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumora::video::CImageLoaderTGA loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
