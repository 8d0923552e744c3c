#pragma once
// What the root of a tree built from a scene database offers the animation binder: its
// animated objects looked up by the names animation channels carry. Lookups never create
// anything: a name the tree does not hold gives null.
#include <cstdint>

namespace lumora::video {
class CLight;
class CMaterial;
} // namespace lumora::video

namespace lumora::scene {
class ISceneNode;
class ICameraSceneNode;
} // namespace lumora::scene

namespace lumora::collada {

class IAnimationTargetRoot {
public:
    virtual ~IAnimationTargetRoot() = default;

    // The node with that unique id in the tree (the root included).
    virtual scene::ISceneNode* findAnimatedNode(const char* uid) = 0;
    // Camera names compare ignoring case, light names exactly.
    virtual scene::ICameraSceneNode* findAnimatedCamera(const char* /*name*/) { return nullptr; }
    virtual video::CLight* findAnimatedLight(const char* /*name*/) { return nullptr; }
    // The weight of morph target `target` (0 the first target after the base mesh) of the named
    // morphing mesh; null when there is no such mesh or target.
    virtual float* getMorphTargetWeight(const char* /*mesh*/, unsigned /*target*/) { return nullptr; }
    // A material the tree already holds (none is constructed).
    virtual video::CMaterial* findMaterial(const char* /*id*/) { return nullptr; }
    // Whether the tree has the particle system (names compare ignoring case); when it has,
    // storage is the named parameter (or null) and locked tells that the system drives that
    // parameter itself, so no animation may bind it.
    virtual bool getParticleSystemParameter(const char* /*system*/, const char* /*parameter*/, void*& storage,
                                            bool& locked)
    {
        storage = nullptr;
        locked = false;
        return false;
    }
};

} // namespace lumora::collada
