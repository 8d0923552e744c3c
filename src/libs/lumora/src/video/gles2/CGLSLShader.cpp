/*
 * Joins a vertex and a fragment GLSL code into one OpenGL ES 2.0 program and builds the tables
 * that describe its attributes and uniforms. The codes are attached when the program object is
 * made; linkProgram then links it, asks OpenGL for the active names and turns them into typed
 * entries. Uniform entries keep the positions of the first table built: deleteInfo saves that
 * table, and later links fill a new one in the same order. Loading from attributes reads both
 * codes, then compiles and links. The class reaches OpenGL through its driver and makes no calls
 * of its own once that is gone.
 */
#include "lumora/video/gles2/CGLSLShader.h"

#include "video/gles2/GLSLText.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"
#include "lumora/video/shader/ShaderParameterNames.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace lumora::video {

namespace {

// Desktop sampler types that OpenGL ES 2.0 headers lack; an implementation may still report them.
constexpr GLenum GLSampler1D = 0x8B5D;
constexpr GLenum GLSampler3D = 0x8B5F;
constexpr GLenum GLSampler1DShadow = 0x8B61;
constexpr GLenum GLSampler2DShadow = 0x8B62;
constexpr GLenum GLSampler2DRect = 0x8B63;

// The program's info log in a scratch buffer (null when it has none).
char* readProgramLog(const SGLDispatch& gl, GLuint program)
{
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    char* text = allocText(length);
    if (text != nullptr) {
        GLsizei got = 0;
        gl.GetProgramInfoLog(program, length + 1, &got, text);
        // The reported length is used only if it lies within 0 to length; otherwise the last byte
        // ends the text. With length 40, OpenGL may write 41 bytes, so the buffer must hold 41 and
        // index 40 is the furthest one touched.
        text[got >= 0 && got <= length ? got : length] = '\0';
    }
    return text;
}

// Ends a name OpenGL wrote into a buffer of capacity bytes at the length it reported.
void endName(char* name, GLsizei length, GLint capacity)
{
    // With capacity 16, a length of 5 ends the name at index 5, while 16 or -1 falls back to index
    // 15.
    name[length >= 0 && length < capacity ? length : capacity - 1] = '\0';
}

} // namespace

// Splits an attribute's GLSL type into a base type and a component count, so GL_FLOAT_VEC3 gives
// EVAVT_FLOAT and 3. Booleans count as integers. Types not listed, matrices among them, give
// EVAVT_NONE and 0. componentCount may be null.
E_VERTEX_ATTRIBUTE_VALUE_TYPE getGLSLAttributeValueType(unsigned glType, unsigned short* componentCount)
{
    unsigned short count = 0;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE type = EVAVT_NONE;
    switch (glType) {
    case GL_FLOAT:
        type = EVAVT_FLOAT, count = 1;
        break;
    case GL_FLOAT_VEC2:
        type = EVAVT_FLOAT, count = 2;
        break;
    case GL_FLOAT_VEC3:
        type = EVAVT_FLOAT, count = 3;
        break;
    case GL_FLOAT_VEC4:
        type = EVAVT_FLOAT, count = 4;
        break;
    case GL_INT:
    case GL_BOOL:
        type = EVAVT_INT, count = 1;
        break;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
        type = EVAVT_INT, count = 2;
        break;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
        type = EVAVT_INT, count = 3;
        break;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
        type = EVAVT_INT, count = 4;
        break;
    default:
        break;
    }
    if (componentCount != nullptr)
        *componentCount = count;
    return type;
}

