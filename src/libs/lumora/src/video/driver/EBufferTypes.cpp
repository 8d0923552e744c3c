/*
 * Supplies the display names of buffer types and usages as null-terminated static tables; the
 * unnamed pointer parameter is not read and only selects the overload by its type.
 */
#include "lumora/video/driver/EBufferTypes.h"

namespace lumora::video {

const char* const* getStringsInternal(E_BUFFER_TYPE*)
{
    static const char* const names[] = {"Vertex", "Index", "Pixel Pack", "Pixel Unpack",
                                        "Texture Reference", "Vertex State Collection", nullptr};
    return names;
}

const char* const* getStringsInternal(E_BUFFER_USAGE*)
{
    static const char* const names[] = {"Static", "Dynamic", "Stream", "System", nullptr};
    return names;
}

} // namespace lumora::video
