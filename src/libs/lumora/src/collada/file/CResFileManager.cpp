/*
 * Caches scene databases by absolute path and links each new one to the data it refers to. A get
 * looks in the map, then constructs a CResFile, inserts it and runs postLoadProcess, which fills
 * the file's lookup tables and records the files it depends on. Files is guarded by Lock, and
 * several methods hold the write lock while calling others that lock again, so the same thread
 * must be able to take Lock repeatedly. Unloading goes by reference counts, and a dying file may
 * call back to unload its dependencies. The class also serves material renderers as their effect
 * source.
 */
#include "lumora/collada/file/CResFileManager.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/io/CZipReader.h"
#include "lumora/os/Printer.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "vnf/console/Console.h"

#include <algorithm>
#include <cstring>

namespace lumora::collada {

// Points to the manager constructed last. CResFile's destructor goes through it to unload
// dependencies, so it can be null by then.
CResFileManager* CResFileManager::Inst = nullptr;

namespace {

// Holds the read side of the lock for a scope, so that early returns release it too.
class ReadLock {
public:
    explicit ReadLock(vnf::ReadWriteMutexLock& lock) : Lock(lock) { Lock.readLock(0); }
    ~ReadLock() { Lock.readUnlock(); }

private:
    vnf::ReadWriteMutexLock& Lock;
};

} // namespace

// A later manager takes over both registrations from an earlier one, which is why the destructor
// clears each only if it still points to itself.
CResFileManager::CResFileManager(IDatabaseHost* device) : Device(device)
{
    Inst = this;
    video::CMaterialRendererManager::setEffectSource(this);
}

CResFileManager::~CResFileManager()
{
    if (Inst == this)
        Inst = nullptr;
    if (video::CMaterialRendererManager::getEffectSource() == this)
        video::CMaterialRendererManager::setEffectSource(nullptr);
    // The files are moved out under the lock but destroyed after it is released. With Inst already
    // cleared, their destructors skip the unload call, and dependencies simply go with their last
    // reference.
    std::map<std::string, boost::intrusive_ptr<CResFile>> files;
    {
        vnf::ScopedWriteMutexLock lock(Lock);
        files.swap(Files);
    }
    files.clear();
}

std::size_t CResFileManager::size() const
{
    ReadLock lock(Lock);
    return Files.size();
}

// The copy lets callers walk the files without holding the lock. Its references count as well:
// while it lives, an unforced unload of these files is refused with 2.
std::vector<boost::intrusive_ptr<CResFile>> CResFileManager::getFiles() const
{
    ReadLock lock(Lock);
    std::vector<boost::intrusive_ptr<CResFile>> files;
    files.reserve(Files.size());
    for (const auto& [key, file] : Files)
        files.push_back(file);
    return files;
}

// Gives the cache key. Without a file system the name itself is the key.
std::string CResFileManager::absolute(const char* name) const
{
    io::IFileSystem* fs = getFileSystem();
    return fs ? fs->getAbsolutePath(name) : std::string(name);
}

// Looks up an exact key without making the path absolute, so callers pass a name that went through
// absolute().
boost::intrusive_ptr<CResFile> CResFileManager::get(const char* name)
{
    if (!name)
        return nullptr;
    ReadLock lock(Lock);
    auto found = Files.find(name);
    return found == Files.end() ? nullptr : found->second;
}

// An existing entry is not replaced. The returned file is the one in the cache, and the caller
// compares it with its own to learn whether it was first.
boost::intrusive_ptr<CResFile> CResFileManager::insert(const std::string& key,
                                                       const boost::intrusive_ptr<CResFile>& file)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    auto [it, inserted] = Files.emplace(key, file);
    return it->second;
}