// Shadow samplers share the value of the plain sampler with the same dimensions. A type not listed
// gives ESPVT_NONE, which linkProgram files as a constant unless the uniform's name says
// otherwise.
E_SHADER_PARAMETER_VALUE_TYPE getGLSLUniformValueType(unsigned glType)
{
    switch (glType) {
    case GL_INT:
    case GL_BOOL:
        return ESPVT_INT;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
        return ESPVT_INT2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
        return ESPVT_INT3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
        return ESPVT_INT4;
    case GL_FLOAT:
        return ESPVT_FLOAT;
    case GL_FLOAT_VEC2:
        return ESPVT_FLOAT2;
    case GL_FLOAT_VEC3:
        return ESPVT_FLOAT3;
    case GL_FLOAT_VEC4:
        return ESPVT_FLOAT4;
    case GL_FLOAT_MAT2:
        return ESPVT_FLOAT2X2;
    case GL_FLOAT_MAT3:
        return ESPVT_FLOAT3X3;
    case GL_FLOAT_MAT4:
        return ESPVT_FLOAT4X4;
    case GLSampler1D:
    case GLSampler1DShadow:
        return ESPVT_SAMPLER1D;
    case GL_SAMPLER_2D:
    case GLSampler2DShadow:
        return ESPVT_SAMPLER2D;
    case GLSampler3D:
        return ESPVT_SAMPLER3D;
    case GL_SAMPLER_CUBE:
        return ESPVT_SAMPLERCUBE;
    case GLSampler2DRect:
        return ESPVT_SAMPLERRECT;
    default:
        return ESPVT_NONE;
    }
}

// Does not compile the codes, so with linkNow they must be compiled beforehand. If that link fails
// the program object is deleted at once, and Program == 0 is how the other methods see that there
// is none.
CGLSLShader::CGLSLShader(std::uint16_t id, const char* name, const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
                         const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode, COpenGLES2Driver* driver,
                         bool linkNow)
    : IShader(id, name, driver), VertexCode(vertexCode), FragmentCode(fragmentCode)
{
    // The program must exist first, because attachCodes returns early while Program is 0.
    createProgram();
    attachCodes();
    HasDiscard = FragmentCode && FragmentCode->hasDiscard() ? 1 : 0;
    if (linkNow && !linkProgram()) {
        if (const SGLDispatch* g = gl(); g != nullptr && Program != 0)
            g->DeleteProgram(Program);
        Program = 0;
    }
}

CGLSLShader::CGLSLShader(COpenGLES2Driver* driver) : IShader(0, "", driver)
{
}

CGLSLShader::~CGLSLShader()
{
    if (const SGLDispatch* g = gl(); g != nullptr && Program != 0)
        g->DeleteProgram(Program);
    Program = 0;
    deleteInfo(true);
    releaseShaderCode();
}

COpenGLES2Driver* CGLSLShader::glDriver() const
{
    // Made with an OpenGL ES 2.0 driver; the base forgets it when the driver's manager goes.
    return static_cast<COpenGLES2Driver*>(Driver);
}

// Looked up at each use rather than stored, since the base can clear Driver during the shader's
// life. Callers must handle null.
const SGLDispatch* CGLSLShader::gl() const
{
    COpenGLES2Driver* driver = glDriver();
    return driver != nullptr ? &driver->gl() : nullptr;
}

void CGLSLShader::attachCodes()
{
    const SGLDispatch* g = gl();
    if (g == nullptr || Program == 0)
        return;
    if (VertexCode && VertexCode->getShaderObject() != 0)
        g->AttachShader(Program, VertexCode->getShaderObject());
    if (FragmentCode && FragmentCode->getShaderObject() != 0)
        g->AttachShader(Program, FragmentCode->getShaderObject());
}

// Overwrites Program without deleting an older object, so call it only while Program is 0. The
// result is true even without a driver; test Program to learn whether an object was made.
bool CGLSLShader::createProgram()
{
    if (const SGLDispatch* g = gl())
        Program = g->CreateProgram();
    return true;
}

