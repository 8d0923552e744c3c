#pragma once
// The scene manager's cache of meshes by name: a mesh made once (by the geometry creator or
// by the application) is found again by name, for example when a mesh node is read back from a
// scene file.
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class IMesh;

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
};

} // namespace lumora::scene
