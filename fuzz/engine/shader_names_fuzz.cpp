// Shader variable names from outside: each input line is a uniform name and the first byte of
// the input chooses value types. Types are guessed, sub ids read and assigned, and the list is
// sorted as the program linker does; every name is read within its length.
#include "lumora/core/Init.h"
#include "lumora/video/shader/ShaderParameterNames.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace lumora::video;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size)
{
    static bool const ready = lumora::init();
    (void)ready;
    const unsigned char selector = size != 0 ? data[0] : 0;
    const std::string text(reinterpret_cast<char const*>(data), size);

    std::vector<SShaderParameterDef> defs;
    std::size_t start = 0;
    while (start <= text.size() && defs.size() < 512) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(start, end - start);
        start = end + 1;

        const auto valueType = static_cast<E_SHADER_PARAMETER_VALUE_TYPE>((selector + defs.size()) % ESPVT_COUNT);
        E_SHADER_PARAMETER_TYPE type = guessShaderParameterType(name.c_str(), false);
        const E_SHADER_PARAMETER_TYPE exact = guessShaderParameterType(name.c_str(), true);
        if ((exact != ESPT_NONE && exact >= ESPT_COUNT) || (type != ESPT_NONE && type >= ESPT_COUNT))
            __builtin_trap();
        if (type == ESPT_NONE)
            type = isSamplerValueType(valueType) ? ESPT_TEXTURE : ESPT_CONSTANT;
        const unsigned char subId = guessSubIdFromName(name.c_str(), type);
        (void)getLightParameterName(name.c_str());
        (void)guessSubIdFromName(name.c_str(), "light");
        defs.emplace_back(name.c_str(), type, valueType, 1, 0, subId);
    }

    const auto count = static_cast<unsigned short>(defs.size());
    assignTextureParameterSubIDs(defs.data(), count);
    const unsigned short automatic = sortParameters(defs.data(), count);
    for (unsigned short i = 0; i < count; ++i) {
        if (defs[i].type >= ESPT_COUNT)
            __builtin_trap();
        if (isAutomaticParameterType(defs[i].type) != (i < automatic))
            __builtin_trap();
    }
    return 0;
}