// The results of compileShader are ignored because it also returns false for a code that is
// already compiled. A real compile error surfaces as a failed link.
bool CGLSLShader::compileAndLink()
{
    if (VertexCode)
        VertexCode->compileShader(nullptr);
    if (FragmentCode)
        FragmentCode->compileShader(nullptr);
    // A program read from a shader file has no program object yet.
    if (Program == 0) {
        // Attaching belongs to the creation of the program: an existing program still holds its
        // shader objects, and OpenGL rejects attaching the same one twice.
        createProgram();
        attachCodes();
    }
    return linkProgram();
}

void CGLSLShader::releaseShaderCode()
{
    VertexCode.reset();
    FragmentCode.reset();
}

// Drops the program and this shader's references to its codes, but leaves the attribute and
// uniform tables in place.
void CGLSLShader::releaseDriverSpecificResources()
{
    if (const SGLDispatch* g = gl(); g != nullptr && Program != 0)
        g->DeleteProgram(Program);
    Program = 0;
    releaseShaderCode();
}

// Clears the tables before a new link, or for good when releaseAll is set. The first table built
// moves to SavedBlock and stays there: the second link saves the first table, and the third
// discards the second's and still matches against the first.
void CGLSLShader::deleteInfo(bool releaseAll)
{
    if (Block) {
        // Attribute names go with every block; the attributes are read again at each link.
        Block->Attributes.reset();
        if (releaseAll || SavedBlock) {
            Block.reset();
        } else {
            // The counts must be copied before the stage is reset below, as they live only there.
            SavedAutomaticParameterCount = Stages[ESS_VERTEX].AutomaticParameterCount;
            SavedParameterCount = Stages[ESS_VERTEX].ParameterCount;
            SavedBlock = std::move(Block);
        }
        // This pointed into the attribute array freed above, so it must not outlive it.
        VertexAttributes = nullptr;
        VertexAttributeCount = 0;
        Stages[ESS_VERTEX] = SStage();
    }
    if (releaseAll && SavedBlock) {
        SavedBlock.reset();
        SavedAutomaticParameterCount = 0;
        SavedParameterCount = 0;
    }
    // linkProgram only adds bits to the mask, so it has to start from zero.
    VertexAttributeMask = 0;
}

