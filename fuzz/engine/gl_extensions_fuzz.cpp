// Extension strings as arbitrary bytes: the bounded and the zero-terminated readers must agree,
// and every extension found must appear in the text as a whole, space-separated name.
#include "lumora/core/getStrings.h"
#include "lumora/video/gles2/SGLExtensionSet.h"
#include "lumora/video/gles2/SGLPixelFormatTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace lumora::video;

namespace {

// Checks two readers of one extension string against each other and then against a plain text
// search, trapping on any disagreement. The bounded reader's set then fills a pixel format table,
// whose entries are checked for range.
bool containsWholeName(std::string_view text, std::string_view name)
{
    // A hit inside a longer name is passed over and the search resumes one character on: for "AB"
    // in "ABC AB", the hit at 0 fails on the C and the one at 4 succeeds.
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const bool startOk = at == 0 || text[at - 1] == ' ';
        const std::size_t end = at + name.size();
        const bool endOk = end == text.size() || text[end] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size)
{
    SGLExtensionSet bounded;
    bounded.initExtensions(data, size);

    // The input has no closing zero of its own; the copy supplies one for the second reader.
    const std::string terminated(reinterpret_cast<char const*>(data), size);
    SGLExtensionSet zeroEnded;
    zeroEnded.initExtensions(reinterpret_cast<const unsigned char*>(terminated.c_str()));

    // Both readers stop at the first zero byte.
    const std::string_view text(terminated.c_str(), std::strlen(terminated.c_str()));
    // Indexed by the enum value, so the strings must stay in enum order.
    const char* const* names = lumora::core::getStrings<E_GL_EXTENSION>();
    for (uint32_t e = 0; e < EGLE_COUNT; ++e) {
        const auto value = static_cast<E_GL_EXTENSION>(e);
        if (bounded.queryExtension(value) != zeroEnded.queryExtension(value))
            __builtin_trap();
        if (bounded.queryExtension(value) && !containsWholeName(text, names[e]))
            __builtin_trap();
    }

    SGLPixelFormatTable table;
    table.fill(bounded);
    for (uint32_t f = 0; f < EPF_COUNT; ++f) {
        const SGLPixelFormat& row = table[static_cast<E_PIXEL_FORMAT>(f)];
        // EPF_COUNT itself passes; only larger values trap.
        if (row.TextureFormat > EPF_COUNT || row.RenderTargetFormat > EPF_COUNT)
            __builtin_trap();
    }
    return 0;
}
