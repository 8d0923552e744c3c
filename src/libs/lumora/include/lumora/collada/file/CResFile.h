#pragma once
// One loaded scene database file, as the cache holds it: the checked image, the shared file it
// points into, the database files its materials take effects from, and what the cache's
// post-load pass worked out for the records. Those results live here, in side tables keyed by
// record, rather than in the image: the image stays exactly as read (and may be a read file's
// memory, used in place).
#include "lumora/collada/file/File.h"
#include "lumora/collada/file/SCollada.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IReadFile.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace lumora::collada {

class CResFileManager;
class CAnimationTrackEx;

class CResFile : public IReferenceCounted {
public:
    // Loads the file from `file` (through the manager's archive test) or, with inPlace and a
    // file wholly in memory, checks it in that memory and keeps the file (a file with a
    // removable part is read instead: its segment references need moving).
    CResFile(const char* name, const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
             CResFileManager* manager = nullptr);
    ~CResFile() override;

    bool isLoaded() const { return Image.ok(); }
    const std::string& getName() const { return Name; }
    const res::File& getImage() const { return Image; }
    res::File& getImage() { return Image; }
    const SCollada* getRoot() const { return Image.ok() ? Image.root() : nullptr; }

    // Full path for on-demand reads; empty when the file has no tail.
    const std::string& getFullPath() const { return FullPath; }
    bool isPostProcessed() const { return PostProcessed; }

    // Post-load results.
    const SEffect* getMaterialEffect(const SMaterial* material) const;
    const SImage* getSamplerImage(const SSampler* sampler) const;
    const SGeometry* getMorphTarget(const SMorph* morph, int index) const;
    const SInstanceEntry* getEmitterNodeInstance(const void* emitter) const;
    const CAnimationTrackEx* getAnimationTrack(int index) const;
    const std::vector<boost::intrusive_ptr<CResFile>>& getDependencies() const { return Dependencies; }
    const boost::intrusive_ptr<CResFile>& getSharedFile() const { return Shared; }

    // The run-time buffer of a geometry record, shared by every mesh buffer built from it: the
    // vertex buffer of a mesh record, the index buffer of a primitive group. Empty until the
    // first mesh buffer makes it; read and written under collada::MeshBufferSharedContentLock.
    boost::intrusive_ptr<video::IBuffer>& getSharedBuffer(const void* record) const { return SharedBuffers[record]; }
    // The shared buffer of a record when one was made, without making a slot.
    video::IBuffer* findSharedBuffer(const void* record) const
    {
        auto found = SharedBuffers.find(record);
        return found == SharedBuffers.end() ? nullptr : found->second.get();
    }
    void dropSharedBuffer(const void* record) const { SharedBuffers.erase(record); }
    // Other run-time objects cached per record (a primitive group's shared mesh buffer, ...),
    // under the lock of the class that caches them.
    boost::intrusive_ptr<IReferenceCounted>& getSharedObject(const void* record) const { return SharedObjects[record]; }
    void dropSharedObject(const void* record) const { SharedObjects.erase(record); }
    // The cached vertex-attribute map of an instance-material record; dropped with the file.
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& getInstanceMaterialMap(const void* record) const
    {
        return InstanceMaterialMaps[record];
    }

    // Frees the removable segments of the given kinds early (bit 0 geometry, bit 1 controller
    // data), once the buffers made over them stop borrowing their bytes: a buffer in video
    // memory drops its client copy, another one takes a private copy. Records in a freed
    // segment resolve to nothing afterwards. A file without live segments is left as it is.
    // Skins read on the CPU keep plain pointers to their weights: release controller data only
    // when no software-skinned mesh of the file remains.
    void releaseRemovableBuffer(unsigned char kindMask);
    // Stops a buffer borrowing the file's bytes: one in video memory drops its client copy,
    // another takes a private copy (with a warning, as nothing is saved).
    static void releaseRemovableBuffer(boost::intrusive_ptr<video::IBuffer>& buffer);
    // Drops the file's reference to a buffer; when others still hold one that borrows the
    // file's bytes, it first stops borrowing them (its video-memory copy or nothing remains).
    static void releaseBuffer(boost::intrusive_ptr<video::IBuffer>& buffer);
    void releaseObjects();

private:
    friend class CResFileManager;

    boost::intrusive_ptr<io::IReadFile> ReadFile; // kept when used in place
    std::string Name;
    res::File Image;
    std::vector<boost::intrusive_ptr<CResFile>> Dependencies;
    boost::intrusive_ptr<CResFile> Shared;
    CResFileManager* Manager = nullptr;

    std::string FullPath;
    bool PostProcessed = false;
    std::vector<const SEffect*> MaterialEffects;                 // by material index
    std::map<const SSampler*, const SImage*> SamplerImages;
    std::map<const SMorph*, std::vector<const SGeometry*>> MorphTargets;
    std::map<const void*, const SInstanceEntry*> EmitterNodes;
    std::vector<const CAnimationTrackEx*> AnimationTracks;       // by animation index
    mutable std::map<const void*, boost::intrusive_ptr<video::IBuffer>> SharedBuffers;
    mutable std::map<const void*, boost::intrusive_ptr<IReferenceCounted>> SharedObjects;
    mutable std::map<const void*, boost::intrusive_ptr<video::CMaterialVertexAttributeMap>> InstanceMaterialMaps;
};

} // namespace lumora::collada
