// JPEG reader over arbitrary bytes: headers, scans and files that end early.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumora::video::CImageLoaderJPG loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
