#pragma once
// The video driver's registry of shader programs: each program is filed under its name and a
// small id (the engine's id-and-name collection), with a record that keeps its batch baker.
// The manager also knows the folders shader description files (".shd", the attribute XML of
// one program) are looked for in, and the folder it writes them to.
//
// The driver owns one manager, calls init from its constructor and uses it for sweeps of
// programs nothing else holds and for dropping graphics-API objects when the context goes.
// Back ends derive from it and make the programs of their kind.
//
// Registration happens on one thread at a time; the collection's spin lock only protects
// record readers (the programs' baker calls) against the growth of the entry array.
#include "lumora/core/SIDedCollection.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/shader/IShader.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::video {

class IVideoDriver;

namespace detail::shadermanager {

struct SShaderProperties {
    boost::intrusive_ptr<IBatchBaker> BatchBaker;
};

} // namespace detail::shadermanager

class IShaderManager
    : public core::detail::SIDedCollection<boost::intrusive_ptr<IShader>, std::uint16_t, false,
                                           detail::shadermanager::SShaderProperties,
                                           core::detail::sidedcollection::SValueTraits> {
public:
    // Paths are formed in buffers of this size; longer ones are refused.
    static constexpr std::size_t PathBufferSize = 250;

    IShaderManager();
    virtual ~IShaderManager();
    IShaderManager(const IShaderManager&) = delete;
    IShaderManager& operator=(const IShaderManager&) = delete;

    // Takes the driver and, from its device's file system, the base directory.
    virtual void init(IVideoDriver* driver, bool addWorkingDirectory);
    // Removes every program only the registry holds; answers how many went.
    virtual std::uint16_t removeUnusedShaders();
    // Every program lets go of its graphics-API objects and stays registered.
    virtual void clearDriverSpecificResources();
    virtual boost::intrusive_ptr<IShader> createEmptyShader(const char* name) = 0;
    virtual boost::intrusive_ptr<IBatchBaker> createBatchBaker(const IShader* shader) const;

    // Adds a folder once: at the front or at the end of the list.
    void addShaderSearchPath(const char* path, bool atFront);
    // Files the program under its name (or the given one); false when the name is taken.
    bool addShader(const boost::intrusive_ptr<IShader>& shader);
    bool addShader(const char* name, const boost::intrusive_ptr<IShader>& shader);
    // Reads "<path>/<fileName>" from the last search path that has it; the name must end in
    // ".shd". The program is filed under the name it reads and takes its registry id. A file
    // that describes no program is logged and refused.
    bool loadShader(const char* fileName);
    // Writes "<base directory>/<name>.shd" (".shd" is not doubled).
    bool serializeShader(const boost::intrusive_ptr<IShader>& shader, const char* name);
    // Drops every baker only its record holds; answers how many.
    std::uint16_t removeAllBatchBakers();

    IVideoDriver* getDriver() const { return Driver; }
    const std::vector<std::string>& getShaderSearchPaths() const { return SearchPaths; }
    const std::string& getBaseDirectory() const { return BaseDirectory; }

protected:
    // The program takes the id it is filed under.
    static void setShaderId(IShader& shader, std::uint16_t id) { shader.ID = id; }

    IVideoDriver* Driver = nullptr;
    std::vector<std::string> SearchPaths;
    std::string BaseDirectory = ".";
};

} // namespace lumora::video
