/*
 * Scene node that owns one particle system and takes it from emitter description to draw call.
 * initParticleSystem() creates the system and has to run before init() and attach(), which do
 * nothing without one. In a frame, onAnimate() advances the simulation, onRegisterSceneNode()
 * queues the node if it has particles, and render() has the vertices written to a driver buffer
 * and draws them. Node and system exchange values through named parameters, two of them cached as
 * pointers into the system.
 */
#include "lumora/particles/CParticleSystemSceneNode.h"

#include "lumora/particles/CForceSceneNode.h"
#include "lumora/particles/PRenderData.h"
#include "lumora/particles/PSManager.h"
#include "lumora/scene/CSceneManager.h"
#include "lumora/video/driver/CDriverBinding.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnf/base/FourCC.h"

#include <limits>

namespace lumora::ps {

namespace {

constexpr float kMax = std::numeric_limits<float>::max();

// Copies a value into the named parameter and skips a name the system doesn't have. The storage is
// a bare void*, so T must be exactly the type the system keeps there; a caller may need a cast to
// get the right T deduced.
template <class T>
void write(IParticleSystem<SParticle>& system, const char* name, const T& value)
{
    if (void* p = system.getParameter(name))
        *static_cast<T*>(p) = value;
}

void writeEmitter(IParticleSystem<SParticle>& s, const SEmitterDesc& e)
{
    write(s, "EmitterType", e.EmitterType);
    write(s, "RadiusLength", e.Shape[0]);
    // What Shape holds depends on the type: 0 uses three values, 2 uses two, with the height in
    // Shape[1], and others use only the first.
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
    // The given form has the vector in elements 0 to 2 and its variation in 3. The variation-only
    // form has its variation in 1 and leaves the system's own Direction alone. Otherwise Direction
    // is zeroed and DirectionVariation stays as it was.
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
    // A multiplier of 0 is replaced by 1, the factor that changes nothing.
    write(s, "DiffuseColorAnimScaleMultiplier",
          e.DiffuseColorAnimScaleMultiplier == 0.0f ? 1.0f : e.DiffuseColorAnimScaleMultiplier);
    write(s, "DiffuseColorAnimScaleMultiplierVariation", e.DiffuseColorAnimScaleMultiplierVariation);
    write(s, "SpinTime", e.SpinTime);
    write(s, "SpinVariation", e.SpinVariation);
    write(s, "SpinPhase", e.SpinPhase);
    write(s, "SpinPhaseVariation", e.SpinPhaseVariation);
    write(s, "SpinAxisType", e.SpinAxisType);
    if (e.SpinAxisType == 1) {
        write(s, "SpinAxis", core::vector3df(e.SpinAxis[0], e.SpinAxis[1], e.SpinAxis[2]));
        write(s, "SpinAxisVariation", e.SpinAxis[3]);
    } else {
        write(s, "SpinAxis", core::vector3df(0, 0, 0));
        write(s, "SpinAxisVariation", 0.0f);
    }
}

} // namespace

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

// Starts again from a fresh system. The previous one goes with its particles and force bindings,
// so attach() and init() are needed again afterwards. The billboard argument and the normals bit
// choose the system's class.
void CParticleSystemSceneNode::initParticleSystem(video::IVideoDriver* driver, bool billboard, std::uint32_t flags,
                                                  const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh)
{
    delete System;
    System = Manager->createPCloudSystem(billboard, (flags & (1u << video::EVA_NORMAL)) != 0);
    writeEmitter(*System, Emitter);
    ParticleFlags = flags;
    Billboard = billboard;
    Driver = driver;
    MeshBuffer = mesh;
    updateRenderData(Emitter.MaxParticles);
    // These point into the new system's storage, so they have to be fetched again whenever System
    // is replaced.
    ViewMatrixParam = static_cast<core::matrix4*>(System->getParameter("ViewMatrix"));
    BBoxParam = static_cast<core::aabbox3df*>(System->getParameter("BBox"));
    System->setWorldMatrixPtr(&AbsoluteTransformation);
}

// Chooses the mesh and index buffer for count particles; a negative count is taken as 0.
// Billboards replace MeshBuffer with a quad, whereas mesh particles keep the one given to
// initParticleSystem().
void CParticleSystemSceneNode::updateRenderData(int count)
{
    if (System == nullptr)
        return;
    const unsigned n = count > 0 ? static_cast<unsigned>(count) : 0u;
    if (Billboard) {
        boost::intrusive_ptr<scene::CMeshBuffer> quad = getBillboardMeshBuffer(Driver, ParticleFlags);
        // The system receives a bare pointer, so this member is what keeps the quad referenced.
        MeshBuffer = quad;
        write(*System, "RenderMesh", static_cast<const scene::CMeshBuffer*>(quad.get()));
        write(*System, "OutIndexBuffer", getBillboardIndiceBuffer(Driver, n));
    } else {
        write(*System, "RenderMesh", MeshBuffer.get());
        write(*System, "OutIndexBuffer", getIndiceBuffer(Driver, n, MeshBuffer));
    }
}

int CParticleSystemSceneNode::getParticleCount() const { return System != nullptr ? System->getParticleCount() : 0; }

void* CParticleSystemSceneNode::getParticleSystemParameter(const char* name)
{
    return System != nullptr ? System->getParameter(name) : nullptr;
}

bool CParticleSystemSceneNode::init()
{
    if (System == nullptr)
        return false;
    findMaterialParameters();
    write(*System, "RenderMaterial", getMaterial(0));
    System->init();
    return true;
}

void CParticleSystemSceneNode::attach(scene::ISceneNode* root)
{
    if (root == nullptr || System == nullptr)
        return;
    for (const std::string& id : ForceIds) {
        if (id.empty())
            continue;
        // The first character of the id is skipped, so "#wind" looks up "wind". An id that isn't
        // found is passed over.
        boost::intrusive_ptr<scene::ISceneNode> holder = root->getSceneNodeFromUID(id.c_str() + 1);
        if (!holder)
            continue;
        for (const scene::ISceneNode& child : holder->getChildren())
            if (static_cast<std::uint32_t>(child.getType()) == CForceSceneNode::TypeCode)
                if (auto* force = dynamic_cast<CForceSceneNode*>(const_cast<scene::ISceneNode*>(&child)))
                    force->bind(*System);
    }
}

const core::aabbox3df& CParticleSystemSceneNode::getTransformedBoundingBox() const
{
    // The box is inverted, with its minimum above its maximum, so adding a point to it gives just
    // that point.
    static const core::aabbox3df empty(kMax, kMax, kMax, -kMax, -kMax, -kMax);
    return BBoxParam != nullptr ? *BBoxParam : empty;
}

const core::aabbox3df& CParticleSystemSceneNode::getBoundingBox() const
{
    // The result lives in one static shared by all nodes: the next call on any node overwrites it,
    // so copy it if it must last.
    static core::aabbox3df box;
    box = getTransformedBoundingBox();
    const core::vector3df t(AbsoluteTransformation[12], AbsoluteTransformation[13], AbsoluteTransformation[14]);
    // Only the translation is taken off; rotation and scale stay in the box. A box from 9 to 11 on
    // X, with the node at 10, becomes -1 to 1.
    box.MinEdge -= t;
    box.MaxEdge -= t;
    return box;
}

void CParticleSystemSceneNode::onAnimate(float timeMs)
{
    ISceneNode::onAnimate(timeMs);
    // Births of this step start where the node is now, not where it was last frame.
    updateAbsolutePosition(false);
    if (System == nullptr)
        return;
    System->setWorldMatrixPtr(&AbsoluteTransformation);
    video::SColor colour = materialColour();
    System->update(timeMs / 1000.0f, colour);
}

bool CParticleSystemSceneNode::onRegisterSceneNode(const void* context)
{
    scene::CSceneManager* manager = getSceneManager();
    // Without a material there is nothing to draw the particles with.
    if (manager != nullptr && getParticleCount() > 0 && !Materials.empty())
        manager->registerNode(this, context, Materials[0], nullptr, scene::ESNRP_TRANSPARENT, nullptr,
                              std::numeric_limits<int>::max());
    return true;
}

void CParticleSystemSceneNode::render(void*)
{
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager != nullptr ? manager->getVideoDriver() : nullptr;
    if (driver == nullptr || System == nullptr || !MeshBuffer || Materials.empty())
        return;
    if (ViewMatrixParam != nullptr)
        *ViewMatrixParam = cameraView();
    core::matrix4 world;
    // A local-space system passes on just the translation of its matrix here; its rotation and
    // scale don't reach the world transform.
    if (System->LocalSpace && System->getWorldMatrixPtr() != nullptr) {
        const core::matrix4& m = *System->getWorldMatrixPtr();
        world[12] = m[12];
        world[13] = m[13];
        world[14] = m[14];
    }
    driver->setTransform(video::ETS_WORLD, world);

    const boost::intrusive_ptr<video::CVertexStreams> streams = System->getRenderVertexStreams();
    // Vertices per particle: a 4-vertex mesh and 100 drawable particles ask for 400 vertices
    // below.
    const unsigned vpp = MeshBuffer->getVertexStreams() ? MeshBuffer->getVertexStreams()->getVertexCount() : 0u;
    if (!streams || vpp == 0)
        return;
    // What the index buffer covers (16-bit indices) bounds what one draw can hold.
    const unsigned drawable = std::min(static_cast<unsigned>(getParticleCount()), indexCapacity(MeshBuffer.get()));
    if (drawable == 0)
        return;
    // Once this succeeds, the code must reach releaseProcessBuffer() below, so an early return
    // added in between would leave the buffer held. Both calls pass the same flags.
    if (driver->getProcessBuffer(video::EPBT_SHARED, 0, vpp * drawable, ParticleFlags | 1u, streams, nullptr, false) !=
        video::EDAR_SUCCESS)
        return;
    streams->updateStates(false);
    PRenderData* data = System->getRenderData(0);
    const boost::intrusive_ptr<video::CMaterial>& material = Materials[0];
    // With a texture or colour track, the material gets an identity texture matrix or opaque
    // white. An id of 0xFFFF means there is no such parameter to set.
    if (HasTextureTransformTrack && TextureMatrixParamId != 0xFFFF)
        material->setParameter(TextureMatrixParamId, 0u, core::IdentityMatrix);
    if (System->hasColorAnimationTrack() && ColorParamId != 0xFFFF)
        material->setParameterCvt(ColorParamId, 0u, video::SColor(0xFFFFFFFFu));
    driver->setMaterial(material, material->getTechnique());
    driver->draw(data->VertexStreams, data->PrimitiveStream);
    driver->releaseProcessBuffer(video::EPBT_SHARED, streams, 0, ParticleFlags | 1u, nullptr);
}

} // namespace lumora::ps
