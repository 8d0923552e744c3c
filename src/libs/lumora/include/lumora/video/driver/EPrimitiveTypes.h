#pragma once
// What a draw call makes of its indices, and how wide those indices are. Both are 16-bit
// fields of a primitive stream; a value past the last one counts as no primitive at all.
namespace lumora::video {

enum E_PRIMITIVE_TYPE : unsigned short {
    EPT_POINTS = 0,
    EPT_LINE_STRIP = 1,
    EPT_LINE_LOOP = 2,
    EPT_LINES = 3,
    EPT_TRIANGLE_STRIP = 4,
    EPT_TRIANGLE_FAN = 5,
    EPT_TRIANGLES = 6,
    EPT_QUAD_STRIP = 7,
    EPT_QUADS = 8
};

enum E_INDEX_TYPE : unsigned short {
    EIT_8BIT = 0,
    EIT_16BIT = 1,
    EIT_32BIT = 2
};

const char* const* getStringsInternal(E_PRIMITIVE_TYPE*);
const char* const* getStringsInternal(E_INDEX_TYPE*);

} // namespace lumora::video
