#pragma once
// One GLSL ES shader object, vertex or fragment, made from a list of source texts that OpenGL
// joins in order (the GLSL manager's preamble pieces, then the file's code). It compiles once:
// a second compile is refused, so a code shared by several programs is compiled by the first.
//
// All calls run on the thread that holds the rendering context. The code keeps the driver's
// dispatch table for its destructor.
#include "lumora/video/shader/EShaderTypes.h"
#include "lumora/video/shader/IShaderCode.h"

#include <cstdint>
#include <string>

namespace lumora::video {

class COpenGLES2Driver;
struct SGLDispatch;

class CGLSLShaderCode : public IShaderCode {
public:
    // sources ends with a null entry. The vertex stage for EST_GLSL_ES_VERTEX, the fragment
    // stage for every other kind.
    CGLSLShaderCode(const char* name, const char** sources, E_SHADER_TYPE type, COpenGLES2Driver* driver,
                    bool hasDiscard, bool compileNow);
    // An empty code (no name, no shader object) that a shader file fills.
    explicit CGLSLShaderCode(COpenGLES2Driver* driver);
    ~CGLSLShaderCode() override;

    // "Type", "Code" (the whole source, preamble included) and "Options" ("").
    void serializeAttributes(io::IAttributes* attributes) const override;
    // Takes options and code as the new sources and forgets the compile.
    void deserializeAttributes(io::IAttributes* attributes) override;

    // Creates the shader object when there is none (an existing one keeps its stage) and hands
    // it the texts.
    void createShader(int glShaderType, const char** sources, int count);
    // False when already compiled (no OpenGL call) or when compiling fails (logged with the
    // log text). The log gets the compiler's text on failure, or its warnings on success.
    bool compileShader(std::string* log) const;

    std::uint32_t getShaderObject() const { return Shader; }
    bool isCompiled() const { return Compiled; }
    bool hasDiscard() const { return HasDiscard; }

private:
    [[maybe_unused]] COpenGLES2Driver* Driver;
    const SGLDispatch* GL;
    std::uint32_t Shader = 0;
    mutable bool Compiled = false;
    bool HasDiscard = false;
};

} // namespace lumora::video
