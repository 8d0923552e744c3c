#pragma once
// Comparison functions of depth and stencil tests and of depth-texture sampling.
namespace lumora::video {

enum E_COMPARE_FUNC : unsigned char {
    ECF_NEVER = 0,
    ECF_LESS = 1,
    ECF_EQUAL = 2,
    ECF_LEQUAL = 3,
    ECF_GREATER = 4,
    ECF_NOTEQUAL = 5,
    ECF_GEQUAL = 6,
    ECF_ALWAYS = 7,
    ECF_SEPARATE = 8
};

const char* const* getStringsInternal(E_COMPARE_FUNC*);

} // namespace lumora::video
