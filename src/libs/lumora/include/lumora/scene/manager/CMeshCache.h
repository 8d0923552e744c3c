#pragma once
// The engine's mesh cache. Entries stay sorted by name (byte-wise), so a look-up by name
// searches by halving. addMesh stores names in lower case; setMeshName stores them as given,
// so a renamed entry with capitals is not found by name any more. Duplicate names are kept.
#include "lumora/scene/manager/IMeshCache.h"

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

    boost::intrusive_ptr<IMesh>
    addHillPlaneMesh(const char* name, unsigned attributeMask, const core::dimension2d<float>& tileSize,
                     const core::dimension2d<unsigned>& tileCount,
                     const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap, float hillHeight,
                     const core::dimension2d<float>& hillCount, const core::dimension2d<float>& textureRepeat) override;
    boost::intrusive_ptr<IMesh> addTerrainMesh(const char* name, const boost::intrusive_ptr<video::CImage>& texture,
                                               const boost::intrusive_ptr<video::CImage>& heightmap,
                                               const core::dimension2d<float>& stretchSize, float maxHeight,
                                               const core::dimension2d<int>& defaultVertexBlockSize) override;
    boost::intrusive_ptr<IMesh> addArrowMesh(const char* name, unsigned attributeMask, video::SColor cylinderColour,
                                             video::SColor coneColour, unsigned cylinderTessellation,
                                             unsigned coneTessellation, float height, float cylinderHeight,
                                             float cylinderRadius, float coneRadius) override;
    boost::intrusive_ptr<IMesh> addSphereMesh(const char* name, unsigned attributeMask, float radius,
                                              unsigned segmentsX, unsigned segmentsY) override;

    video::IVideoDriver* getVideoDriver() const { return Driver; }

private:
    void sort();
    // Caches a freshly built mesh under name; null stays uncached.
    boost::intrusive_ptr<IMesh> keep(const char* name, const boost::intrusive_ptr<IMesh>& mesh);

    std::vector<SMeshEntry> Meshes;
    video::IVideoDriver* Driver;
};

} // namespace lumora::scene
