/*
 * Runs one system of SParticle particles as a scene node, in the same order of calls as the Nimbus
 * node: initParticleSystem() creates and fills the system, init() finds the material tracks and
 * starts it, and attach() binds forces. Animation, registration and drawing then go through the
 * base class templates. The emitter description is simpler here: it has no curves over a
 * particle's life, and several of its arrays pack a vector and its variation together.
 */
#include "lumora/particles/node/CParticleSystemSceneNode.h"

#include "lumora/particles/PSManager.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "vnf/base/FourCC.h"

#include <limits>

namespace lumora::ps {

namespace {

// Fixes the particle type, so that writeEmitter() can name a parameter and let T follow from the
// value.
template <class T>
void write(IParticleSystem<SParticle>& system, const char* name, const T& value)
{
    IParticleSystemSceneNode::writeParameter(system, name, value);
}


// Copies the description into the system's parameters. Some array slots change meaning with the
// emitter type, direction kind or spin axis type, so those fields must be read together.
void writeEmitter(IParticleSystem<SParticle>& s, const SEmitterDesc& e)
{
    write(s, "EmitterType", e.EmitterType);
    write(s, "RadiusLength", e.Shape[0]);
    // The first slot is the radius for every type. With Shape {5, 2, 9}, type 0 adds width 2 and
    // height 9, while type 2 takes the 2 as its height.
    if (e.EmitterType == 0) {
        write(s, "Width", e.Shape[1]);
        write(s, "Height", e.Shape[2]);
    } else if (e.EmitterType == 2) {
        write(s, "Height", e.Shape[1]);
    }
    write(s, "MaxParticles", e.MaxParticles);
    write(s, "BirthRate", e.BirthRate);
    write(s, "Life", e.Life);
    write(s, "LifeVariation", e.LifeVariation);
    write(s, "TargetSize", e.TargetSize);
    write(s, "SizeVariation", e.SizeVariation);
    write(s, "SizeGrowthTime", e.SizeGrowthTime);
    write(s, "SizeFadeTime", e.SizeFadeTime);
    write(s, "Speed", e.Speed);
    write(s, "SpeedVariation", e.SpeedVariation);
    // A given direction uses slots 0 to 2 as the vector and slot 3 as the variation: {0, 1, 0,
    // 0.5} points along y with variation 0.5. The variation-only kind reads slot 1 and leaves
    // Direction as the system had it. Any other kind writes a zero direction and leaves the
    // variation alone.
    if (e.DirectionKind == SEmitterDesc::EDK_GIVEN) {
        write(s, "Direction", core::vector3df(e.Direction[0], e.Direction[1], e.Direction[2]));
        write(s, "DirectionVariation", e.Direction[3]);
    } else if (e.DirectionKind == SEmitterDesc::EDK_VARIATION_ONLY) {
        write(s, "DirectionVariation", e.Direction[1]);
    } else {
        write(s, "Direction", core::vector3df(0, 0, 0));
    }
    write(s, "AnimOffset", e.AnimOffset);
    write(s, "AnimOffsetVariation", e.AnimOffsetVariation);
    write(s, "DiffuseColorAnimKeyMappingType", e.DiffuseColorAnimKeyMappingType);
    write(s, "DiffuseColorAnimLength", e.DiffuseColorAnimLength);
    write(s, "DiffuseColorAnimLengthVariation", e.DiffuseColorAnimLengthVariation);
    // A multiplier of 0 is written as 1, so a zeroed field leaves the animation unscaled.
    write(s, "DiffuseColorAnimScaleMultiplier",
          e.DiffuseColorAnimScaleMultiplier == 0.0f ? 1.0f : e.DiffuseColorAnimScaleMultiplier);
    write(s, "DiffuseColorAnimScaleMultiplierVariation", e.DiffuseColorAnimScaleMultiplierVariation);
    write(s, "SpinTime", e.SpinTime);
    write(s, "SpinVariation", e.SpinVariation);
    write(s, "SpinPhase", e.SpinPhase);
    write(s, "SpinPhaseVariation", e.SpinPhaseVariation);
    write(s, "SpinAxisType", e.SpinAxisType);
    // Type 1 packs the axis in slots 0 to 2 and its variation in slot 3. For other types both
    // parameters are cleared, whatever the array holds.
    if (e.SpinAxisType == 1) {
        write(s, "SpinAxis", core::vector3df(e.SpinAxis[0], e.SpinAxis[1], e.SpinAxis[2]));
        write(s, "SpinAxisVariation", e.SpinAxis[3]);
    } else {
        write(s, "SpinAxis", core::vector3df(0, 0, 0));
        write(s, "SpinAxisVariation", 0.0f);
    }
}

} // namespace

// A null manager falls back to the singleton; the system itself is made later, in
// initParticleSystem().
CParticleSystemSceneNode::CParticleSystemSceneNode(SEmitterDesc emitter, std::vector<std::string> forceIds,
                                                   PSManager* manager)
    : IParticleSystemSceneNode(std::move(forceIds)), Emitter(std::move(emitter)),
      Manager(manager != nullptr ? manager : PSManager::getInstance())
{
}

CParticleSystemSceneNode::~CParticleSystemSceneNode()
{
    // The system unlinks itself from its manager.
    delete System;
}

scene::E_SCENE_NODE_TYPE CParticleSystemSceneNode::getType() const
{
    return static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daep"));
}

void CParticleSystemSceneNode::initParticleSystem(video::IVideoDriver* driver, bool billboard, std::uint32_t flags,
                                                  const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh)
{
    // Replacing the system invalidates the parameter pointers taken from the old one, so they are
    // fetched again below.
    delete System;
    System = Manager->createPCloudSystem(billboard, (flags & (1u << video::EVA_NORMAL)) != 0);
    writeEmitter(*System, Emitter);
    ParticleFlags = flags;
    Billboard = billboard;
    Driver = driver;
    MeshBuffer = mesh;
    // This description has no variation of the maximum, so MaxParticles itself is the count to
    // cover. The members set just above must come first, since setRenderData() reads them.
    updateRenderData(Emitter.MaxParticles);
    ViewMatrixParam = static_cast<core::matrix4*>(System->getParameter("ViewMatrix"));
    BBoxParam = static_cast<core::aabbox3df*>(System->getParameter("BBox"));
    System->setWorldMatrixPtr(&AbsoluteTransformation);
}

void CParticleSystemSceneNode::updateRenderData(int count)
{
    if (System != nullptr)
        setRenderData(*System, count);
}

int CParticleSystemSceneNode::getParticleCount() const { return System != nullptr ? System->getParticleCount() : 0; }

void* CParticleSystemSceneNode::getParticleSystemParameter(const char* name)
{
    return System != nullptr ? System->getParameter(name) : nullptr;
}

// Fails until initParticleSystem() has created the system.
bool CParticleSystemSceneNode::init()
{
    if (System == nullptr)
        return false;
    // Texture transforms hold each key (colours blend between keys).
    findMaterialTracks(*System, false);
    startSystem(*System);
    return true;
}

void CParticleSystemSceneNode::attach(scene::ISceneNode* root)
{
    if (System != nullptr)
        bindForces(*System, root);
}

// No view matrix is passed for the simulation step; drawSystem() writes the view parameter just
// before it bakes the vertices.
void CParticleSystemSceneNode::onAnimate(float timeMs)
{
    animateSystem(System, timeMs, nullptr);
}

// With false, registerForDrawing() skips its visibility test, so the node's flags do not keep it
// out of the queue here.
bool CParticleSystemSceneNode::onRegisterSceneNode(const void* context)
{
    registerForDrawing(context, false);
    return true;
}

void CParticleSystemSceneNode::render(void*)
{
    if (System != nullptr)
        drawSystem(*System);
}

} // namespace lumora::ps
