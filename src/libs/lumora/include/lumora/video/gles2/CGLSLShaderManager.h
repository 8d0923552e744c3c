#pragma once
// The OpenGL ES 2.0 driver's shader manager: it turns a vertex and a fragment GLSL ES source,
// each with extra "#define" lines, into a linked program filed under a name. Every source is
// compiled behind a preamble: defines chosen by the driver's GLSL options, the define naming
// the OpenGL ES 2.0 target, the configuration text of "glsl.config" and the caller's defines.
// A program already filed under the requested name is returned as it is.
//
// A request by sources from a thread without the rendering context becomes a graphics task
// that the requester waits for. A request that nobody could serve (no graphics handler, or the
// main thread itself without a context, whose wait would never end) is refused with null.
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/shader/ICodeShaderManager.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::io {
class IReadFile;
}

namespace lumora::video {

class COpenGLES2Driver;
class CGLSLShaderManager;

// One deferred request by sources: the arguments (borrowed from the requester, who waits), the
// manager and the requester's result holder.
struct SShaderManagerCreateShaderTask {
    const char* Name;
    const char* VertexPath;
    const char* VertexDefines;
    const char* FragmentPath;
    const char* FragmentDefines;
    io::IReadFile* VertexFile;
    io::IReadFile* FragmentFile;
    CGLSLShaderManager* Manager;
    boost::intrusive_ptr<IShader>* Result;

    void operator()() const;
};

class CGLSLShaderManager : public ICodeShaderManager {
public:
    CGLSLShaderManager() = default;
    // Programs still filed give up their OpenGL objects while the driver is whole.
    ~CGLSLShaderManager() override;

    // The programs give up their OpenGL objects, and the cache its codes.
    void clearDriverSpecificResources() override;

    // The name is not used: a shader file gives the program its name.
    boost::intrusive_ptr<IShader> createEmptyShader(const char* name) override;

    // The program filed under name, else a new one from both sources (vertex kind
    // EST_GLSL_ES_VERTEX, fragment kind EST_GLSL_ES_FRAGMENT); files may be null (the path is
    // then opened). Null on failure; a failed vertex code stops before the fragment source.
    boost::intrusive_ptr<IShader> createShader(const char* name, const char* vertexPath, const char* vertexDefines,
                                               const char* fragmentPath, const char* fragmentDefines,
                                               io::IReadFile* vertexFile = nullptr,
                                               io::IReadFile* fragmentFile = nullptr);
    // The program filed under name, else a new one linked from the two codes (both needed).
    boost::intrusive_ptr<IShader> createShader(const char* name, const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
                                               const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode);
    // The cached code of that code name, else a code compiled from the file (or the path) behind
    // the preamble; null when the file is missing, cannot be read whole, or does not compile.
    // New codes are put into the cache, so programs that share a source compile it once; the
    // cache is emptied when the driver's GLSL options (which the preamble follows) change.
    boost::intrusive_ptr<CGLSLShaderCode> createShaderCode(const char* path, E_SHADER_TYPE type, const char* defines,
                                                           io::IReadFile* file = nullptr);
    // Links a program under the next free id and files it; null when no id is free or the link
    // fails.
    boost::intrusive_ptr<IShader> createShaderInternal(const char* name,
                                                       const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
                                                       const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode);

private:
    COpenGLES2Driver* glDriver() const;
    boost::intrusive_ptr<IShader> findShader(const char* name) const;

    // The driver's GLSL option bits the cached codes were compiled under.
    std::uint32_t CodeCacheOptions = 0;
};

} // namespace lumora::video
