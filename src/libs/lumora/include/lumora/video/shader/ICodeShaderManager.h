#pragma once
// The shader manager of back ends that build programs from source code. Beside the programs it
// keeps:
// - a cache of compiled shader stages (IShaderCode) by code name: source path, options and
//   configuration text run together;
// - the shader file map ("file.map" in a folder), read once, which tells per source-and-options
//   key which precompiled file serves it and whether the shader discards fragments;
// - the additional configuration (a file such as "glsl.config", '^' standing for a line end),
//   appended to every shader's preamble, code name and file-map key.
//
// A file-map line is: file name, ';', a flag ('0' or anything else), one separator character,
// the key as makeShaderFileMapkey builds it, and the line end (LF, CR LF or LF CR). The parser
// cuts the text in place; the flag byte stays two bytes before the key's first character.
// Lines without a ';' or with fewer than two characters after it are skipped.
//
// Called by the thread that creates shaders, one call at a time.
#include "lumora/core/SIDedCollection.h"
#include "lumora/video/shader/EShaderTypes.h"
#include "lumora/video/shader/IShaderCode.h"
#include "lumora/video/shader/IShaderManager.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

namespace lumora::video {

class ICodeShaderManager : public IShaderManager {
public:
    using CShaderCodeManager =
        core::detail::SIDedCollection<boost::intrusive_ptr<IShaderCode>, std::uint16_t, false,
                                      core::detail::sidedcollection::SEmptyProperties,
                                      core::detail::sidedcollection::SValueTraits>;

    struct SShaderInfo {
        const char* Key;
        const char* FileName;

        // The flag of the line: whether the shader may discard fragments.
        bool getFlag() const { return Key[-2] != 0; }
        bool operator<(const SShaderInfo& other) const { return std::strcmp(Key, other.Key) < 0; }
    };
    using SShaderInfoSet = std::set<SShaderInfo>;

    ICodeShaderManager();
    ~ICodeShaderManager() override;

    // Reads the configuration file while none has been read.
    void initAdditionalConfig(const char* fileName);
    // Reads "<folder>/file.map" while no map has been read.
    void initShaderInfo(const char* folder);

    // name + first + second + configuration, from the scratch heap (the caller releases it
    // with core::releaseProcessBuffer); null when it cannot be had.
    char* makeShaderCodeName(const char* name, unsigned nameLength, const char* first, unsigned firstLength,
                             const char* second, unsigned secondLength, unsigned* outLength) const;
    char* makeShaderCodeName(const char* name, const char* first, const char* second, unsigned* outLength) const;
    // "<name>.<vert|frag>;<first>;<second><configuration>" with the line feeds after the second
    // ';' written as '^', from the scratch heap; outSize gets the size the key was made for.
    char* makeShaderFileMapkey(const char* name, unsigned nameLength, E_SHADER_TYPE type, const char* first,
                               unsigned firstLength, const char* second, unsigned secondLength,
                               unsigned* outSize) const;
    char* makeShaderFileMapkey(const char* name, E_SHADER_TYPE type, const char* first, const char* second,
                               unsigned* outSize) const;

    const SShaderInfo* getShaderInfo(const char* key) const;
    const SShaderInfo* getShaderInfo(const char* name, unsigned nameLength, E_SHADER_TYPE type, const char* first,
                                     unsigned firstLength, const char* second, unsigned secondLength) const;
    const SShaderInfo* getShaderInfo(const char* name, E_SHADER_TYPE type, const char* first,
                                     const char* second) const;

    boost::intrusive_ptr<IShaderCode> getShaderCode(const char* codeName) const;
    // Files the code under (a copy of) its name; 0xFFFF when the name is taken.
    std::uint16_t addShaderCode(const boost::intrusive_ptr<IShaderCode>& code);
    std::uint16_t removeUnusedShaderCodes();
    // Empties the cache; codes that programs hold live on with them.
    void clearShaderCodes();
    // Programs first, then the codes only those programs and the cache held.
    std::uint16_t removeUnusedShaders() override;

    // The configuration text, null while none was read; its length is -1 then.
    const char* getAdditionalConfig() const { return AdditionalConfig.get(); }
    int getAdditionalConfigLength() const { return AdditionalConfigLength; }
    bool isShaderInfoRead() const { return FileMapRead; }
    const SShaderInfoSet& getShaderInfos() const { return ShaderInfos; }
    const CShaderCodeManager& getShaderCodeManager() const { return CodeCache; }

    // Cuts a file map of size bytes (text[size] must be a NUL) into entries; the entries
    // point into text.
    static void parseShaderInfo(char* text, std::size_t size, SShaderInfoSet& entries);

private:
    CShaderCodeManager CodeCache;
    std::unique_ptr<char[]> AdditionalConfig;
    std::unique_ptr<char[]> FileMapText;
    int AdditionalConfigLength = -1;
    SShaderInfoSet ShaderInfos;
    bool FileMapRead = false;
};

} // namespace lumora::video
