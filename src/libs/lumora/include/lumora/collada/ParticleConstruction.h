#pragma once
// Emitter and force records of a scene database read into the particle runtime's values: what
// the construction factory's particle and force hooks build their nodes from. Records come
// from files: every referenced table is checked against the image, and a force whose
// parameter block is missing or short gives no node (logged).
#include "lumora/collada/file/Ref.h"
#include "lumora/particles/forces/CForceSceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/node/SEmitterDesc.h"
#include "lumora/particles/node/SNimbusEmitterDesc.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class IVideoDriver;
}

#include <string>
#include <vector>

namespace lumora::collada {

class CColladaDatabase;
struct SEmitter;
struct SForce;
struct SNimbusEmitter;

ps::SEmitterDesc readEmitter(const CColladaDatabase& db, const SEmitter& record);
ps::SNimbusEmitterDesc readNimbusEmitter(const CColladaDatabase& db, const SNimbusEmitter& record);
// The particle-cloud node of an emitter: billboards (sprite types 3 and 4) with the record's
// orientation settings, or copies of the mesh its render settings name. Other sprite types and
// render kinds, and meshes the bakers cannot copy, give a node without a system (logged).
boost::intrusive_ptr<scene::ISceneNode> buildEmitter(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                     const SEmitter& record, const res::vector<res::String>* names);
// The Nimbus node of an emitter: billboards with the record's orientation settings, or copies
// of the mesh its render settings name (none, logged, when the bakers cannot copy it); in the
// record's space.
boost::intrusive_ptr<scene::ISceneNode> buildNimbusEmitter(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                           const SNimbusEmitter& record,
                                                           const res::vector<res::String>* names);
// Lets the node find its tracks among the database's animations (a database without its file
// has none).
void setTrackSource(const CColladaDatabase& db, ps::IParticleSystemSceneNode& node);
// The instance's force identifiers (each "#" and the force node's identifier).
std::vector<std::string> readNames(const CColladaDatabase& db, const res::vector<res::String>* names);
boost::intrusive_ptr<ps::CForceSceneNode> buildForce(const CColladaDatabase& db, const SForce& record);

} // namespace lumora::collada
