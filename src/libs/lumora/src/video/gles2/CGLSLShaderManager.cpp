/*
 * Builds GLSL programs from vertex and fragment sources and files them by name, so a repeated
 * request gets the program already made. A request made where the context is current compiles at
 * once; elsewhere it is queued for the graphics thread, and the caller waits while the task runs
 * the same createShader there. createShaderCode compiles one stage and caches it, and
 * createShaderInternal makes a program from two stages and files it if it is valid. The cached
 * stages belong to one set of driver options and are dropped when those change.
 */
#include "lumora/video/gles2/CGLSLShaderManager.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/driver/IDriverHost.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/SGLDispatch.h"

#include <climits>

namespace lumora::video {

namespace {

// Gives a process heap buffer back at the end of the scope, so the early returns of
// createShaderCode need no release of their own. Null is allowed. Copying is forbidden because two
// owners would release the same buffer twice.
class SScopedProcessBuffer {
public:
    explicit SScopedProcessBuffer(void* buffer) : Buffer(buffer) {}
    ~SScopedProcessBuffer()
    {
        if (Buffer != nullptr)
            core::releaseProcessBuffer(Buffer);
    }
    SScopedProcessBuffer(const SScopedProcessBuffer&) = delete;
    SScopedProcessBuffer& operator=(const SScopedProcessBuffer&) = delete;

private:
    void* Buffer;
};

} // namespace

// Runs on the thread that works off the graphics queue and writes through Result, which points
// into the stack frame of the waiting createShader.
void SShaderManagerCreateShaderTask::operator()() const
{
    *Result = Manager->createShader(Name, VertexPath, VertexDefines, FragmentPath, FragmentDefines, VertexFile,
                                    FragmentFile);
}

CGLSLShaderManager::~CGLSLShaderManager()
{
    // The driver is still whole here: filed programs delete their program objects now.
    clearDriverSpecificResources();
}

void CGLSLShaderManager::clearDriverSpecificResources()
{
    ICodeShaderManager::clearDriverSpecificResources();
    clearShaderCodes();
}

// A null Driver stays null through the cast; createShader and createShaderCode test for it.
COpenGLES2Driver* CGLSLShaderManager::glDriver() const
{
    // This manager is made by the OpenGL ES 2.0 driver only.
    return static_cast<COpenGLES2Driver*>(Driver);
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::findShader(const char* name) const
{
    const std::uint16_t id = getId(name);
    if (id == InvalidId)
        return nullptr;
    return get(id);
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::createEmptyShader(const char*)
{
    return boost::intrusive_ptr<IShader>(new CGLSLShader(glDriver()));
}

// The name alone decides whether a program exists: a second call with the same name returns the
// first program even if its paths or defines differ. One name must therefore stand for one
// combination of sources and defines.
boost::intrusive_ptr<IShader> CGLSLShaderManager::createShader(const char* name, const char* vertexPath,
                                                              const char* vertexDefines, const char* fragmentPath,
                                                              const char* fragmentDefines, io::IReadFile* vertexFile,
                                                              io::IReadFile* fragmentFile)
{
    if (boost::intrusive_ptr<IShader> existing = findShader(name))
        return existing;
    COpenGLES2Driver* driver = glDriver();
    if (driver == nullptr || name == nullptr)
        return nullptr;
    const SGLDispatch& gl = driver->gl();
    // Without a HasContext function the calling thread is taken to own the context.
    if (gl.HasContext == nullptr || gl.HasContext()) {
        boost::intrusive_ptr<CGLSLShaderCode> vertexCode =
            createShaderCode(vertexPath, EST_GLSL_ES_VERTEX, vertexDefines, vertexFile);
        if (!vertexCode)
            return nullptr;
        // When this stage fails, the compiled vertex code stays in the code cache, ready for
        // another program that uses it.
        boost::intrusive_ptr<CGLSLShaderCode> fragmentCode =
            createShaderCode(fragmentPath, EST_GLSL_ES_FRAGMENT, fragmentDefines, fragmentFile);
        if (!fragmentCode)
            return nullptr;
        return createShaderInternal(name, vertexCode, fragmentCode);
    }

    // The graphics queue runs on the main thread: a main thread without the context, or a
    // thread already running that queue, would wait for itself; without a handler nobody runs
    // the queue at all.
    const bool main = gl.IsMainThread != nullptr && gl.IsMainThread();
    if (main || task::CCpuGraphicsTaskHandler::HandlersMask.load() == 0 ||
        task::CCpuGraphicsTaskHandler::getHandlerRunOnThisThread() != nullptr) {
        os::Printer::log(name, "shader requested where no thread with the rendering context can build it",
                         ELL_ERROR);
        return nullptr;
    }
    boost::intrusive_ptr<IShader> result;
    // The request carries the caller's pointers and the address of result, so this frame has to
    // outlive the task.
    const SShaderManagerCreateShaderTask request{name,           vertexPath,   vertexDefines, fragmentPath,
                                                 fragmentDefines, vertexFile, fragmentFile,  this,
                                                 &result};
    {
        // Lives on this stack: the wait has no time limit, so the task has run when it ends.
        task::CCpuGraphicsTask task(request, false);
        task.push();
        task.wait();
    }
    return result;
}

// Takes stages that are already compiled. Unlike the overload with paths, it neither looks for the
// context nor passes the work to another thread.
boost::intrusive_ptr<IShader> CGLSLShaderManager::createShader(const char* name,
                                                              const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
                                                              const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode)
{
    if (boost::intrusive_ptr<IShader> existing = findShader(name))
        return existing;
    if (!vertexCode || !fragmentCode)
        return nullptr;
    return createShaderInternal(name, vertexCode, fragmentCode);
}

boost::intrusive_ptr<IShader> CGLSLShaderManager::createShaderInternal(
    const char* name, const boost::intrusive_ptr<CGLSLShaderCode>& vertexCode,
    const boost::intrusive_ptr<CGLSLShaderCode>& fragmentCode)
{
    if (name == nullptr)
        return nullptr;
    boost::intrusive_ptr<CGLSLShader> shader(
        new CGLSLShader(getNextId(), name, vertexCode, fragmentCode, glDriver(), true));
    // An invalid program is not filed, so its name stays free and a later request tries again.
    if (shader->getID() == InvalidId || !shader->isValid())
        return nullptr;
    if (!addShader(shader))
        return nullptr;
    return shader;
}

// Compiles one stage or returns it from the cache. The path is required even when an open file is
// passed, because it is part of the cache name and the key for the shader info; without a file it
// is also what gets opened.
boost::intrusive_ptr<CGLSLShaderCode> CGLSLShaderManager::createShaderCode(const char* path, E_SHADER_TYPE type,
                                                                           const char* defines, io::IReadFile* file)
{
    COpenGLES2Driver* driver = glDriver();
    if (driver == nullptr || path == nullptr)
        return nullptr;
    if (defines == nullptr)
        defines = "";
    // A length of -1 is taken as not loaded yet, so the configuration text is read at the first
    // compile and not at start-up.
    if (getAdditionalConfigLength() == -1)
        initAdditionalConfig("glsl.config");
    // The code name does not hold the preamble's option lines: codes made under other options
    // are not handed out.
    const std::uint32_t options = driver->getOptions() & (EVDO_GLSL_HIGHP | EVDO_GLSL_BIAS | EVDO_GLSL_FORCE_BIAS);
    // The mask holds just the three options that add a preamble line, so a change of another
    // option leaves the cache alone.
    if (options != CodeCacheOptions) {
        clearShaderCodes();
        CodeCacheOptions = options;
    }

    unsigned nameLength = 0;
    char* codeName = makeShaderCodeName(path, "", defines, &nameLength);
    if (codeName == nullptr)
        return nullptr;
    // codeName is used again when the code object is made, so this guard must live until the end
    // of the method.
    SScopedProcessBuffer nameBuffer(codeName);
    // The lookup comes before the source is opened: on a hit, a file passed in is not read.
    if (boost::intrusive_ptr<IShaderCode> cached = getShaderCode(codeName))
        return boost::intrusive_ptr<CGLSLShaderCode>(static_cast<CGLSLShaderCode*>(cached.get()));

    boost::intrusive_ptr<io::IReadFile> source(file);
    if (!source) {
        io::IFileSystem* fs = driver->getDevice() != nullptr ? driver->getDevice()->getFileSystem() : nullptr;
        if (fs != nullptr)
            source = fs->createAndOpenFile(path);
    }
    if (!source)
        return nullptr;

    bool hasDiscard = false;
    // The shader info is looked up only for types behind the vertex ones; a vertex stage keeps
    // hasDiscard false.
    if (type > EST_LAST_VERTEX && type < EST_COUNT) {
        if (!isShaderInfoRead())
            initShaderInfo("GLSL");
        if (const SShaderInfo* info = getShaderInfo(path, type, "", defines))
            hasDiscard = info->getFlag();
    }

    const long size = source->getSize();
    // INT_MAX itself is refused because one byte for the terminator is added below, which would
    // overflow the int.
    if (size < 0 || size >= INT_MAX) {
        os::Printer::logf(ELL_ERROR, "error reading %s", path);
        return nullptr;
    }
    char* text = static_cast<char*>(core::allocProcessBuffer(static_cast<int>(size) + 1));
    SScopedProcessBuffer textBuffer(text);
    // A short read counts as an error, so a truncated source is not compiled.
    if (text == nullptr || source->read(text, static_cast<unsigned>(size)) != static_cast<int>(size)) {
        os::Printer::logf(ELL_ERROR, "error reading %s", path);
        return nullptr;
    }
    text[size] = '\0';
    source.reset();

    // The order matters: the preprocessor must see the option lines, the configuration and the
    // defines before the source text. Options that are off put in an empty string, which keeps the
    // positions fixed. The "\n" keeps defines without a line end from running into the first line
    // of the source.
    const char* sources[9] = {
        driver->getOption(EVDO_GLSL_HIGHP) ? "#define LUMORA_USE_HIGHP\n" : "",
        driver->getOption(EVDO_GLSL_BIAS) ? "#define LUMORA_USE_BIAS\n" : "",
        driver->getOption(EVDO_GLSL_FORCE_BIAS) ? "#define LUMORA_FORCE_USE_BIAS\n" : "",
        "#define LUMORA_OPENGLES_2\n",
        getAdditionalConfig() != nullptr ? getAdditionalConfig() : "",
        defines,
        "\n",
        text,
        nullptr};
    boost::intrusive_ptr<CGLSLShaderCode> code(new CGLSLShaderCode(codeName, sources, type, driver, hasDiscard, true));
    // A stage that failed to compile stays out of the cache, so the next request reads and
    // compiles the source again.
    if (!code->isCompiled())
        return nullptr;
    // Compiling is the costly part of a program (the same vertex source serves many).
    addShaderCode(code);
    return code;
}

} // namespace lumora::video
