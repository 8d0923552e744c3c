#include "lumora/collada/file/CResFile.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/CResFileReader.h"
#include "lumora/io/CZipReader.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

CResFile::CResFile(const char* name, const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
                   CResFileManager* manager)
    : Name(name ? name : ""), Manager(manager)
{
    if (!file) {
        os::Printer::logf(ELL_ERROR, "Scene database %s: no file", Name.c_str());
        return;
    }
    // An archive in memory is still read through its entry.
    if (inPlace && file->isAllInMemory() && !io::CZipReader::isValid(file.get())) {
        const void* buffer = file->getBuffer(nullptr);
        const long size = file->getSize();
        if (buffer && size >= 0) {
            ReadFile = file;
            Image.Init(buffer, static_cast<std::size_t>(size));
            return;
        }
    }
    boost::intrusive_ptr<io::IReadFile> readFile = manager ? manager->getReadFile(file) : file;
    if (!readFile) {
        os::Printer::logf(ELL_ERROR, "Scene database %s: the archive has no entry \"%s\"",
                          Name.c_str(), CResFileManager::ArchiveEntry);
        return;
    }
    CResFileReader reader(readFile);
    Image.Init(&reader, [this](const char* dependency) -> const res::File* {
        if (!Manager)
            return nullptr;
        boost::intrusive_ptr<CResFile> shared = Manager->get(dependency, nullptr, true);
        if (!shared || shared.get() == this)
            return nullptr;
        // Held for as long as this file: its references point into the shared file's image.
        Shared = shared;
        return &shared->Image;
    });
}

CResFile::~CResFile()
{
    // Cached key data of this file is released before the file's blocks go.
    if (CAnimationStreamingManager::Instance)
        CAnimationStreamingManager::Instance->release(this);
    releaseObjects();
    // A dependency that only this file and the cache hold leaves the cache with it.
    std::vector<boost::intrusive_ptr<CResFile>> dependencies;
    dependencies.swap(Dependencies);
    for (auto& dependency : dependencies) {
        if (dependency->getReferenceCount() == 2 && CResFileManager::Inst) {
            const std::string name = dependency->getName();
            dependency.reset();
            CResFileManager::Inst->unload(name.c_str(), false);
        }
    }
}

void CResFile::releaseObjects()
{
    FullPath.clear();
}

void CResFile::releaseRemovableBuffer(unsigned char) {}

const SEffect* CResFile::getMaterialEffect(const SMaterial* material) const
{
    const SCollada* root = getRoot();
    if (!root || !material)
        return nullptr;
    auto materials = Image.get(root->Materials);
    if (materials.empty() || material < materials.data() || material >= materials.data() + materials.size())
        return nullptr;
    const auto index = static_cast<std::size_t>(material - materials.data());
    return index < MaterialEffects.size() ? MaterialEffects[index] : nullptr;
}

const SImage* CResFile::getSamplerImage(const SSampler* sampler) const
{
    auto found = SamplerImages.find(sampler);
    return found == SamplerImages.end() ? nullptr : found->second;
}

const SGeometry* CResFile::getMorphTarget(const SMorph* morph, int index) const
{
    auto found = MorphTargets.find(morph);
    if (found == MorphTargets.end() || index < 0 ||
        static_cast<std::size_t>(index) >= found->second.size())
        return nullptr;
    return found->second[static_cast<std::size_t>(index)];
}

const SInstanceEntry* CResFile::getEmitterNodeInstance(const void* emitter) const
{
    auto found = EmitterNodes.find(emitter);
    return found == EmitterNodes.end() ? nullptr : found->second;
}

const CAnimationTrackEx* CResFile::getAnimationTrack(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < AnimationTracks.size()
               ? AnimationTracks[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace lumora::collada
