// PNG reader over arbitrary bytes: signature, chunks, every colour type and transform.
#include "ImageFuzz.h"
#include "lumora/video/CImageLoaderPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lumora::video::CImageLoaderPng loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
