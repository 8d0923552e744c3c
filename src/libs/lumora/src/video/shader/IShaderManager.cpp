#include "lumora/video/shader/IShaderManager.h"

#include "video/shader/ShaderFileSystem.h"

#include "lumora/video/material/CGenericBaker.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/io/IReadFile.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumora::video {

namespace {

bool endsWithShd(const char* name)
{
    const std::size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".shd") == 0;
}

// A copy the registry owns and frees with array delete.
char* copyName(const char* name)
{
    const std::size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Formats into buffer; false when the text does not fit, so no cut path is ever used.
template <class... Args>
bool formatPath(char (&buffer)[IShaderManager::PathBufferSize], const char* format, Args... args)
{
    const int written = std::snprintf(buffer, sizeof buffer, format, args...);
    return written >= 0 && static_cast<std::size_t>(written) < sizeof buffer;
}

} // namespace

IShaderManager::IShaderManager() = default;

IShaderManager::~IShaderManager()
{
    // Programs that render passes still hold outlive the driver: they must not reach it.
    const std::uint16_t max = getMaxID();
    if (max != InvalidId)
        for (std::uint32_t id = 0; id <= max; ++id)
            if (const boost::intrusive_ptr<IShader>& shader = get(static_cast<std::uint16_t>(id)))
                shader->Driver = nullptr;
}

void IShaderManager::init(IVideoDriver* driver, bool addWorkingDirectory)
{
    Driver = driver;
    if (io::IFileSystem* fs = fileSystemOf(driver)) {
        const char* directory = fs->getWorkingDirectory();
        // An empty working directory would turn "<dir>/<file>" into a path at the root.
        BaseDirectory = directory != nullptr && directory[0] != '\0' ? directory : ".";
    }
    if (addWorkingDirectory)
        addShaderSearchPath(BaseDirectory.c_str(), false);
}

std::uint16_t IShaderManager::removeUnusedShaders()
{
    return removeAll(false);
}

void IShaderManager::clearDriverSpecificResources()
{
    for (auto it = idBegin(); it != idEnd(); ++it)
        if (const boost::intrusive_ptr<IShader>& shader = get(*it))
            shader->releaseDriverSpecificResources();
}

boost::intrusive_ptr<IBatchBaker> IShaderManager::createBatchBaker(const IShader* shader) const
{
    return boost::intrusive_ptr<IBatchBaker>(new CGenericBaker(shader));
}

void IShaderManager::addShaderSearchPath(const char* path, bool atFront)
{
    if (path == nullptr)
        return;
    if (std::find(SearchPaths.begin(), SearchPaths.end(), path) != SearchPaths.end())
        return;
    if (atFront)
        SearchPaths.insert(SearchPaths.begin(), path);
    else
        SearchPaths.emplace_back(path);
}

bool IShaderManager::addShader(const boost::intrusive_ptr<IShader>& shader)
{
    if (!shader)
        return false;
    return addShader(shader->getName().c_str(), shader);
}

bool IShaderManager::addShader(const char* name, const boost::intrusive_ptr<IShader>& shader)
{
    if (name == nullptr || !shader || getId(name) != InvalidId)
        return false;
    // The registry keeps its own copy: a program that reads itself again renames itself,
    // which must not change a key inside the name map.
    char* key = copyName(name);
    if (insert(key, shader, true) == InvalidId) {
        delete[] key;
        return false;
    }
    return true;
}

bool IShaderManager::loadShader(const char* fileName)
{
    io::IFileSystem* fs = fileSystemOf(Driver);
    if (fileName == nullptr || fs == nullptr || !endsWithShd(fileName))
        return false;

    boost::intrusive_ptr<io::IReadFile> file;
    char path[PathBufferSize];
    for (const std::string& folder : SearchPaths) {
        if (!formatPath(path, "%s/%s", folder.c_str(), fileName) || !fs->existFile(path))
            continue;
        // The last folder that has the file wins.
        if (boost::intrusive_ptr<io::IReadFile> opened = fs->createAndOpenFile(path))
            file = opened;
    }
    if (!file)
        return false;

    boost::intrusive_ptr<IShader> shader = createEmptyShader(fileName);
    if (!shader)
        return false;
    boost::intrusive_ptr<io::IXMLReader> xml = fs->createXMLReader(file);
    boost::intrusive_ptr<io::IAttributes> attributes = fs->createEmptyAttributes(Driver);
    if (!xml || !attributes)
        return false;
    io::CXMLAttributesReader reader(xml, false, nullptr);
    reader.read(attributes.get());
    // Every written description names its program; without a name the file is not one.
    if (!attributes->existsAttribute("Name")) {
        os::Printer::log("Not a shader description", file->getFileName(), ELL_ERROR);
        return false;
    }
    // The id the registry gives next, so that the program's look-ups by id find itself.
    setShaderId(*shader, getNextId());
    shader->deserializeAttributes(attributes.get());
    return addShader(shader);
}

bool IShaderManager::serializeShader(const boost::intrusive_ptr<IShader>& shader, const char* name)
{
    io::IFileSystem* fs = fileSystemOf(Driver);
    if (!shader || name == nullptr || fs == nullptr)
        return false;
    char path[PathBufferSize];
    const bool fits = endsWithShd(name) ? formatPath(path, "%s/%s", BaseDirectory.c_str(), name)
                                        : formatPath(path, "%s/%s.shd", BaseDirectory.c_str(), name);
    if (!fits)
        return false;
    boost::intrusive_ptr<io::IXMLWriter> xml = fs->createXMLWriter(path);
    boost::intrusive_ptr<io::IAttributes> attributes = fs->createEmptyAttributes(Driver);
    if (!xml || !attributes)
        return false;
    io::CXMLAttributesWriter writer(xml, true, nullptr);
    shader->serializeAttributes(attributes.get());
    return writer.write(attributes.get());
}

std::uint16_t IShaderManager::removeAllBatchBakers()
{
    std::uint16_t released = 0;
    for (auto it = idBegin(); it != idEnd(); ++it) {
        detail::shadermanager::SShaderProperties& record = getProperties(*it);
        // A baker a batch mesh still uses stays.
        if (record.BatchBaker && record.BatchBaker->getReferenceCount() == 1) {
            record.BatchBaker.reset();
            ++released;
        }
    }
    return released;
}

} // namespace lumora::video
