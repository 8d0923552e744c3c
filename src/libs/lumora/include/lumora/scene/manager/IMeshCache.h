#pragma once
// The scene manager's cache of meshes by name: a mesh made once (by the geometry creator or
// by the application) is found again by name, for example when a mesh node is read back from a
// scene file.
#include "lumora/core/IReferenceCounted.h"

#include "lumora/core/dimension2d.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/mesh/IMesh.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class CImage;
class CMaterial;
class CMaterialVertexAttributeMap;
} // namespace lumora::video

namespace lumora::scene {


class IMeshCache : public IReferenceCounted {
public:
    virtual void addMesh(const char* name, const boost::intrusive_ptr<IMesh>& mesh) = 0;
    virtual void removeMesh(const boost::intrusive_ptr<const IMesh>& mesh) = 0;
    virtual unsigned getMeshCount() const = 0;
    // -1 when no entry holds the mesh.
    virtual int getMeshIndex(const boost::intrusive_ptr<const IMesh>& mesh) const = 0;
    // Null out of range.
    virtual boost::intrusive_ptr<IMesh> getMesh(unsigned index) const = 0;
    // Looked up by the lower-case form of the name; null when absent.
    virtual boost::intrusive_ptr<IMesh> getMesh(const char* name) const = 0;
    virtual const char* getMeshName(unsigned index) const = 0;
    virtual const char* getMeshName(const boost::intrusive_ptr<const IMesh>& mesh) const = 0;
    // The name is stored as given (not lower-cased); false when no entry matches.
    virtual bool setMeshName(unsigned index, const char* name) = 0;
    virtual bool setMeshName(const boost::intrusive_ptr<const IMesh>& mesh, const char* name) = 0;
    virtual bool isMeshLoaded(const char* name) const = 0;
    virtual void clear() = 0;
    // Removes every mesh that nothing but the cache holds.
    virtual void clearUnusedMeshes() = 0;

    // Builders: the mesh cached under the name, or one made by the geometry creator and cached
    // under it. Null for a null name or when the creator makes nothing (nothing is cached then).
    // A cache that cannot build answers null.
    virtual boost::intrusive_ptr<IMesh>
    addHillPlaneMesh(const char* name, unsigned attributeMask, const core::dimension2d<float>& tileSize,
                     const core::dimension2d<unsigned>& tileCount,
                     const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap, float hillHeight,
                     const core::dimension2d<float>& hillCount, const core::dimension2d<float>& textureRepeat)
    {
        return nullptr;
    }
    virtual boost::intrusive_ptr<IMesh> addTerrainMesh(const char* name,
                                                       const boost::intrusive_ptr<video::CImage>& texture,
                                                       const boost::intrusive_ptr<video::CImage>& heightmap,
                                                       const core::dimension2d<float>& stretchSize, float maxHeight,
                                                       const core::dimension2d<int>& defaultVertexBlockSize)
    {
        return nullptr;
    }
    virtual boost::intrusive_ptr<IMesh> addArrowMesh(const char* name, unsigned attributeMask,
                                                     video::SColor cylinderColour, video::SColor coneColour,
                                                     unsigned cylinderTessellation, unsigned coneTessellation,
                                                     float height, float cylinderHeight, float cylinderRadius,
                                                     float coneRadius)
    {
        return nullptr;
    }
    virtual boost::intrusive_ptr<IMesh> addSphereMesh(const char* name, unsigned attributeMask, float radius,
                                                      unsigned segmentsX, unsigned segmentsY)
    {
        return nullptr;
    }
};

} // namespace lumora::scene
