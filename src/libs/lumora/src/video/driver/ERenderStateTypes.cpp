/*
 * Supplies the names of blend, face, polygon and stencil settings. The functions share one name
 * and differ only in the enum pointer they take, whose value is not read, so a typed null pointer
 * is enough to pick a table. The tables end with null in place of a stored count.
 */
#include "lumora/video/driver/ERenderStateTypes.h"

namespace lumora::video {

const char* const* getStringsInternal(E_BLEND_EQUATION*)
{
    // Static storage keeps the array alive after the return; a plain local array would leave the
    // caller with a dangling pointer.
    static const char* const names[] = {"Add", "Subtract", "Reverse Subtract", "Min", "Max", "Separate", nullptr};
    return names;
}

const char* const* getStringsInternal(E_BLEND_FACTOR*)
{
    // A walk finds "Zero" at index 0, "Separate" at index 15 and stops at the null at index 16.
    static const char* const names[] = {"Zero",
                                        "One",
                                        "Source Color",
                                        "1 - Source Color",
                                        "Source Alpha",
                                        "1 - Source Alpha",
                                        "Destination Color",
                                        "1 - Destination Color",
                                        "Destination Alpha",
                                        "1 - Destination Alpha",
                                        "Constant Color",
                                        "1 - Constant Color",
                                        "Constant Alpha",
                                        "1 - Constant Alpha",
                                        "Source Alpha Saturate",
                                        "Separate",
                                        nullptr};
    return names;
}

const char* const* getStringsInternal(E_FACE_SIDE*)
{
    static const char* const names[] = {"Back", "Front", "Front and Back", nullptr};
    return names;
}

const char* const* getStringsInternal(E_FACE_WINDING*)
{
    static const char* const names[] = {"Counterclockwise", "Clockwise", nullptr};
    return names;
}

const char* const* getStringsInternal(E_POLYGON_MODE*)
{
    static const char* const names[] = {"Fill", "Line", "Point", nullptr};
    return names;
}

const char* const* getStringsInternal(E_STENCIL_OP*)
{
    // The closing null sits at index 9, right after "Separate", so a new name must go before it to
    // be seen.
    static const char* const names[] = {"Keep",      "Zero",           "Replace", "Increment", "Increment Wrap",
                                        "Decrement", "Decrement Wrap", "Invert",  "Separate",  nullptr};
    return names;
}

} // namespace lumora::video
