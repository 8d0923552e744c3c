#pragma once
// What scene construction asks of a particle-system node built from an emitter record. The
// particle systems themselves come from a program's factory; the default factory builds none.
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::collada {

struct SMaterial;

class IParticleSystemSceneNode : public scene::ISceneNode {
public:
    // Appends the root's shared material of the record to the system's materials.
    virtual void addMaterial(const SMaterial* record, video::IVideoDriver* driver) = 0;
    // Prepares the system once its materials are added; the result is not used.
    virtual bool init() = 0;
    // Binds the system, once the whole scene exists, to the nodes it refers to below root.
    virtual void attach(scene::ISceneNode* root) = 0;
};

namespace particle_system {

// A particle force node built from a force record.
class IForceSceneNode : public scene::ISceneNode {
public:
    // With the record's absolute-transform flag the force takes its placement from node's
    // relative transformation, otherwise from its own.
    virtual void setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node) = 0;
};

} // namespace particle_system
} // namespace lumora::collada