// The lock is taken only for the lookup and the insert, not during the load. Two threads may
// therefore load the same file, and insert() decides which copy is kept.
boost::intrusive_ptr<CResFile> CResFileManager::get(const char* name, CColladaDatabase* database,
                                                    bool load)
{
    if (!name)
        return nullptr;
    const std::string key = absolute(name);
    if (boost::intrusive_ptr<CResFile> hit = get(key.c_str()))
        return hit;
    if (!load)
        return nullptr;
    io::IFileSystem* fs = getFileSystem();
    boost::intrusive_ptr<io::IReadFile> file = fs ? fs->createAndOpenFile(key.c_str()) : nullptr;
    // The name as given may open where the absolute path does not. The cache key remains the
    // absolute path in either case.
    if (!file && fs && key != name)
        file = fs->createAndOpenFile(name);
    if (!file) {
        vnf::Console::Println("- Error - File not found   -");
        vnf::Console::Println("%s", key.c_str());
        vnf::Console::Println("----------------------------");
        return nullptr;
    }
    boost::intrusive_ptr<CResFile> loaded(new CResFile(key.c_str(), file, false, this));
    if (!loaded->isLoaded()) {
        os::Printer::logf(ELL_ERROR, "Scene database %s was not loaded: %s", key.c_str(),
                          loaded->getImage().error().c_str());
        return nullptr;
    }
    boost::intrusive_ptr<CResFile> cached = insert(key, loaded);
    // If another thread was first, its file is returned and this copy is dropped. A file whose
    // image base is not zero stays cached but is not linked here.
    if (cached != loaded || loaded->getImage().base() != 0)
        return cached;
    postLoadProcess(loaded, database, file);
    return loaded;
}

boost::intrusive_ptr<CResFile> CResFileManager::get(const boost::intrusive_ptr<io::IReadFile>& file,
                                                    CColladaDatabase* database, bool load,
                                                    bool inPlace)
{
    if (!file)
        return nullptr;
    // Held across lookup, load and insert, unlike in the overload by name. The calls below lock
    // again on this thread.
    vnf::ScopedWriteMutexLock lock(Lock);
    const std::string key = absolute(file->getFileName());
    if (boost::intrusive_ptr<CResFile> hit = get(key.c_str()))
        return hit;
    if (!load)
        return nullptr;
    boost::intrusive_ptr<CResFile> loaded(new CResFile(key.c_str(), file, inPlace, this));
    if (!loaded->isLoaded()) {
        os::Printer::logf(ELL_ERROR, "Scene database %s was not loaded: %s", key.c_str(),
                          loaded->getImage().error().c_str());
        return nullptr;
    }
    boost::intrusive_ptr<CResFile> cached = insert(key, loaded);
    if (cached != loaded || loaded->getImage().base() != 0)
        return cached;
    postLoadProcess(loaded, database, file);
    return loaded;
}

// Finds a name relative to the parent's folder by adding that folder to the file system for the
// length of the call. The lock is held from the add to the removal.
boost::intrusive_ptr<CResFile> CResFileManager::get(const boost::intrusive_ptr<CResFile>& parent,
                                                    CColladaDatabase* database, const char* name,
                                                    bool load)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    io::IFileSystem* fs = getFileSystem();
    std::string dir = parent && fs ? fs->getFileDir(parent->getName()) : std::string();
    bool added = false;
    if (!dir.empty()) {
        // The folder needs a closing separator, so "maps/forest" becomes "maps/forest/". The same
        // string is used again to remove it.
        if (dir.back() != '/' && dir.back() != '\\')
            dir += '/';
        added = fs->addFolderFileArchive(dir.c_str(), true, true);
    }
    boost::intrusive_ptr<CResFile> result = get(name, database, load);
    // Removed only if this call added it, so a folder that was not added here stays as it was.
    if (added)
        fs->removeFileArchive(dir.c_str());
    return result;
}

boost::intrusive_ptr<CResFile> CResFileManager::load(const char* name, CColladaDatabase* database,
                                                     bool skip, LoadCallback)
{
    // With skip set the result is null even for a file that is already cached.
    return skip ? nullptr : get(name, database, true);
}

boost::intrusive_ptr<CResFile> CResFileManager::load(const boost::intrusive_ptr<io::IReadFile>& file,
                                                     CColladaDatabase* database, bool skip,
                                                     LoadCallback, bool inPlace)
{
    return skip ? nullptr : get(file, database, true, inPlace);
}

