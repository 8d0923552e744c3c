// Compressed sources reach convert here. No decoder is built in yet: every compressed source is
// refused, so callers see a failed conversion rather than undecoded blocks.
#include "PixelConverters.h"
#include "lumora/core/getStrings.h"
#include "lumora/os/Printer.h"

namespace lumora::video::pixel_format::detail {

bool decompress(E_PIXEL_FORMAT sourceFormat, const uint8_t*, uint32_t, E_PIXEL_FORMAT, uint8_t*, uint32_t, uint32_t,
                uint32_t, bool)
{
    if (sourceFormat >= EPF_COMPRESSED_RGB_S3TC_DXT1 && sourceFormat <= EPF_COMPRESSED_RGBA_S3TC_DXT5) {
        os::Printer::log("decompression of DXT formats not implemented", ELL_ERROR);
        return false;
    }
    os::Printer::log("decompression not available", core::getString(sourceFormat), ELL_ERROR);
    return false;
}

} // namespace lumora::video::pixel_format::detail
