/*
 * Loads one scene database into an image, either over bytes already in memory or through a reader,
 * and answers lookups into it. The lookup tables are only read here:
 * CResFileManager::postLoadProcess fills them after construction, so until then the getters find
 * nothing and return null. Shared buffers are keyed by the address of the image record they belong
 * to, and that map is used under MeshBufferSharedContentLock. Buffers may point into the image, so
 * they have to be detached or copied before its segments or the whole image go away.
 */
#include "lumora/collada/file/CResFile.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/CResFileReader.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"
#include "lumora/io/CZipReader.h"
#include "lumora/os/Printer.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <mutex>

namespace lumora::collada {

// The returns that log an error leave Image without an Init call, so the creator has to ask
// isLoaded() before using the file, as CResFileManager::get does.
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
        // A file with a removable part takes the reader path below even if inPlace was asked for,
        // as does one with no buffer or a negative size.
        if (buffer && size >= 0 && res::File::hasRemovablePart(buffer, static_cast<std::size_t>(size))) {
            os::Printer::logf(ELL_INFORMATION, "Scene database %s has a removable part: read, not used in place",
                              Name.c_str());
        } else if (buffer && size >= 0) {
            // The image refers to the file's own bytes from here on, so this reference must last
            // as long as the image. openOnDemandFile also clones it instead of opening a path.
            ReadFile = file;
            Image.Init(buffer, static_cast<std::size_t>(size));
            return;
        }
    }
    // With a manager an archive is replaced by its entry, and null means the entry is missing.
    // Without one the file is read as it stands.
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
        // This may construct the dependency first if it is not cached yet. A null answer tells
        // Image.Init that the dependency could not be supplied.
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
        // Two references are the local vector's and the cache's. With one more holder the count is
        // 3, and the dependency stays cached for that holder.
        if (dependency->getReferenceCount() == 2 && CResFileManager::Inst) {
            // The name is copied because the unload destroys the file that owns it. The reset
            // before it brings the count down to 1, which an unforced unload requires.
            const std::string name = dependency->getName();
            dependency.reset();
            CResFileManager::Inst->unload(name.c_str(), false);
        }
    }
}

void CResFile::releaseObjects()
{
    FullPath.clear();
    std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
    for (auto& entry : SharedBuffers)
        releaseBuffer(entry.second);
    SharedBuffers.clear();
}

void CResFile::releaseBuffer(boost::intrusive_ptr<video::IBuffer>& buffer)
{
    // Another holder would be left with a pointer into memory that is about to go, so the client
    // pointer is cleared. A 4096-byte buffer with a device object keeps its size of 4096, one
    // without becomes size 0.
    if (buffer && buffer->getReferenceCount() > 1 && !buffer->ownsData())
        buffer->reset(buffer->hasDeviceObject() ? buffer->getSize() : 0u, nullptr, true);
    buffer.reset();
}

// Prepares a buffer for the loss of its segment while others go on using it: a current device copy
// lets the client pointer go, otherwise borrowed bytes are copied. A buffer that owns its bytes
// and has no current device copy is left alone.
void CResFile::releaseRemovableBuffer(boost::intrusive_ptr<video::IBuffer>& buffer)
{
    if (!buffer)
        return;
    // A device copy that still waits for an upload of the client bytes is not the contents.
    const bool inVideoMemory = buffer->hasDeviceObject() && (buffer->getFlags() & video::IBuffer::EF_DATA_DIRTY) == 0;
    if (inVideoMemory) {
        buffer->reset(buffer->getSize(), nullptr, true);
    } else if (!buffer->ownsData()) {
        os::Printer::log("Buffer released is not in VRAM", ELL_WARNING);
        buffer->copy();
    }
}

// Bit 1 of the mask covers geometries and bit 2 controllers, so a mask of 3 handles both. Once no
// live segment is left, a further call returns at once.
void CResFile::releaseRemovableBuffer(unsigned char kindMask)
{
    const SCollada* root = getRoot();
    if (root == nullptr || Image.liveSegmentCount() == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
        const auto release = [this](const void* record) {
            auto found = SharedBuffers.find(record);
            if (found == SharedBuffers.end())
                return;
            releaseRemovableBuffer(found->second);
            // Erasing drops only the map's reference; other holders keep the buffer, now
            // independent of the segment.
            SharedBuffers.erase(found);
        };
        if ((kindMask & 1) != 0 && root->GeometriesOnDemand <= 0) {
            for (const SGeometry& geometry : Image.get(root->Geometries)) {
                const SMesh* mesh = geometry.Kind == EGK_MESH ? Image.get(geometry.Mesh.as<SMesh>()) : nullptr;
                if (mesh == nullptr)
                    continue;
                // A buffer can be filed under the mesh record or under one of its groups, so both
                // addresses are tried.
                release(mesh);
                for (const SMeshBuffer& group : Image.get(mesh->Groups, mesh->GroupCount))
                    release(&group);
            }
        }
        if ((kindMask & 2) != 0 && root->ControllersOnDemand == 0) {
            for (const SController& controller : Image.get(root->Controllers)) {
                const SSkin* skin = controller.Kind == ECK_SKIN ? Image.get(controller.Data.as<SSkin>()) : nullptr;
                if (skin != nullptr)
                    release(skin);
            }
        }
    }
    // This has to come last, since the loops above still read records from the image and the
    // buffers had to let go of its bytes.
    Image.releaseSegments(kindMask);
}

const SEffect* CResFile::getMaterialEffect(const SMaterial* material) const
{
    const SCollada* root = getRoot();
    if (!root || !material)
        return nullptr;
    auto materials = Image.get(root->Materials);
    // The index comes from the pointer's distance to the array start, so a material of another
    // image must be turned away first. A pointer three records in gives index 3.
    if (materials.empty() || material < materials.data() || material >= materials.data() + materials.size())
        return nullptr;
    const auto index = static_cast<std::size_t>(material - materials.data());
    return index < MaterialEffects.size() ? MaterialEffects[index] : nullptr;
}

const SImage* CResFile::getSamplerImage(const SSampler* sampler) const
{
    // Null means either an unknown sampler or a known one without an image.
    auto found = SamplerImages.find(sampler);
    return found == SamplerImages.end() ? nullptr : found->second;
}

const SGeometry* CResFile::getMorphTarget(const SMorph* morph, int index) const
{
    // A slot inside the range can still hold null, where the target index in the file was out of
    // range.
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
