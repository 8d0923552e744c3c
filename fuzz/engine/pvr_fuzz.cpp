// PVR reader over arbitrary bytes: header checks, level chains, skipped levels, cube faces,
// as an image and into a texture.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderPVR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumora::video::CImageLoaderPVR loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
