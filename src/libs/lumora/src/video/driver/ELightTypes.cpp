/*
 * Returns the light type names as a static table ended by null.
 */
#include "lumora/video/driver/ELightTypes.h"

namespace lumora::video {

const char* const* getStringsInternal(E_LIGHT_TYPE*)
{
    static const char* const names[] = {"Point", "Spot", "Directional", "Ambient", nullptr};
    return names;
}

} // namespace lumora::video