// Links, then rebuilds the tables from what OpenGL reports. A failed link returns before
// deleteInfo, so the tables of the previous link survive it. Entries are found by name, since
// OpenGL may hand out other indices and locations after each link.
bool CGLSLShader::linkProgram()
{
    const SGLDispatch* g = gl();
    if (g == nullptr)
        return false;
    g->LinkProgram(Program);
    GLint status = GL_FALSE;
    g->GetProgramiv(Program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        char* text = readProgramLog(*g, Program);
        os::Printer::logf(ELL_ERROR, "%s : GLSL shader program failed to link\n%s", Name.c_str(),
                          text != nullptr ? text : "");
        releaseText(text);
        Valid = 0;
        return false;
    }
    GLint logLength = 0;
    g->GetProgramiv(Program, GL_INFO_LOG_LENGTH, &logLength);
    // The length includes the terminator, so 1 means an empty log.
    if (logLength > 1) {
        char* text = readProgramLog(*g, Program);
        os::Printer::logf(ELL_WARNING, "%s : GLSL shader program has warnings\n%s", Name.c_str(),
                          text != nullptr ? text : "");
        releaseText(text);
    }

    GLint attributeCount = 0;
    GLint uniformCount = 0;
    g->GetProgramiv(Program, GL_ACTIVE_ATTRIBUTES, &attributeCount);
    g->GetProgramiv(Program, GL_ACTIVE_UNIFORMS, &uniformCount);
    // The tables count in 8 and 16 bits.
    attributeCount = std::clamp<GLint>(attributeCount, 0, UCHAR_MAX);
    uniformCount = std::clamp<GLint>(uniformCount, 0, USHRT_MAX);
    // Must run before SavedBlock is tested and Block replaced below, because this call is what
    // moves the old table into SavedBlock.
    deleteInfo(false);

    GLint attributeNameLength = 0;
    g->GetProgramiv(Program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &attributeNameLength);
    // A program without attributes (or without uniforms) reports no name length for them.
    if (attributeCount > 0 && attributeNameLength <= 0) {
        os::Printer::log(Name.c_str(), "failed to find attribute information", ELL_ERROR);
        return false;
    }
    GLint uniformNameLength = 0;
    g->GetProgramiv(Program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &uniformNameLength);
    if (uniformCount > 0 && uniformNameLength <= 0) {
        os::Printer::log(Name.c_str(), "failed to find uniform information", ELL_ERROR);
        return false;
    }

    const bool saved = SavedBlock != nullptr;
    // A relink keeps the saved size even if the number of uniforms changed. With 6 entries saved
    // and 4 uniforms now active, the table still has 6, and the unmatched ones stay default-made.
    const std::uint16_t parameterCount = saved ? SavedParameterCount : static_cast<std::uint16_t>(uniformCount);
    Block = std::make_unique<SDefinitionBlock>();
    Block->Attributes = std::make_unique<SShaderVertexAttributeDef[]>(static_cast<std::size_t>(attributeCount));
    Block->Parameters = std::make_unique<SShaderParameterDef[]>(parameterCount);
    VertexAttributes = attributeCount > 0 ? Block->Attributes.get() : nullptr;
    VertexAttributeCount = static_cast<std::uint8_t>(attributeCount);

    if (attributeCount > 0) {
        char* name = allocText(attributeNameLength);
        if (name == nullptr)
            return false;
        for (GLint i = 0; i < attributeCount; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            name[0] = '\0';
            g->GetActiveAttrib(Program, static_cast<GLuint>(i), attributeNameLength + 1, &length, &size, &type, name);
            endName(name, length, attributeNameLength + 1);
            const E_VERTEX_ATTRIBUTE attribute = guessShaderVertexAttribute(name);
            // An unrecognised name leaves entry i default-made, though VertexAttributeCount still
            // includes it.
            if (attribute != EVA_NONE) {
                unsigned short components = 0;
                const E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType = getGLSLAttributeValueType(type, &components);
                // The location is independent of index i, so it is asked for by name. A result of
                // -1 is stored as 65535 by the cast.
                const GLint location = g->GetAttribLocation(Program, name);
                Block->Attributes[i] = SShaderVertexAttributeDef(name, attribute, valueType, components,
                                                                 static_cast<unsigned short>(location));
            }
            // Attribute 3 sets bit value 8. Values of 32 and up are left out because shifting a
            // 32-bit value that far is undefined.
            if (attribute < 32)
                VertexAttributeMask |= 1u << attribute;
        }
        releaseText(name);
    }

    // OpenGL lists the uniforms of both shaders together, so the whole table hangs on the vertex
    // stage.
    SStage& stage = Stages[ESS_VERTEX];
    stage.Parameters = parameterCount > 0 ? Block->Parameters.get() : nullptr;
    stage.ParameterCount = parameterCount;
    stage.AutomaticParameterCount = 0;
    // Starting point for the minimum search below; it stays 255 if no light uniform has a lower
    // sub id.
    LowestLightIndex = 255;

    if (uniformCount > 0) {
        char* name = allocText(uniformNameLength);
        if (name == nullptr)
            return false;
        for (GLint i = 0; i < uniformCount; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            name[0] = '\0';
            g->GetActiveUniform(Program, static_cast<GLuint>(i), uniformNameLength + 1, &length, &size, &type, name);
            endName(name, length, uniformNameLength + 1);
            // An array is filed under its name without the element index.
            const std::size_t nameLength = std::strlen(name);
            // A four-element "lights[0]" becomes "lights". The length test keeps the subtraction
            // from wrapping and leaves at least one character, as in "a[0]".
            if (size > 1 && nameLength > 3 && std::strcmp(name + nameLength - 3, "[0]") == 0)
                name[nameLength - 3] = '\0';
            const E_SHADER_PARAMETER_VALUE_TYPE valueType = getGLSLUniformValueType(type);
            E_SHADER_PARAMETER_TYPE parameterType = guessShaderParameterType(name, false);
            // When the name is not recognised the value type decides. The range test relies on the
            // sampler values being contiguous in the enum.
            if (parameterType == ESPT_NONE)
                parameterType = valueType >= ESPVT_SAMPLER1D && valueType <= ESPVT_SAMPLERRECT ? ESPT_TEXTURE
                                                                                              : ESPT_CONSTANT;
            const std::uint16_t arraySize = static_cast<std::uint16_t>(std::clamp<GLint>(size, 0, USHRT_MAX));

            std::uint16_t slot = static_cast<std::uint16_t>(i);
            // On a relink the uniform goes to the slot it had in the saved table, provided name,
            // type and array size all match: OpenGL index 0 may land in slot 2. One without a
            // match is skipped and gets no entry. As the saved table is never replaced by a later
            // one, a uniform that vanishes in one link can regain its slot in the next.
            if (saved) {
                slot = InvalidId;
                for (std::uint16_t j = 0; j < SavedParameterCount; ++j) {
                    const SShaderParameterDef& old = SavedBlock->Parameters[j];
                    if (old.valueType == valueType && old.arraySize == arraySize && !old.name.isNull() &&
                        std::strcmp(old.name.c_str(), name) == 0) {
                        slot = j;
                        break;
                    }
                }
                if (slot == InvalidId)
                    continue;
            }
            // OpenGL accepts an array's name without its index and returns the location of the
            // first element, so the shortened name works here.
            const GLint location = g->GetUniformLocation(Program, name);
            const unsigned char subId = guessSubIdFromName(name, parameterType);
            Block->Parameters[slot] = SShaderParameterDef(name, parameterType, valueType, arraySize,
                                                          static_cast<unsigned int>(location), subId);
            // Light uniforms with sub ids 2 and 1 leave 1 here.
            if (parameterType >= ESPT_LIGHT_POSITION && parameterType <= ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE &&
                subId < LowestLightIndex)
                LowestLightIndex = subId;
        }
        releaseText(name);
    }

    assignTextureParameterSubIDs(stage.Parameters, stage.ParameterCount);
    // Only the first table is sorted. A relinked one already follows the sorted order of the saved
    // table, and sorting again could move entries out of their slots.
    stage.AutomaticParameterCount =
        saved ? SavedAutomaticParameterCount : sortParameters(stage.Parameters, stage.ParameterCount);
    Linked = true;
    return true;
}

