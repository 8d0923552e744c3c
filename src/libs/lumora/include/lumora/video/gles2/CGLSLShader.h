#pragma once
// One GLSL ES program: a vertex and a fragment code attached to a program object, linked, and
// then introspected so that every active attribute and uniform becomes a definition in the
// program's tables (all uniforms in the vertex stage). GLSL names and types are mapped to the
// engine's vertex attributes, parameter types and value types here.
//
// Materials and renderers hold parameter indices, so a program linked again keeps the
// parameter order and count of its first link: the second link keeps the first link's
// definitions as the layout, and every later link fills that layout by name, value type and
// array size (uniforms it lacks are left out, entries nothing matches stay empty).
//
// All OpenGL calls run on the thread that holds the rendering context. A program whose driver
// went first (its manager forgot it) makes no OpenGL call any more.
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/shader/IShader.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>

namespace lumora::video {

class COpenGLES2Driver;
struct SGLDispatch;

class CGLSLShader : public IShader {
public:
    // Attaches both codes (vertex first) to a new program object and, with linkNow, links; a
    // failed link deletes the program object.
    CGLSLShader(std::uint16_t id, const char* name, const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
                const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode, COpenGLES2Driver* driver, bool linkNow);
    // An empty program (id 0, no name, no codes, no program object) that a shader file fills.
    explicit CGLSLShader(COpenGLES2Driver* driver);
    ~CGLSLShader() override;

    // The base layout, then a "VertexShader" and a "FragmentShader" group per code present.
    void serializeAttributes(io::IAttributes* attributes) const override;
    // Reads both codes (making empty ones when missing), then compiles and links.
    void deserializeAttributes(io::IAttributes* attributes) override;
    // Deletes the program object and drops both codes; the definitions stay.
    void releaseDriverSpecificResources() override;

    bool createProgram();
    // Links and rebuilds the definitions. False on a link failure (logged, the program turns
    // invalid) or when OpenGL gives no name lengths for active attributes or uniforms.
    bool linkProgram();
    // Compiles both codes (a compiled code is left as it is) and links; a program without a
    // program object gets one with the codes attached first.
    bool compileAndLink();
    void releaseShaderCode();
    // Frees the current definitions, or keeps them as the layout on the second link; with
    // releaseAll the layout goes too.
    void deleteInfo(bool releaseAll);

    std::uint32_t getProgramObject() const { return Program; }
    bool isLinked() const { return Linked; }
    const boost::intrusive_ptr<CGLSLShaderCode>& getVertexCode() const { return VertexCode; }
    const boost::intrusive_ptr<CGLSLShaderCode>& getFragmentCode() const { return FragmentCode; }

private:
    struct SDefinitionBlock {
        std::unique_ptr<SShaderVertexAttributeDef[]> Attributes;
        std::unique_ptr<SShaderParameterDef[]> Parameters;
    };

    // The driver's table while the program may still reach it; null once the driver is gone.
    const SGLDispatch* gl() const;
    COpenGLES2Driver* glDriver() const;
    void attachCodes();

    boost::intrusive_ptr<CGLSLShaderCode> VertexCode;
    boost::intrusive_ptr<CGLSLShaderCode> FragmentCode;
    std::uint32_t Program = 0;
    bool Linked = false;
    std::unique_ptr<SDefinitionBlock> Block;
    std::unique_ptr<SDefinitionBlock> SavedBlock;
    std::uint16_t SavedAutomaticParameterCount = 0;
    std::uint16_t SavedParameterCount = 0;
};

// The value types introspection gives an OpenGL attribute or uniform type: EVAVT_NONE with no
// components, or ESPVT_NONE, for a type outside the tables.
E_VERTEX_ATTRIBUTE_VALUE_TYPE getGLSLAttributeValueType(unsigned glType, unsigned short* componentCount);
E_SHADER_PARAMETER_VALUE_TYPE getGLSLUniformValueType(unsigned glType);

} // namespace lumora::video
