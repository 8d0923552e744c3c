#include "lumora/video/gles2/SGLExtensionSet.h"

#include "lumora/os/Printer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lumora::video {

void SGLExtensionSet::initExtensions(const unsigned char* extensions)
{
    if (!extensions)
        return;
    // strnlen stops at the terminator or one byte past the bound, whichever comes first.
    parse(extensions, strnlen(reinterpret_cast<const char*>(extensions), MaxTextLength + 1));
}

void SGLExtensionSet::initExtensions(const unsigned char* extensions, std::size_t length)
{
    if (!extensions)
        return;
    const std::size_t window = std::min(length, MaxTextLength + 1);
    const void* zero = std::memchr(extensions, 0, window);
    parse(extensions, zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - extensions) : window);
}

void SGLExtensionSet::parse(const unsigned char* text, std::size_t length)
{
    os::Printer::log("Available OpenGL extensions:", ELL_INFORMATION);

    if (length > MaxTextLength) {
        os::Printer::logf(ELL_WARNING, "OpenGL extension string longer than %zu bytes; the rest is ignored",
                          MaxTextLength);
        // Keep whole names only. The byte just past the bound was read too: when it is a space, the
        // name before it is complete.
        std::size_t end = MaxTextLength + 1;
        while (end > 0 && text[end - 1] != ' ')
            --end;
        length = end;
    }

    std::size_t pos = 0;
    while (pos < length) {
        const void* space = std::memchr(text + pos, ' ', length - pos);
        const std::size_t end =
            space ? static_cast<std::size_t>(static_cast<const unsigned char*>(space) - text) : length;
        const std::string_view name(reinterpret_cast<const char*>(text + pos), end - pos);

        const E_GL_EXTENSION e = findGLExtension(name);
        if (e < EGLE_COUNT)
            Words[e / 16] = static_cast<uint16_t>(Words[e / 16] | (1u << (e % 16)));
        // Names are bounded by MaxTextLength, so the length fits the precision argument.
        os::Printer::logf(ELL_INFORMATION, "\t%.*s", static_cast<int>(name.size()), name.data());

        pos = end + 1;
    }
}

bool SGLExtensionSet::queryExtension(E_GL_EXTENSION e) const
{
    if (e >= EGLE_COUNT)
        return false;
    return (Words[e / 16] >> (e % 16)) & 1u;
}

} // namespace lumora::video
