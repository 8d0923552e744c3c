// DDS reader over arbitrary bytes: header, codes and masks, chains, cube faces and volumes, as
// an image and into a texture.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumora::video::CImageLoaderDDS loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
