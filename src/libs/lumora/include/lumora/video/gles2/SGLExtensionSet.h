#pragma once
// The set of known extensions an OpenGL implementation offers: one bit per E_GL_EXTENSION, kept by
// the OpenGL driver and filled once from glGetString(GL_EXTENSIONS) at start-up.
//
// The extension string is driver text but is read as untrusted input: names are separated by
// single spaces and matched whole and case-sensitively, and at most MaxTextLength bytes are ever
// read, so an unterminated or absurdly long string cannot run the reader off its buffer.
#include "lumora/video/gles2/EGLExtension.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumora::video {

class SGLExtensionSet {
public:
    // Real extension strings are a few kilobytes. Text not terminated within this bound is cut
    // there and its last, partial name ignored.
    static constexpr std::size_t MaxTextLength = std::size_t{1} << 20;

    // Sets the bit of every listed extension named in the zero-terminated `extensions` and logs
    // each name, found or not, after "Available OpenGL extensions:". Null does nothing.
    void initExtensions(const unsigned char* extensions);
    // The same for a text of at most `length` bytes (it ends earlier at a zero byte).
    void initExtensions(const unsigned char* extensions, std::size_t length);

    // Whether `e` was found; false for values outside the set.
    bool queryExtension(E_GL_EXTENSION e) const;

private:
    // `length` is MaxTextLength + 1 when the text was cut at the bound.
    void parse(const unsigned char* text, std::size_t length);

    // Bit e in word e / 16 at position e % 16.
    std::array<uint16_t, (EGLE_COUNT + 15) / 16> Words{};
};

} // namespace lumora::video
