/*
 * Returns the comparison function names as a static table that a caller can walk until the closing
 * null, without needing a count.
 */
#include "lumora/video/driver/ECompareFunc.h"

namespace lumora::video {

const char* const* getStringsInternal(E_COMPARE_FUNC*)
{
    static const char* const names[] = {"Never",   "Less",      "Equal",            "Less or Equal",
                                        "Greater", "Not Equal", "Greater or Equal", "Always",
                                        "Separate", nullptr};
    return names;
}

} // namespace lumora::video
