// BMP reader over arbitrary bytes: header, palette and masks, run-length streams, row order.
#include "ImageFuzz.h"
#include "lumora/video/image/CImageLoaderBMP.h"

// Runs the BMP loader over the input unless the width at byte 18 and the height at byte 22 give a
// negative pixel count or one above MaxFuzzPixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 26) {
        auto const w = static_cast<std::int32_t>(fuzzsupport::ReadLE32(data + 18));
        auto const h = static_cast<std::int32_t>(fuzzsupport::ReadLE32(data + 22));
        // Widened before negation, as -2147483648 has no positive 32-bit counterpart.
        std::int64_t const pixels = static_cast<std::int64_t>(w) * (h < 0 ? -static_cast<std::int64_t>(h) : h);
        if (pixels < 0 || static_cast<std::uint64_t>(pixels) > fuzzsupport::MaxFuzzPixels)
            return 0;
    }
    static lumora::video::CImageLoaderBMP loader;
    fuzzsupport::ExerciseLoader(loader, data, size);
    return 0;
}
