#pragma once
// Shader description files and shader file maps written by the engine's own code, for fuzz
// seeds and fixtures.
#include "lumora/video/shader/EShaderTypes.h"
#include "lumora/video/shader/IShader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::io {
class IAttributes;
}

namespace shaderseeds {

// A program with vertex attribute and parameter tables of its own.
class TablesProgram : public lumora::video::IShader {
public:
    TablesProgram(const char* name, lumora::video::IVideoDriver* driver);
    void releaseDriverSpecificResources() override {}

    void setAttributes(std::vector<lumora::video::SShaderVertexAttributeDef> defs);
    void setParameters(lumora::video::E_SHADER_STAGE stage, std::vector<lumora::video::SShaderParameterDef> defs);
    void setMask(std::uint32_t mask) { VertexAttributeMask = mask; }
    void setDiscard(bool discard) { HasDiscard = discard ? 1 : 0; }

private:
    std::vector<lumora::video::SShaderVertexAttributeDef> Attributes;
    std::vector<lumora::video::SShaderParameterDef> Parameters[lumora::video::ESS_COUNT];
};

// A lit program: position, normal and texture coordinates, light, texture and fog parameters.
void fillLitProgram(TablesProgram& program);

// The bytes of an attribute set as the engine's XML attribute writer writes it.
std::vector<std::uint8_t> writeAttributes(lumora::io::IAttributes* attributes);

// The bytes of a ".shd" file describing the program, as the shader manager writes it.
std::vector<std::uint8_t> writeShaderFile(const lumora::video::IShader& program);

// A file map with one line per (file, discard, source, type, defines), keys built by the
// code shader manager without configuration; lineEnd ends every line.
struct FileMapLine {
    const char* file;
    bool discard;
    const char* source;
    lumora::video::E_SHADER_TYPE type;
    const char* defines;
};
std::string writeFileMap(const std::vector<FileMapLine>& lines, const char* lineEnd);

} // namespace shaderseeds