// Returns 0 if the cache held the last reference, 1 if the file was forced out while others hold
// it, 2 if it was refused for that reason, and 3 if the key is unknown. With a count of 3, force
// gives 1 and the file lives on outside the cache; without force the result is 2.
int CResFileManager::unloadKey(const std::string& key, bool force)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    auto found = Files.find(key);
    if (found == Files.end())
        return 3;
    // Read while the map still has its reference, so 1 means that nobody else holds the file.
    const int count = found->second->getReferenceCount();
    if (count >= 2 && !force)
        return 2;
    // Released after the erase: a dying file unloads its dependencies through this map.
    boost::intrusive_ptr<CResFile> held = std::move(found->second);
    Files.erase(found);
    held.reset();
    return count >= 2 ? 1 : 0;
}

int CResFileManager::unload(const char* name, bool force)
{
    if (!name)
        return 3;
    vnf::ScopedWriteMutexLock lock(Lock);
    return unloadKey(absolute(name), force);
}

int CResFileManager::unload(const SCollada* root, bool force)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    for (const auto& [key, file] : Files)
        if (file->getRoot() == root) {
            // Copied because the loop's key belongs to the map entry that unloadKey erases.
            // Returning straight away also keeps the loop from going on with a dead iterator.
            const std::string name = key;
            return unloadKey(name, force);
        }
    return 3;
}

int CResFileManager::unloadAll()
{
    vnf::ScopedWriteMutexLock lock(Lock);
    // The keys are collected first, because unloadKey erases entries and a dying file may erase
    // further ones.
    std::vector<std::string> keys;
    for (const auto& entry : Files)
        keys.push_back(entry.first);
    int removed = 0;
    // Files held elsewhere give 2 and stay. A dependency removed along with its owner is not
    // counted: if A alone uses B, A gives 0 and takes B with it, B's own turn gives 2 before A or
    // 3 after it, and the total is 1.
    for (const std::string& key : keys)
        if (unloadKey(key, false) <= 1)
            ++removed;
    return removed;
}

// A plain file is passed through unchanged, while an archive yields its ArchiveEntry, or null if
// that cannot be opened.
boost::intrusive_ptr<io::IReadFile> CResFileManager::getReadFile(
    const boost::intrusive_ptr<io::IReadFile>& file)
{
    if (!file || !io::CZipReader::isValid(file.get()))
        return file;
    // Earlier reads may have moved the position, so the archive is rewound before the reader is
    // built on it.
    file->seek(0, false);
    boost::intrusive_ptr<io::CZipReader> archive(new io::CZipReader(file, true, true, 1, false));
    return archive->openFile(ArchiveEntry);
}

// A file used in place is cloned from the one it keeps. Otherwise the path is opened again and
// passed through getReadFile, so that an archive leads to the same entry as at load time.
boost::intrusive_ptr<io::IReadFile> CResFileManager::openOnDemandFile(const CResFile& file)
{
    if (file.ReadFile)
        return file.ReadFile->clone(false);
    io::IFileSystem* fs = getFileSystem();
    if (!fs)
        return nullptr;
    const std::string& path = file.FullPath.empty() ? file.Name : file.FullPath;
    boost::intrusive_ptr<io::IReadFile> opened = fs->createAndOpenFile(path.c_str());
    if (!opened) {
        os::Printer::logf(ELL_ERROR, "Scene database %s cannot be opened again for on-demand data",
                          path.c_str());
        return nullptr;
    }
    return getReadFile(opened);
}

int CResFileManager::checkVersion(const char* name)
{
    io::IFileSystem* fs = getFileSystem();
    if (fs && name)
        fs->createAndOpenFile(name);
    return 0;
}

int CResFileManager::checkVersion(const boost::intrusive_ptr<io::IReadFile>&) { return 0; }

namespace {

// Image of a sampler value: -1 none; an index outside the library none too (logged).
const SImage* samplerImage(const CColladaDatabase& db, const SSampler* sampler)
{
    if (!sampler || sampler->Image == -1)
        return nullptr;
    const SImage* image = db.getImage(sampler->Image);
    if (!image)
        os::Printer::logf(ELL_WARNING, "database %s: image index %d out of range",
                          db.getFileName(), sampler->Image);
    return image;
}

// Resolves every element of a sampler parameter's values.
template <class P>
void resolveSamplers(const CColladaDatabase& db, const P& param,
                     std::map<const SSampler*, const SImage*>& out)
{
    // Values is read as sampler references below, which holds only for sampler types.
    if (!SParam::isSampler(param.Type))
        return;
    const std::int32_t* count = db.get(param.Count);
    if (!count)
        return;
    auto values = db.get(param.Values.template as<res::Ref<SSampler>>(), *count);
    for (const auto& value : values)
        if (const SSampler* sampler = db.get(value))
            out[sampler] = samplerImage(db, sampler);
}

} // namespace

