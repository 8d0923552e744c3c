// Feeds arbitrary bytes to the shader file map parser and reads every entry it made: keys,
// file names and the flag bytes two bytes before the keys.
#include "lumora/video/shader/ICodeShaderManager.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the bytes and a NUL, so a read past the text is seen.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    lumora::video::ICodeShaderManager::SShaderInfoSet entries;
    lumora::video::ICodeShaderManager::parseShaderInfo(text.data(), size, entries);
    volatile std::size_t sink = 0;
    for (const auto& entry : entries) {
        sink = sink + std::strlen(entry.Key) + std::strlen(entry.FileName) + (entry.getFlag() ? 1 : 0);
        if (entries.find(entry) == entries.end())
            __builtin_trap();
    }
    return 0;
}
