#pragma once
// The process's cache of scene database files, keyed by absolute path. Each file is loaded
// once (with the shared file its header names loaded first), checked and post-processed, and
// handed out as a counted reference; the map's own reference keeps it cached until unload.
//
// The engine device creates the one cache and hands it itself; Inst points at it meanwhile, and
// it is the source of the material renderer managers' effect files.
// The map is guarded by a reader/writer lock whose writer may take it again. Loads do not
// share any process-wide state, so files may be loaded on several threads at once; two loads
// of the same name keep the first one inserted.
//
// A file that cannot be opened, an archive without the database entry, or an image that fails
// its checks gives a logged error and no file: nothing is cached.
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/IDatabaseHost.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/video/material/IEffectSource.h"
#include "vnf/thread/ReadWriteMutexLock.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace lumora::collada {

class CColladaDatabase;

class CResFileManager : public IReferenceCounted, public video::IEffectSource {
public:
    // Name of the database entry inside an archive-wrapped file.
    static constexpr const char* ArchiveEntry = "little_endian_not_quantized.lsdb";
    static constexpr const char* ExpectedVersion = "0,0,0,823";

    using LoadCallback = void (*)(const char* name, const SCollada* root);

    explicit CResFileManager(IDatabaseHost* device);
    ~CResFileManager() override;

    static CResFileManager* Inst;

    io::IFileSystem* getFileSystem() const { return Device ? Device->getFileSystem() : nullptr; }
    IDatabaseHost* getDevice() const { return Device; }

    boost::intrusive_ptr<CResFile> get(const char* name);
    boost::intrusive_ptr<CResFile> get(const char* name, CColladaDatabase* database, bool load);
    boost::intrusive_ptr<CResFile> get(const boost::intrusive_ptr<io::IReadFile>& file,
                                       CColladaDatabase* database, bool load, bool inPlace);
    boost::intrusive_ptr<CResFile> get(const boost::intrusive_ptr<CResFile>& parent,
                                       CColladaDatabase* database, const char* name, bool load);

    boost::intrusive_ptr<CResFile> load(const char* name, CColladaDatabase* database, bool skip,
                                        LoadCallback callback);
    boost::intrusive_ptr<CResFile> load(const boost::intrusive_ptr<io::IReadFile>& file,
                                        CColladaDatabase* database, bool skip,
                                        LoadCallback callback, bool inPlace);

    // 0 removed; 1 removed while others still hold it (force); 2 kept, others hold it; 3 none.
    int unload(const char* name, bool force);
    int unload(const SCollada* root, bool force);
    int unloadAll();

    // The file to load from: the database entry of an archive-wrapped file (null when the
    // archive has none), otherwise the file itself.
    boost::intrusive_ptr<io::IReadFile> getReadFile(const boost::intrusive_ptr<io::IReadFile>& file);
    int postLoadProcess(const boost::intrusive_ptr<CResFile>& file, CColladaDatabase* database,
                        const boost::intrusive_ptr<io::IReadFile>& readFile);
    int checkVersion(const char* name);
    int checkVersion(const boost::intrusive_ptr<io::IReadFile>& file);

    // Opens the file a database reads its on-demand blocks from; null when it cannot.
    boost::intrusive_ptr<io::IReadFile> openOnDemandFile(const CResFile& file);

    std::size_t size() const;
    // The loaded files in the order of the cache's map.
    std::vector<boost::intrusive_ptr<CResFile>> getFiles() const;

    // The effect files of the material renderer managers.
    EffectBuilder openEffectFile(const char* fileName, CColladaFactory* factory) override;
    boost::intrusive_ptr<video::CMaterialRenderer> constructEffectIfPresent(const char* fileName, const char* effect,
                                                                            video::IVideoDriver* driver) override;
    std::string findEffectFile(const char* effect) const override;

private:
    std::string absolute(const char* name) const;
    int unloadKey(const std::string& key, bool force);
    // Inserts unless the key is taken; returns what the map then holds.
    boost::intrusive_ptr<CResFile> insert(const std::string& key,
                                          const boost::intrusive_ptr<CResFile>& file);

    IDatabaseHost* Device;
    std::map<std::string, boost::intrusive_ptr<CResFile>> Files;
    mutable vnf::ReadWriteMutexLock Lock;
};

} // namespace lumora::collada
