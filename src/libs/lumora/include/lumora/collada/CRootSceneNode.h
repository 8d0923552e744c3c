#pragma once
// The root of a scene built from a scene database. Of its duties this holds the material
// cache: one entry per material instance built for the scene, each holding one reference.
//
// A cached instance whose last outside holder lets go leaves the cache and dies (the material
// release rule asks the root to remove it). The destructor first clears every cached
// instance's link back to the root, so that releasing them does not call into a dying root.
#include "lumora/video/material/CMaterial.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <string>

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
    // The cached instance whose name is id; null when none.
    video::CMaterial* hasMaterial(const char* id) const;
    // Caches the instance (one reference) and links it back to this node.
    void addMaterial(const SMaterial* record, const boost::intrusive_ptr<video::CMaterial>& material);
    std::size_t getMaterialCount() const { return Materials.size(); }

    // A light URL of a renderer default (Target null) or of a material's parameter element,
    // resolved once the scene is built.
    struct SURLToResolve {
        const void* Target = nullptr;
        std::uint16_t Parameter = 0xFFFF;
        std::uint32_t Element = 0;
        std::string URL;
    };
    void addURLToResolve(const void* target, std::uint16_t parameter, std::uint32_t element, const char* url);
    const std::list<SURLToResolve>& getURLsToResolve() const { return URLsToResolve; }

protected:
    std::list<SMaterialInfo> Materials;
    std::list<SURLToResolve> URLsToResolve;
};

} // namespace lumora::collada
