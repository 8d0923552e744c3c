#pragma once
// The root of a scene built from a scene database. Of its duties this holds the material
// cache: one entry per material instance built for the scene, each holding one reference.
//
// A cached instance whose last outside holder lets go leaves the cache and dies (the material
// release rule asks the root to remove it). The destructor first clears every cached
// instance's link back to the root, so that releasing them does not call into a dying root.
#include "lumora/video/material/CMaterial.h"

#include <boost/intrusive_ptr.hpp>

#include <list>

namespace lumora::collada {

struct SMaterial;

class CRootSceneNode {
public:
    struct SMaterialInfo {
        const SMaterial* Record = nullptr;
        boost::intrusive_ptr<video::CMaterial> Material;
    };

    CRootSceneNode() = default;
    ~CRootSceneNode();
    CRootSceneNode(const CRootSceneNode&) = delete;
    CRootSceneNode& operator=(const CRootSceneNode&) = delete;

    // Unlinks the entry that holds material and releases its reference; nothing when absent.
    void removeMaterial(const video::CMaterial* material);

protected:
    std::list<SMaterialInfo> Materials;
};

} // namespace lumora::collada
