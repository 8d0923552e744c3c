#include "lumora/video/gles2/EGLExtension.h"

#include <algorithm>
#include <array>

namespace lumora::video {

namespace {

const char* const ExtensionNames[EGLE_COUNT + 1] = {
#define LUMORA_GL_EXTENSION_NAME(name) "GL_" #name,
    LUMORA_GL_EXTENSION_LIST(LUMORA_GL_EXTENSION_NAME)
#undef LUMORA_GL_EXTENSION_NAME
    nullptr,
};

} // namespace

const char* const* getStringsInternal(E_GL_EXTENSION*)
{
    return ExtensionNames;
}

E_GL_EXTENSION findGLExtension(std::string_view name)
{
    // The names are unique, so a binary search over them sorted finds the one equal entry; a
    // hostile string of a million short names then costs a few comparisons per name.
    static const std::array<uint16_t, EGLE_COUNT> sorted = [] {
        std::array<uint16_t, EGLE_COUNT> order{};
        for (uint16_t e = 0; e < EGLE_COUNT; ++e)
            order[e] = e;
        std::sort(order.begin(), order.end(), [](uint16_t a, uint16_t b) {
            return std::string_view(ExtensionNames[a]) < std::string_view(ExtensionNames[b]);
        });
        return order;
    }();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                     [](uint16_t e, std::string_view n) { return std::string_view(ExtensionNames[e]) < n; });
    if (it != sorted.end() && std::string_view(ExtensionNames[*it]) == name)
        return static_cast<E_GL_EXTENSION>(*it);
    return EGLE_COUNT;
}

} // namespace lumora::video