// Each code gets its own group because both write the same attribute names, such as "Type" and
// "Code". A code that is absent writes no group.
void CGLSLShader::serializeAttributes(io::IAttributes* attributes) const
{
    if (attributes == nullptr)
        return;
    IShader::serializeAttributes(attributes);
    if (VertexCode) {
        attributes->push("VertexShader");
        VertexCode->serializeAttributes(attributes);
        attributes->pop();
    }
    if (FragmentCode) {
        attributes->push("FragmentShader");
        FragmentCode->serializeAttributes(attributes);
        attributes->pop();
    }
}

// Codes already present are reused and given new source; missing ones are created first. The
// result of compileAndLink is dropped, so the caller gets no sign of a compile or link error
// beyond the log.
void CGLSLShader::deserializeAttributes(io::IAttributes* attributes)
{
    if (attributes == nullptr)
        return;
    attributes->push("VertexShader");
    if (!VertexCode)
        VertexCode = new CGLSLShaderCode(glDriver());
    VertexCode->deserializeAttributes(attributes);
    attributes->pop();
    attributes->push("FragmentShader");
    if (!FragmentCode)
        FragmentCode = new CGLSLShaderCode(glDriver());
    FragmentCode->deserializeAttributes(attributes);
    attributes->pop();
    compileAndLink();
}

} // namespace lumora::video
