/*
 * Reads the shading language version of the context, turns it into an integer and logs it with the
 * shader binary formats the implementation reports. doVersionCheck fetches the string through the
 * dispatch table and hands it to parseGLSLVersion, which cuts out the number text and lets
 * numberPrefix decide how much of it can be converted. A version that is missing or too low ends
 * the check before anything is logged, so driver initialisation can stop on the result.
 */
#include "lumora/video/gles2/CGLSLShaderHandler.h"

#include "lumora/os/Printer.h"
#include "lumora/video/gles2/SGLDispatch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumora::video {

namespace {

// The longest leading run of text that reads as a decimal number: optional '-', digits,
// optional '.' and fraction digits, optional 'e' with optional '-' and digits.
std::size_t numberPrefix(const char* text, std::size_t size)
{
    std::size_t i = 0;
    const auto digits = [&]() {
        const std::size_t start = i;
        while (i < size && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < size && text[i] == '-')
        ++i;
    bool any = digits();
    if (i < size && text[i] == '.') {
        ++i;
        // digits() stands first because it moves i: with any in front, the short circuit would
        // leave the fraction of "1.5" unread.
        any = digits() || any;
    }
    if (!any)
        return 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        // An 'e' without digits behind it is not part of the number, so i goes back to the mark:
        // "2.0es" gives a length of 3.
        std::size_t mark = i++;
        if (i < size && text[i] == '-')
            ++i;
        if (!digits())
            i = mark;
    }
    return i;
}

} // namespace

// A null table is replaced by the system one, so the methods here can call through GLSLDispatch
// without a test.
CGLSLShaderHandler::CGLSLShaderHandler(const SGLDispatch* gl) : GLSLDispatch(gl != nullptr ? gl : &SGLDispatch::system())
{
}

int CGLSLShaderHandler::parseGLSLVersion(const char* text, char* versionText, unsigned size)
{
    if (versionText != nullptr && size > 0)
        versionText[0] = '\0';
    if (text == nullptr)
        return 0;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    // The number is the digit before the first '.' up to the next space.
    if (const char* dot = std::strchr(text, '.'); dot != nullptr && dot != text) {
        begin = dot - 1;
        if (const char* space = std::strchr(dot, ' '))
            end = space;
    }
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (versionText != nullptr && size > 0) {
        // Only the copy is cut to the buffer and terminated; the conversion below still works on
        // the full length.
        const std::size_t copied = std::min<std::size_t>(length, size - 1);
        std::memcpy(versionText, begin, copied);
        versionText[copied] = '\0';
    }
    float v = 0.0f;
    const std::size_t numberLength = numberPrefix(begin, length);
    if (numberLength > 0) {
        // from_chars wants digits before a '.'; the prefix rule allows ".5".
        std::string number;
        std::size_t from = 0;
        if (begin[0] == '-') {
            number = "-";
            from = 1;
        }
        if (from < numberLength && begin[from] == '.')
            number += '0';
        number.append(begin + from, numberLength - from);
        const auto result = std::from_chars(number.data(), number.data() + number.size(), v);
        if (result.ec != std::errc())
            v = 0.0f;
    }
    // The limit keeps the result inside an int: 1.0e6 times 100 still fits.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
        return 0;
    // The whole part counts hundreds, and the fraction times ten, rounded up, is added: "1.00"
    // gives 100 and "1.5" gives 105.
    const float fraction = (v - std::floor(v)) * 10.0f;
    return static_cast<int>(v) * 100 + static_cast<int>(std::ceil(fraction));
}

bool CGLSLShaderHandler::doVersionCheck(unsigned glVersion)
{
    if (glVersion < 200)
        return false;
    const char* text = reinterpret_cast<const char*>(GLSLDispatch->GetString(GL_SHADING_LANGUAGE_VERSION));
    if (text == nullptr)
        return false;
    char versionText[64];
    GLSLVersion = parseGLSLVersion(text, versionText, sizeof versionText);
    if (GLSLVersion < 100)
        return false;
    os::Printer::log("    GLSL|ES version", versionText, ELL_INFORMATION);
    GLint formatCount = 0;
    GLSLDispatch->GetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &formatCount);
    char number[16];
    std::snprintf(number, sizeof number, "%d", formatCount);
    os::Printer::log("    GLSL|ES number of binary shader format supported", number, ELL_INFORMATION);
    // Bounded: the count comes from the implementation.
    if (formatCount > 0 && formatCount <= 4096) {
        // OpenGL writes as many values as the count it reported, so the vector has its full size
        // before the query.
        std::vector<GLint> formats(static_cast<std::size_t>(formatCount), 0);
        GLSLDispatch->GetIntegerv(GL_SHADER_BINARY_FORMATS, formats.data());
        for (GLint format : formats) {
            std::snprintf(number, sizeof number, "%d", format);
            os::Printer::log("     - Shader binary format", number, ELL_INFORMATION);
        }
    }
    return true;
}

} // namespace lumora::video
