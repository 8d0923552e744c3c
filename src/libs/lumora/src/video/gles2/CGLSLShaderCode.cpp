/*
 * Wraps one OpenGL shader object: creates it, hands it source text, compiles it on request and
 * writes it out as attributes. The source is not kept here but read back from OpenGL when saving.
 * createShader must come before compileShader, and Compiled stops a finished shader from being
 * compiled again until deserializeAttributes loads new source and clears it.
 */
#include "lumora/video/gles2/CGLSLShaderCode.h"

#include "video/gles2/GLSLText.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IAttributes.h"
#include "lumora/os/Printer.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"

#include <climits>
#include <cstring>

namespace lumora::video {

namespace {

// Switches the scratch heap's excess on for a scope: a whole shader source may not fit.
class SScopedHeapExcess {
public:
    // Old is set before the body runs, so it holds the earlier setting and nested scopes unwind
    // correctly.
    SScopedHeapExcess() : Old(core::isProcessBufferHeapExcessEnabled()) { core::setProcessBufferHeapExcessEnabled(true); }
    ~SScopedHeapExcess() { core::setProcessBufferHeapExcessEnabled(Old); }
    // A copy would restore the setting a second time, at the wrong moment.
    SScopedHeapExcess(const SScopedHeapExcess&) = delete;
    SScopedHeapExcess& operator=(const SScopedHeapExcess&) = delete;

private:
    bool Old;
};

} // namespace

// sources is an array of strings ended by a null pointer; a null array counts as zero strings. Any
// type other than EST_GLSL_ES_VERTEX makes a fragment shader.
CGLSLShaderCode::CGLSLShaderCode(const char* name, const char** sources, E_SHADER_TYPE type,
                                 COpenGLES2Driver* driver, bool hasDiscard, bool compileNow)
    : IShaderCode(name), Driver(driver), GL(driver != nullptr ? &driver->gl() : nullptr), HasDiscard(hasDiscard)
{
    int count = 0;
    if (sources != nullptr)
        while (sources[count] != nullptr)
            ++count;
    createShader(type == EST_GLSL_ES_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, sources, count);
    if (compileNow)
        compileShader(nullptr);
}

CGLSLShaderCode::CGLSLShaderCode(COpenGLES2Driver* driver)
    : IShaderCode(""), Driver(driver), GL(driver != nullptr ? &driver->gl() : nullptr)
{
}

// OpenGL delays the deletion while the shader is attached to a program, so a code may go before
// its program. The driver's dispatch table must still exist here.
CGLSLShaderCode::~CGLSLShaderCode()
{
    if (Shader != 0 && GL != nullptr)
        GL->DeleteShader(Shader);
}

// An existing shader object is reused, so glShaderType matters only on the first call and later
// ones just replace the source. OpenGL copies the strings, which the caller may free afterwards.
void CGLSLShaderCode::createShader(int glShaderType, const char** sources, int count)
{
    if (GL == nullptr)
        return;
    if (Shader == 0)
        Shader = GL->CreateShader(static_cast<GLenum>(glShaderType));
    if (Shader == 0)
        return;
    GL->ShaderSource(Shader, count, sources, nullptr);
}

// False does not always mean an error: it is also returned when the code is already compiled or
// has no shader object, and log is then left untouched. After a failure Compiled stays false, so
// the next call tries again.
bool CGLSLShaderCode::compileShader(std::string* log) const
{
    if (Compiled)
        return false;
    // A code that never got a shader object (no driver, or an empty code) has nothing to
    // compile.
    if (GL == nullptr || Shader == 0)
        return false;
    GL->CompileShader(Shader);
    GLint status = GL_FALSE;
    GLint length = 0;
    GL->GetShaderiv(Shader, GL_COMPILE_STATUS, &status);
    GL->GetShaderiv(Shader, GL_INFO_LOG_LENGTH, &length);

    const auto readLog = [&]() -> char* {
        char* text = allocText(length);
        if (text != nullptr) {
            GLsizei got = 0;
            GL->GetShaderInfoLog(Shader, length + 1, &got, text);
            text[got >= 0 && got <= length ? got : length] = '\0';
        }
        return text;
    };
    // The type is not stored in this class, so OpenGL is asked for it.
    const auto isVertex = [&]() {
        GLint type = 0;
        GL->GetShaderiv(Shader, GL_SHADER_TYPE, &type);
        return type == GL_VERTEX_SHADER;
    };

    if (status != GL_FALSE) {
        if (length > 1) {
            char* text = readLog();
            const bool vertex = isVertex();
            // Some drivers fill the log even on a clean compile, so only text containing "WARNING"
            // is passed on.
            if (text != nullptr && std::strstr(text, "WARNING") != nullptr) {
                os::Printer::logf(ELL_WARNING, "compiling GLSL %s shader \"%s\": warnings:\n%s",
                                  vertex ? "vertex" : "fargment", Name.c_str(), text);
                if (log != nullptr)
                    *log = text;
            }
            releaseText(text);
        }
        Compiled = true;
        return true;
    }

    char* text = readLog();
    const bool vertex = isVertex();
    os::Printer::logf(ELL_ERROR, "compiling GLSL %s shader \"%s\": failed:\n%s", vertex ? "vertex" : "fragment",
                      Name.c_str(), text != nullptr ? text : "");
    if (log != nullptr)
        *log = text != nullptr ? text : "";
    releaseText(text);
    return false;
}

void CGLSLShaderCode::serializeAttributes(io::IAttributes* attributes) const
{
    if (attributes == nullptr)
        return;
    // Declared ahead of the allocation so that the excess stays on until after releaseText.
    SScopedHeapExcess excess;
    GLint type = 0;
    GLint length = 0;
    if (GL != nullptr && Shader != 0) {
        GL->GetShaderiv(Shader, GL_SHADER_TYPE, &type);
        GL->GetShaderiv(Shader, GL_SHADER_SOURCE_LENGTH, &length);
    }
    // Without a shader object type is still 0, which is saved as a vertex shader.
    attributes->addEnum("Type", type == GL_FRAGMENT_SHADER ? EST_GLSL_ES_FRAGMENT : EST_GLSL_ES_VERTEX,
                        getStringsInternal(static_cast<E_SHADER_TYPE*>(nullptr)), true);
    char* source = allocText(length);
    if (source != nullptr) {
        GLsizei got = 0;
        GL->GetShaderSource(Shader, length + 1, &got, source);
        source[got >= 0 && got <= length ? got : length] = '\0';
    }
    // OpenGL returns all source strings joined, so this includes any options text that
    // deserializeAttributes put in front.
    attributes->addString("Code", source != nullptr ? source : "", false);
    releaseText(source);
    attributes->addString("Options", "", true);
}

// Loads new source without compiling it; the caller does that next. Any type other than fragment
// becomes a vertex shader.
void CGLSLShaderCode::deserializeAttributes(io::IAttributes* attributes)
{
    if (attributes == nullptr)
        return;
    const std::string options = attributes->getString("Options");
    const std::string code = attributes->getString("Code");
    const int type = attributes->getEnum("Type", getStringsInternal(static_cast<E_SHADER_TYPE*>(nullptr)));
    // Otherwise compileShader would return early and the new source would never be compiled.
    Compiled = false;
    // Options come first so that definitions in them apply to the code. The pointers borrow from
    // the two local strings, which outlive the call.
    const char* sources[2] = {options.c_str(), code.c_str()};
    createShader(type == EST_GLSL_ES_FRAGMENT ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, sources, 2);
}

} // namespace lumora::video
