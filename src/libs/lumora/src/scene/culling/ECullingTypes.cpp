/*
 * Lists the names of the culling types in a fixed table ended by a null pointer.
 */
#include "lumora/scene/culling/ECullingTypes.h"

namespace lumora::scene {

const char* const* getStringsInternal(E_CULLING_TYPE*)
{
    static const char* const names[] = {"false", "box", "frustum_box", "frustum_sphere", "frustum_box_3", nullptr};
    return names;
}

} // namespace lumora::scene