// Fills the tables behind CResFile's getters with pointers into this image and, for external
// effects, into the images of its dependencies. It returns 0 whether or not there was work to do.
int CResFileManager::postLoadProcess(const boost::intrusive_ptr<CResFile>& file,
                                     CColladaDatabase*, const boost::intrusive_ptr<io::IReadFile>& readFile)
{
    if (!file || !file->isLoaded() || file->PostProcessed)
        return 0;
    CColladaDatabase db(file);
    const SCollada* root = file->getRoot();
    const res::File& image = file->getImage();

    const char* version = image.text(root->Version);
    // A different version only causes warnings; the linking below goes on.
    if (!version || std::strcmp(version, ExpectedVersion) != 0) {
        os::Printer::log("- Error - Collada binary version check failed -----", ELL_WARNING);
        os::Printer::log("- Expected versions : 0,0,0,823", ELL_WARNING);
        os::Printer::log(file->getName().c_str(), ELL_WARNING);
        os::Printer::log(version ? version : "", ELL_WARNING);
        os::Printer::log("- The file will be loaded                            -", ELL_WARNING);
        os::Printer::log("- see CColladaDatabase::setVersionCheckBehavior(...) -", ELL_WARNING);
        os::Printer::log("------------------------------------------------------", ELL_WARNING);
    }

    // The outer file's path: an archive-wrapped database is reopened through its archive.
    if (image.tailSize() != 0 && readFile)
        file->FullPath = readFile->getFullPath();
    else
        file->FullPath.clear();

    auto animations = image.get(root->Animations);
    // Runs parallel to the animation library, so a track has the same index as its animation.
    file->AnimationTracks.assign(animations.size(), nullptr);
    for (std::size_t i = 0; i < animations.size(); ++i)
        file->AnimationTracks[i] = CColladaDatabase::getAnimationTrackEx(image, &animations[i]);

    auto effects = image.get(root->Effects);
    auto materials = image.get(root->Materials);
    // Sized before the loop, so that materials skipped below keep a null effect and the indices
    // still match the material library.
    file->MaterialEffects.assign(materials.size(), nullptr);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const SMaterial& material = materials[i];
        // An effect index from 0 up refers to this file's library, and -1 to an external file.
        // With 4 effects, an index of 4 or more is skipped here together with the material's
        // samplers.
        if (material.Effect >= static_cast<std::int32_t>(effects.size()))
            continue;
        for (const SParamSetting& param : image.get(material.Params, material.ParamCount))
            resolveSamplers(db, param, file->SamplerImages);
        if (material.Effect >= 0) {
            file->MaterialEffects[i] = &effects[static_cast<std::size_t>(material.Effect)];
            continue;
        }
        if (material.Effect != -1)
            continue;
        const char* external = image.text(material.EffectFile);
        if (!external)
            continue;
        // Lives only for this pass of the loop. The entry in Dependencies is what keeps the
        // effect's memory valid afterwards.
        CColladaDatabase other(external);
        if (!other.isLoaded()) {
            os::Printer::logf(ELL_ERROR, "File : [%s] not found", external);
            continue;
        }
        const boost::intrusive_ptr<CResFile>& dependency = other.getResFile();
        // Two files taking effects from each other would keep each other alive for good.
        const bool cycle = std::find(dependency->Dependencies.begin(), dependency->Dependencies.end(),
                                     file) != dependency->Dependencies.end();
        // Each dependency is listed once, however many materials name it. CResFile's destructor
        // relies on this: a second entry would raise the count from 2 to 3, and the file would
        // stay in the cache.
        if (dependency != file && !cycle &&
            std::find(file->Dependencies.begin(), file->Dependencies.end(), dependency) ==
                file->Dependencies.end())
            file->Dependencies.push_back(dependency);
        if (const char* url = db.urlId(material.EffectUrl))
            file->MaterialEffects[i] = other.getEffect(url);
    }

    // Samplers declared by effects go into the same map as those set by materials, since the
    // sampler's address is the key.
    for (const SEffect& effect : effects)
        for (int p = 0; p < 5; ++p) {
            const SProfile& profile = effect.profile(p);
            for (const SNewParam& param : image.get(profile.NewParams, profile.NewParamCount))
                resolveSamplers(db, param, file->SamplerImages);
        }

    auto geometries = image.get(root->Geometries);
    for (const SController& controller : image.get(root->Controllers)) {
        if (controller.Kind != ECK_MORPH)
            continue;
        const SMorph* morph = image.get(controller.Data.as<SMorph>());
        if (!morph)
            continue;
        std::vector<const SGeometry*>& targets = file->MorphTargets[morph];
        for (std::int32_t index : image.get(morph->Targets, morph->TargetCount)) {
            const bool inRange = index >= 0 && static_cast<std::size_t>(index) < geometries.size();
            if (!inRange)
                os::Printer::logf(ELL_WARNING, "database %s: morph target index %d out of range",
                                  file->getName().c_str(), index);
            // A bad index still takes up a slot, so later targets keep their positions. With 3
            // geometries, indices 2, 99, 0 give geometry 2, null and geometry 0.
            targets.push_back(inRange ? &geometries[static_cast<std::size_t>(index)] : nullptr);
        }
    }

    // Resolves a node address to the first instance of that node, or null if there is no such node
    // or it has no instances.
    auto firstInstance = [&](res::String url) -> const SInstanceEntry* {
        const char* id = db.urlId(url);
        const SNode* node = id ? db.getNode(id) : nullptr;
        if (!node)
            return nullptr;
        auto instances = image.get(node->Instances, node->InstanceCount);
        return instances.empty() ? nullptr : &instances[0];
    };
    // The kind is tested first because it decides how RenderData may be read. Both emitter types
    // share one map, keyed by record address.
    for (const SEmitter& emitter : image.get(root->Emitters))
        if (emitter.RenderKind == SEmitter::ERK_MESH)
            if (const auto* data = image.get(emitter.RenderData.as<SEmitterMeshData>()))
                file->EmitterNodes[&emitter] = firstInstance(data->NodeUrl);
    // Here mesh rendering is a flag bit, not a kind of its own.
    for (const SNimbusEmitter& emitter : image.get(root->NimbusEmitters))
        if (emitter.Flags & SNimbusEmitter::ENF_MESH)
            if (const auto* data = image.get(emitter.RenderData.as<SNimbusMeshData>()))
                file->EmitterNodes[&emitter] = firstInstance(data->NodeUrl);

    // Set after all tables are filled. A second pass would append the morph targets again, so the
    // test at the top turns it away.
    file->PostProcessed = true;
    return 0;
}

