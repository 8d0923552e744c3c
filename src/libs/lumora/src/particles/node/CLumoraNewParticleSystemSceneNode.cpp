/*
 * Runs one Nimbus particle system as a scene node. The constructor only stores the emitter
 * description; initParticleSystem() builds the system, writes the description into its named
 * parameters and keeps pointers to the matrix and box parameters that the base class uses later.
 * After that, init() hands over animation tracks and starts the system, and attach() binds the
 * forces found under a root; without a system neither has any effect. Each frame, onAnimate()
 * steps the simulation, onRegisterSceneNode() queues the node and render() draws it, through base
 * class templates shared with the other particle type.
 */
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"

#include "lumora/particles/PSManager.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "vnf/base/FourCC.h"

#include <limits>

namespace lumora::ps {

namespace {

// T is deduced from the argument and nothing here converts it, so a float parameter has to be
// given 0.0f, not 0.
template <class T>
void write(IParticleSystem<NimbusParticle>& system, const char* name, const T& value)
{
    IParticleSystemSceneNode::writeParameter(system, name, value);
}


// Byte flags go into the low byte of a zeroed 32-bit parameter.
void writeFlag(IParticleSystem<NimbusParticle>& system, const char* name, std::uint8_t value)
{
    // Without the cast T would be std::uint8_t instead of int.
    write(system, name, static_cast<int>(value));
}

// Passed directly, the array would deduce T as float[3] instead of a vector.
core::vector3df vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

// Where a property has an OverLife flag, its constant is written only while that flag is 0.
// Otherwise the constant stays as the system had it and the property is left to the curve that
// findOverLifeTracks() looks up.
void writeEmitter(IParticleSystem<NimbusParticle>& s, const SNimbusEmitterDesc& e, bool billboard)
{
    write(s, "EmitterType", e.EmitterType);
    // The meaning of a Shape slot depends on the type. With Shape {5, 2, 9}, type 0 writes radius
    // 5, width 2 and height 9, type 1 writes radius 5 alone, and type 2 writes radius 5 and height
    // 2, ignoring the 9. Other types write no shape at all.
    switch (e.EmitterType) {
    case 0:
        write(s, "RadiusLength", e.Shape[0]);
        write(s, "Width", e.Shape[1]);
        write(s, "Height", e.Shape[2]);
        break;
    case 1: write(s, "RadiusLength", e.Shape[0]); break;
    case 2:
        write(s, "RadiusLength", e.Shape[0]);
        write(s, "Height", e.Shape[1]);
        break;
    default: break;
    }
    write(s, "BirthRate", e.BirthRate);
    write(s, "BirthRateVariation", e.BirthRateVariation);
    write(s, "MaxParticles", e.MaxParticles);
    write(s, "MaxParticlesVariation", e.MaxParticlesVariation);
    write(s, "Life", e.Life);
    write(s, "LifeVariation", e.LifeVariation);
    write(s, "TargetSize", vec(e.TargetSize));
    write(s, "SizeVariation", vec(e.SizeVariation));
    if (e.SizeScaleOverLife == 0)
        write(s, "SizeScale", vec(e.SizeScale));
    writeFlag(s, "SizeVariationUniform", e.SizeVariationUniform);
    writeFlag(s, "SizeScaleOverLife", e.SizeScaleOverLife);
    write(s, "Speed", e.Speed);
    write(s, "SpeedVariation", e.SpeedVariation);
    if (e.SpeedScaleOverLife == 0)
        write(s, "SpeedScale", e.SpeedScale);
    writeFlag(s, "SpeedScaleOverLife", e.SpeedScaleOverLife);
    write(s, "Direction", vec(e.Direction));
    write(s, "DirectionVariation", vec(e.DirectionVariation));
    writeFlag(s, "StartAngleType", e.StartAngleType);
    writeFlag(s, "SpinKeepAlignedToMotion", e.SpinKeepAlignedToMotion);
    write(s, "SpinPhase", e.SpinPhase);
    write(s, "SpinPhaseVariation", e.SpinPhaseVariation);
    write(s, "SpinTime", e.SpinTime);
    write(s, "SpinVariation", e.SpinVariation);
    if (e.SpinScaleOverLife == 0)
        write(s, "SpinScale", e.SpinScale);
    writeFlag(s, "SpinScaleOverLife", e.SpinScaleOverLife);
    writeFlag(s, "SpinAxisInLocalSpace", e.SpinAxisInLocalSpace);
    write(s, "SpinAxis", vec(e.SpinAxis));
    write(s, "SpinAxisVariation", vec(e.SpinAxisVariation));
    write(s, "SpinPivotPoint", vec(e.SpinPivotPoint));
    // The up-vector parameters are written for mesh particles only.
    if (!billboard) {
        writeFlag(s, "AlignUpToVelocity", e.AlignUpToVelocity);
        writeFlag(s, "KeepAlignUpToVelocity", e.KeepAlignUpToVelocity);
        write(s, "UpVector", vec(e.UpVector));
    }
    write(s, "MotionRandom", e.MotionRandom);
    write(s, "MotionRandomVariation", e.MotionRandomVariation);
    writeFlag(s, "MotionRandomChangeTimeOverLife", e.MotionRandomChangeTimeOverLife);
    writeFlag(s, "MotionRandomRandomnessOverLife", e.MotionRandomRandomnessOverLife);
    if (e.MotionRandomChangeTimeOverLife == 0)
        write(s, "MotionRandomChangeTime", e.MotionRandomChangeTime);
    if (e.MotionRandomRandomnessOverLife == 0)
        write(s, "MotionRandomRandomness", e.MotionRandomRandomness);
    writeFlag(s, "MotionRandomScaleOverLife", e.MotionRandomScaleOverLife);
    if (e.MotionRandomScaleOverLife == 0)
        write(s, "MotionRandomScale", e.MotionRandomScale);
    writeFlag(s, "FlipU", e.FlipU);
    writeFlag(s, "FlipV", e.FlipV);
    writeFlag(s, "FlipRandom", e.FlipRandom);
    writeFlag(s, "TextureSubDiviseH", e.TextureSubDiviseH);
    writeFlag(s, "TextureSubDiviseV", e.TextureSubDiviseV);
    writeFlag(s, "TextureSubDiviseRandomPick", e.TextureSubDiviseRandomPick);
    write(s, "AnimOffset", e.AnimOffset);
    write(s, "AnimOffsetVariation", e.AnimOffsetVariation);
    write(s, "DiffuseColorAnimKeyMappingType", e.DiffuseColorAnimKeyMappingType);
    write(s, "DiffuseColorAnimLength", e.DiffuseColorAnimLength);
    write(s, "DiffuseColorAnimLengthVariation", e.DiffuseColorAnimLengthVariation);
    // A multiplier of exactly 0 is written as 1, so a description that leaves the field zeroed
    // does not scale the animation to nothing; 0.5 stays 0.5.
    write(s, "DiffuseColorAnimScaleMultiplier",
          e.DiffuseColorAnimScaleMultiplier == 0.0f ? 1.0f : e.DiffuseColorAnimScaleMultiplier);
    write(s, "DiffuseColorAnimScaleMultiplierVariation", e.DiffuseColorAnimScaleMultiplierVariation);
    // Parameter names are lookup keys. These three are spelled "Tranform" and the next two
    // "Transform", so changing the spelling on this side alone would ask the system for a
    // different parameter.
    write(s, "TextureTranformAnimKeyMappingType", e.TextureTranformAnimKeyMappingType);
    write(s, "TextureTranformAnimLength", e.TextureTranformAnimLength);
    write(s, "TextureTranformAnimLengthVariation", e.TextureTranformAnimLengthVariation);
    write(s, "TextureTransformAnimScaleMultiplier",
          e.TextureTransformAnimScaleMultiplier == 0.0f ? 1.0f : e.TextureTransformAnimScaleMultiplier);
    write(s, "TextureTransformAnimScaleMultiplierVariation", e.TextureTransformAnimScaleMultiplierVariation);
}

} // namespace

// A null manager selects the PSManager singleton. No system exists yet, which is why the other
// methods test System before using it.
CLumoraNewParticleSystemSceneNode::CLumoraNewParticleSystemSceneNode(SNimbusEmitterDesc emitter,
                                                                     std::vector<std::string> forceIds,
                                                                     PSManager* manager)
    : IParticleSystemSceneNode(std::move(forceIds)), Emitter(std::move(emitter)),
      Manager(manager != nullptr ? manager : PSManager::getInstance())
{
}

// This body runs before the base destructor, so the system is gone before the last node releases
// the shared geometry. The manager has to be alive still, since the system unlinks from it here.
CLumoraNewParticleSystemSceneNode::~CLumoraNewParticleSystemSceneNode()
{
    // The system unlinks itself from its manager.
    delete System;
}

// The code differs from the "daep" of CParticleSystemSceneNode, so the two node kinds can be told
// apart by type.
scene::E_SCENE_NODE_TYPE CLumoraNewParticleSystemSceneNode::getType() const
{
    return static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeg"));
}

void CLumoraNewParticleSystemSceneNode::initParticleSystem(video::IVideoDriver* driver, bool billboard,
                                                           std::uint32_t flags,
                                                           const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh)
{
    // A repeated call replaces the system. The new one has no tracks or forces from this node
    // until init() and attach() run again.
    delete System;
    System = Manager->createNimbusSystem(billboard, (flags & (1u << video::EVA_NORMAL)) != 0);
    writeEmitter(*System, Emitter, billboard);
    // These members are set before updateRenderData() because setRenderData() reads them to choose
    // the mesh and the index buffer. For billboards it then replaces MeshBuffer with the shared
    // quad.
    ParticleFlags = flags;
    Billboard = billboard;
    Driver = driver;
    MeshBuffer = mesh;
    // The index buffer covers the most the varied maximum can reach.
    const long long most = static_cast<long long>(Emitter.MaxParticles) + std::abs(static_cast<long long>(Emitter.MaxParticlesVariation));
    // A maximum of 100 with a variation of -20 or 20 asks for 120 particles. The sum is made in
    // long long, so two large ints cannot overflow before the clamp to int.
    updateRenderData(static_cast<int>(std::min<long long>(most, std::numeric_limits<int>::max())));
    // The pointers lead into the system's own parameter storage, so they are fetched again for
    // each new system; keeping the old ones would leave them pointing into the deleted one.
    ViewMatrixParam = static_cast<core::matrix4*>(System->getParameter("ViewMatrix"));
    ViewRotMatrixParam = static_cast<core::matrix4*>(System->getParameter("ViewRotMatrix"));
    BBoxParam = static_cast<core::aabbox3df*>(System->getParameter("BBox"));
    // The system gets a pointer to the node's matrix, so later moves of the node are seen through
    // it.
    System->setWorldMatrixPtr(&AbsoluteTransformation);
}

// The count is in particles. The shared index buffers grow but do not shrink, so a smaller count
// leaves them as they are.
void CLumoraNewParticleSystemSceneNode::updateRenderData(int count)
{
    if (System != nullptr)
        setRenderData(*System, count);
}

// The 0 returned without a system also keeps registerForDrawing() from queueing the node.
int CLumoraNewParticleSystemSceneNode::getParticleCount() const
{
    return System != nullptr ? System->getParticleCount() : 0;
}

void* CLumoraNewParticleSystemSceneNode::getParticleSystemParameter(const char* name)
{
    return System != nullptr ? System->getParameter(name) : nullptr;
}

// Returns false until initParticleSystem() has run. The tracks are written first so that they are
// in place when startSystem() initialises the system.
bool CLumoraNewParticleSystemSceneNode::init()
{
    if (System == nullptr)
        return false;
    findMaterialTracks(*System, true);
    findOverLifeTracks();
    startSystem(*System);
    return true;
}

void CLumoraNewParticleSystemSceneNode::findOverLifeTracks()
{
    if (!TrackSource)
        return;
    // Curves over a particle's life are animations named after the emitter; one not found
    // leaves its parameter as it was.
    struct SCurve {
        const char* Suffix;
        const char* Parameter;
        IParticleTrackSource::E_TRACK_USE Use;
    };
    // The size curve has three floats per key, one for each axis; the others have a single float.
    static constexpr SCurve kCurves[] = {
        {"_particle_size_scale", "SizeScaleTrack", IParticleTrackSource::ETU_FLOAT3},
        {"_particle_speed_scale", "SpeedScaleTrack", IParticleTrackSource::ETU_FLOAT},
        {"_spin_scale", "SpinScaleTrack", IParticleTrackSource::ETU_FLOAT},
        {"_motion_random_scale", "MotionRandomScaleTrack", IParticleTrackSource::ETU_FLOAT},
        {"_motion_random_change_time", "MotionRandomChangeTimeTrack", IParticleTrackSource::ETU_FLOAT},
        {"_motion_random_randomness", "MotionRandomRandomnessTrack", IParticleTrackSource::ETU_FLOAT},
    };
    // An emitter with the id "smoke" looks for "smoke_particle_size_scale",
    // "smoke_particle_speed_scale" and so on.
    for (const SCurve& curve : kCurves)
        if (const IParticleTrack* track = TrackSource->findTrack((Emitter.Id + curve.Suffix).c_str(), curve.Use))
            writeParameter(*System, curve.Parameter, track);
}

// The force ids given to the constructor are looked up from root, so the force nodes must already
// be in that tree.
void CLumoraNewParticleSystemSceneNode::attach(scene::ISceneNode* root)
{
    if (System != nullptr)
        bindForces(*System, root);
}

// The system goes in as a pointer that may be null: the node's own animation and transform are
// updated even without one. The view matrix parameter is refreshed before the simulation step.
void CLumoraNewParticleSystemSceneNode::onAnimate(float timeMs)
{
    animateSystem(System, timeMs, ViewRotMatrixParam);
}

// Passing true leaves out nodes that are not effectively visible. The result is true even when
// nothing was queued.
bool CLumoraNewParticleSystemSceneNode::onRegisterSceneNode(const void* context)
{
    registerForDrawing(context, true);
    return true;
}

void CLumoraNewParticleSystemSceneNode::render(void*)
{
    if (System != nullptr)
        drawSystem(*System);
}

} // namespace lumora::ps
