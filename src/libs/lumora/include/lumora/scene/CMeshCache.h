#pragma once
// The engine's mesh cache. Entries stay sorted by name (byte-wise), so a look-up by name
// searches by halving. addMesh stores names in lower case; setMeshName stores them as given,
// so a renamed entry with capitals is not found by name any more. Duplicate names are kept.
#include "lumora/scene/IMeshCache.h"

#include <string>
#include <vector>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class CMeshCache : public IMeshCache {
public:
    struct SMeshEntry {
        std::string Name;
        boost::intrusive_ptr<IMesh> Mesh;

        bool operator<(const SMeshEntry& other) const { return Name < other.Name; }
    };

    explicit CMeshCache(video::IVideoDriver* driver);
    ~CMeshCache() override;

    // A null mesh is refused: an entry without a mesh would be found by name as "not loaded"
    // and would have no reference count for clearUnusedMeshes to read.
    void addMesh(const char* name, const boost::intrusive_ptr<IMesh>& mesh) override;
    void removeMesh(const boost::intrusive_ptr<const IMesh>& mesh) override;
    unsigned getMeshCount() const override { return static_cast<unsigned>(Meshes.size()); }
    int getMeshIndex(const boost::intrusive_ptr<const IMesh>& mesh) const override;
    boost::intrusive_ptr<IMesh> getMesh(unsigned index) const override;
    boost::intrusive_ptr<IMesh> getMesh(const char* name) const override;
    const char* getMeshName(unsigned index) const override;
    const char* getMeshName(const boost::intrusive_ptr<const IMesh>& mesh) const override;
    bool setMeshName(unsigned index, const char* name) override;
    bool setMeshName(const boost::intrusive_ptr<const IMesh>& mesh, const char* name) override;
    bool isMeshLoaded(const char* name) const override;
    void clear() override;
    void clearUnusedMeshes() override;

    video::IVideoDriver* getVideoDriver() const { return Driver; }

private:
    void sort();

    std::vector<SMeshEntry> Meshes;
    video::IVideoDriver* Driver;
};

} // namespace lumora::scene