// The returned builder carries its own copy of the database object and can be called after this
// method has returned. No load check is made here.
video::IEffectSource::EffectBuilder CResFileManager::openEffectFile(const char* fileName, CColladaFactory* factory)
{
    const CColladaDatabase effects(fileName, factory);
    return [effects](video::IVideoDriver* driver, const char* effect) {
        return effects.constructEffect(driver, effect, nullptr);
    };
}

// Null means that the file did not load or has no effect of that name.
boost::intrusive_ptr<video::CMaterialRenderer> CResFileManager::constructEffectIfPresent(const char* fileName,
                                                                                       const char* effect,
                                                                                       video::IVideoDriver* driver)
{
    const CColladaDatabase effects(fileName, nullptr);
    // Asked for by name only when present: a missing effect would give the placeholder renderer.
    if (!effects.isLoaded() || effects.getEffect(effect) == nullptr)
        return nullptr;
    return effects.constructEffect(driver, effect, nullptr);
}

// Searches cached files only and loads nothing. They come in key order, so the first path in that
// order wins if several have the effect; an empty string means none has it.
std::string CResFileManager::findEffectFile(const char* effect) const
{
    for (const auto& file : getFiles()) {
        const CColladaDatabase db(file, CColladaDatabase::DefaultFactory);
        if (db.isLoaded() && db.getEffect(effect) != nullptr)
            return file->getName();
    }
    return std::string();
}

} // namespace lumora::collada
