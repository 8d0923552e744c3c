// The scene manager's frame: the clock and camera blends, the camera's room, the portal walk and
// the registration of what the walk found, room by room.
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/RoomObjects.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/SceneRoom.h"

#include "Core/AngleFunctions.h"
#include "Effects/LightManager.h"
#include "Effects/WaterManager.h"
#include "World/World.h"

#include "lumora/os/Timer.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"

#include <algorithm>
#include <cmath>

using lumora::core::matrix4;
using lumora::core::vector3df;
using lumora::scene::ISceneNode;

namespace {

// Runs one frame of the scene. update advances the clock, the field of view blend and the blend
// between two cameras; registerSceneNodes then settles the camera and its room, collects the rooms
// reached from there and registers their contents, each room against the frustums it was collected
// with. ManuallyRegisterCameraPre may move the camera onto an attach node, and
// ManuallyRegisterCameraPost puts its own transform back once the walk is done, so the two have to
// stay paired. m_fovProgress is shared: it drives the field of view and also the move onto or off
// the attach node.
constexpr float k_timerStep = -123456.0f;
// Model containers: their children register, not they.
constexpr auto k_modelRoot = scenekinds::kRoot;
constexpr auto k_modelNode = scenekinds::kPlain;

// Where a camera looks: its target node's place when it follows one.
vector3df TargetOf(lumora::scene::ICameraSceneNode const& camera)
{
    boost::intrusive_ptr<ISceneNode> const node = camera.getTargetNode();
    return node ? node->getAbsolutePosition() : camera.getTarget();
}

// The rotation of Euler angles in degrees with a translation.
matrix4 FromAngles(vector3df const& degrees, vector3df const& position)
{
    // Pi / 180, from degrees to radians.
    float const k = 0.017453292f;
    float const cx = std::cos(degrees.X * k), sx = std::sin(degrees.X * k);
    float const cy = std::cos(degrees.Y * k), sy = std::sin(degrees.Y * k);
    float const cz = std::cos(degrees.Z * k), sz = std::sin(degrees.Z * k);
    matrix4 m;
    // Row i holds the image of axis i, with X applied first, then Y, then Z. For 90 degrees about
    // Z alone, cz is 0 and sz is 1, so row 0 becomes (0, 1, 0): the X axis turns onto Y.
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
    m.setTranslation(position);
    return m;
}

// Reads one axis in the layout FromAngles writes: four elements per row, with the fourth left out.
vector3df AxisRow(matrix4 const& m, int row)
{
    return vector3df(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
}

// The two overloads let the templates below ask for the count without knowing whether they hold
// one frustum or a list.
int FrustumCount(SPortalViewFrustum const&)
{
    return 1;
}

int FrustumCount(SPortalViewFrustumList const& list)
{
    return list.count;
}

} // namespace

void CustomSceneManager::update(float dt, bool)
{
    m_lastDeltaTime = dt;
    ++UpdateCounter;
    // This value is a signal, not a duration: the step is then measured from the engine's timer,
    // and TotalTime takes the timer's reading instead of being advanced by dt.
    if (dt == k_timerStep) {
        float const now = static_cast<float>(lumora::os::Timer::getTime());
        TimeStep = now - TotalTime;
        TotalTime = now;
    } else {
        TotalTime += dt;
        TimeStep = dt;
    }
    lumora::scene::ICameraSceneNode* camera = getActiveCamera().get();
    if (m_fovProgress < 1.0f) {
        // With dt 16 and speed 2 this adds 0.032, so a whole blend takes 500 units of dt. The cap
        // at exactly 1 leaves the camera with m_fovTo alone and makes the tests for a running
        // blend, here and in AlignCameraToAttachNode, turn false.
        m_fovProgress = std::min(1.0f, m_fovProgress + dt * 0.001f * m_fovSpeed);
        if (camera)
            camera->setFOV(m_fovProgress * m_fovTo + (1.0f - m_fovProgress) * m_fovFrom);
    }
    if (m_interpolationTo) {
        m_positionProgress += dt * 0.001f * m_positionSpeed;
        // The blend also ends early when its source or its travelling camera is gone; the
        // destination then takes over at once.
        if (m_positionProgress < 1.0f && m_interpolationFrom && m_interpolationCamera) {
            float const t = m_positionProgress;
            vector3df const from = m_interpolationFrom->getAbsolutePosition();
            vector3df const to = m_interpolationTo->getAbsolutePosition();
            m_interpolationCamera->setPosition(from + (to - from) * t);
            vector3df const fromTarget = TargetOf(*m_interpolationFrom);
            vector3df const toTarget = TargetOf(*m_interpolationTo);
            m_interpolationCamera->setTarget(fromTarget + (toTarget - fromTarget) * t);
            float const fromFov = m_interpolationFrom->getFOV();
            float const toFov = m_interpolationTo->getFOV();
            if (fromFov != toFov)
                m_interpolationCamera->setFOV(fromFov + (toFov - fromFov) * t);
            // The absolute transform is refreshed here, since setPosition and setTarget change
            // only the camera's own settings and the walk reads absolute values.
            ManuallyUpdateNodeRecursively(m_interpolationCamera.get());
        } else {
            // Held in a local because the member is cleared before the destination becomes the
            // active camera.
            boost::intrusive_ptr<lumora::scene::ICameraSceneNode> const destination(m_interpolationTo);
            m_interpolationTo = nullptr;
            setActiveCamera(destination);
        }
    }
    if (m_waterManager)
        m_waterManager->Update(static_cast<int>(dt));
    // The IK animators registered for this frame run once, as the engine's update runs them, so
    // the list never grows.
    for (boost::intrusive_ptr<lumora::scene::ISceneNodeAnimator> const& animator : IKAnimators)
        animator->animateNode(nullptr, std::clamp(TimeStep, 0.0f, 100.0f));
    IKAnimators.clear();
}

// Animates a whole branch and brings its absolute transforms up to date. A branch marked for wind
// gets a passing shear around that update, and its relative transform is put back afterwards.
void CustomSceneManager::ManuallyUpdateNodeRecursively(ISceneNode* node)
{
    if (!node)
        return;
    matrix4 const relative = node->getRelativeTransformation();
    bool const wind = (SceneObject::GetGameData(node) & SceneObject::k_gameDataWind) != 0;
    if (wind) {
        float const s = TotalTime * 0.001f;
        // The sine is brought to 0..1 and then to -0.1..0.1. The Z sway runs at half the rate of
        // the X sway, about 25 seconds a cycle against 13, so the two do not simply swing along
        // one line.
        float const sx = (std::sin(s * 0.5f) * 0.5f + 0.5f) * 0.2f - 0.1f;
        float const sz = (std::sin(s * 0.25f) * 0.5f + 0.5f) * 0.2f - 0.1f;
        matrix4 sway;
        // Row 1 is where the Y axis goes, so this leans the node: a point at height 10 in the
        // parent's space shifts by at most 1 unit along X and along Z, and a point at height 0
        // stays put.
        sway[4] = sx;
        sway[5] = 1.0f;
        sway[6] = sz;
        sway[7] = 0.0f;
        node->setRelativeTransformation(sway * relative);
    }
    // Must run while the sway is set: the absolute transforms computed here keep the lean after
    // the relative one is restored.
    lumora::scene::SAnimateAndUpdateAbsolutePositionTraversal(m_lastDeltaTime).traverse(node);
    // The sway is applied afresh each frame, so it never accumulates.
    if (wind)
        node->setRelativeTransformation(relative);
}

// Prepares the camera for the walk and returns its transform as it was before any alignment, for
// ManuallyRegisterCameraPost. The alignment comes before the frustum, room and direction are read,
// so these follow the aligned camera. Without a camera it returns a default matrix and leaves the
// room and direction as they were.
matrix4 CustomSceneManager::ManuallyRegisterCameraPre()
{
    lumora::scene::ICameraSceneNode* camera = getActiveCamera().get();
    ISceneNode* const root = getRootSceneNode();
    m_cameraAncestor = nullptr;
    if (camera) {
        ISceneNode* n = camera;
        // Climbs to the root's direct child that holds the camera, possibly the camera itself. The
        // result is null when the camera does not hang under the root.
        while (n && n->getParent() != root)
            n = n->getParent();
        m_cameraAncestor = n;
        // A nested camera moves with its parents, so its branch is updated before the transform is
        // read below. ManuallyRegisterSceneNode later skips the update for this same node, which
        // keeps it from being animated twice in a frame.
        if (camera->getParent() && camera->getParent() != root && m_cameraAncestor)
            ManuallyUpdateNodeRecursively(m_cameraAncestor);
    }
    // A copy, because AlignCameraToAttachNode may overwrite the camera's absolute transform.
    matrix4 const m = camera ? camera->getAbsoluteTransformation() : matrix4();
    if (!camera)
        return m;
    AlignCameraToAttachNode(*camera, m);

    setupCamera();
    auto const& planes = camera->getViewFrustum().Planes;
    m_cameraFrustum.planes = {planes[1], planes[2], planes[3]};

    vector3df const position = camera->getAbsolutePosition();
    // The room is looked up from the move since the last frame, so the previous position may be
    // replaced only after this call. When no room comes back, the last one found stands in.
    SceneRoom* const room = UpdateRoomByPortal(m_previousCameraPosition, position, m_cameraRoom);
    m_previousCameraPosition = position;
    if (room)
        m_cameraRoom = m_lastCameraRoom = room;
    else
        m_cameraRoom = m_lastCameraRoom;

    m_previousCameraDirection = m_cameraDirection;
    matrix4 const& view = camera->getViewMatrix();
    matrix4 inverse;
    // A view matrix flagged identity, or one that has no inverse, is used as it is.
    if (view.getDefinitelyIdentityMatrix() || !view.getInverse(inverse))
        inverse = view;
    // The camera looks along -Z in view space; the inverse view turns that into a world direction.
    vector3df direction(0.0f, 0.0f, -1.0f);
    inverse.rotateVect(direction);
    m_cameraDirection = direction;

    if (m_world)
        m_world->PrepareRenderForCameraDependentObjects();

    // Set again each frame while thermal vision is on, with equal red, green and blue so the
    // ambient light is grey.
    if (m_thermalVision) {
        float const v = LightManager::k_thermalAmbientLevel;
        setAmbientLight(lumora::video::SColorf(v, v, v, 1.0f));
    }
    return m;
}

// Places the camera between its own transform a and the attach node's transform b. While the field
// of view blend runs, the position is a weighted mix: on leaving with t at 0.25, a counts for a
// quarter and b for three quarters, and on entering the weights are swapped. With no attach node,
// or when detached with the blend finished, the camera is left alone.
void CustomSceneManager::AlignCameraToAttachNode(lumora::scene::ICameraSceneNode& camera, matrix4 const& a)
{
    if (!m_cameraAttachNode || !(m_cameraAttached || m_fovProgress < 1.0f))
        return;
    matrix4 const& b = m_cameraAttachNode->getAbsoluteTransformation();
    float const t = m_fovProgress;
    vector3df const aAngles = a.getRotationDegrees();
    vector3df const bAngles = b.getRotationDegrees();
    vector3df position;
    vector3df angles;
    if (!m_cameraAttached) {
        // Leaving the sight.
        position = a.getTranslation() * t + b.getTranslation() * (1.0f - t);
        angles = InterpolateAngleDeg(bAngles, aAngles, t);
        m_cameraAttachOffsetCaptured = false;
    } else if (t < 1.0f) {
        // Entering the sight.
        position = a.getTranslation() * (1.0f - t) + b.getTranslation() * t;
        angles = InterpolateAngleDeg(bAngles, aAngles, 1.0f - t);
    } else {
        // Taken once, on the first frame after the entering blend has finished, and kept until a
        // leaving blend clears the flag. From then on the position follows the camera's own
        // transform at this fixed offset, while the angles still follow the attach node.
        if (!m_cameraAttachOffsetCaptured) {
            vector3df const d = b.getTranslation() - a.getTranslation();
            // The dot products express the gap in the camera's own axes, so the offset turns with
            // the camera. A node 2 units along row 0 gives (2, 0, 0), and the sum below leads back
            // to the same point while the camera is unchanged.
            m_cameraAttachOffset = vector3df(d.dotProduct(AxisRow(a, 0)), d.dotProduct(AxisRow(a, 1)), d.dotProduct(AxisRow(a, 2)));
            m_cameraAttachOffsetCaptured = true;
        }
        position = a.getTranslation() + AxisRow(a, 0) * m_cameraAttachOffset.X + AxisRow(a, 1) * m_cameraAttachOffset.Y +
                   AxisRow(a, 2) * m_cameraAttachOffset.Z;
        angles = bAngles;
    }
    // Rebuilt from angles and a position alone, so scale in either source transform is not carried
    // over.
    camera.setAbsoluteTransformation(FromAngles(angles, position));
}

// Uses the same condition as AlignCameraToAttachNode, so the transform is written back just when
// it was replaced. Changing one test means changing the other.
void CustomSceneManager::ManuallyRegisterCameraPost(matrix4 const& m)
{
    lumora::scene::ICameraSceneNode* camera = getActiveCamera().get();
    if (camera && m_cameraAttachNode && (m_cameraAttached || m_fovProgress < 1.0f))
        camera->setAbsoluteTransformation(m);
}

// Replaces the engine's walk for the frame; the node passed in is ignored. The camera step comes
// first because the walk needs its frustum and room, and the restoring step is also reached on the
// early return.
void CustomSceneManager::registerSceneNodes(boost::intrusive_ptr<ISceneNode> const&)
{
    GetNewFrameId();
    matrix4 const m = ManuallyRegisterCameraPre();
    // The room list and the frustum pool are emptied before CollectSceneRoom fills them again, so
    // nothing from the last frame is registered.
    m_collectedRooms.clear();
    m_collectedRooms.shrink_to_fit();
    SPortalViewFrustumList::s_frustumPool.clear();
    SPortalViewFrustumList::s_frustumPool.shrink_to_fit();
    SPortalViewFrustumList::s_cameraFrustum = &m_cameraFrustum;
    m_registeredRooms = 0;
    if (!getActiveCamera()) {
        ManuallyRegisterCameraPost(m);
        return;
    }

    // With no room known, the root's children are tested against the camera frustum, but only when
    // there is no world either.
    if (!m_cameraRoom) {
        if (!m_world)
            for (auto const& child : ChildrenOf(getRootSceneNode()))
                ManuallyRegisterSceneNode(child.get(), m_cameraFrustum, 7, 0);
    } else {
        CollectSceneRoom(m_cameraRoom, m_cameraFrustum, 0xFFFFFFFFu, true);
        for (SCollectedRoom const& entry : m_collectedRooms) {
            // A room with a single frustum takes the plain overload. Any other count, zero
            // included, goes through the list, and zero keeps descended nodes out. Mask 6 lacks
            // bit 0, so light nodes in rooms are passed over; mask 7 admits them.
            if (entry.frustums.count == 1)
                ManuallyRegisterSceneRoom(entry.room, *entry.frustums.frustums[0], 6);
            else
                ManuallyRegisterSceneRoom(entry.room, entry.frustums, 6);
        }
        // These children belong to no collected room, so they are registered against the camera's
        // full frustum. The orphan particle systems are handled in this branch too.
        if (m_alwaysRenderNode) {
            for (auto const& child : ChildrenOf(m_alwaysRenderNode.get()))
                ManuallyRegisterSceneNode(child.get(), m_cameraFrustum, 7, 0);
            ManuallyRegisterOrphanParticleSystemSceneNode(m_cameraFrustum);
        }
    }
    ManuallyRegisterCameraPost(m);
}

// Names the base class explicitly: a plain call would reach the override above and start the
// frame's walk again.
void CustomSceneManager::RegisterWholeNode(ISceneNode* node)
{
    lumora::scene::CSceneManager::registerSceneNodes(boost::intrusive_ptr<ISceneNode>(node));
}

namespace {

// The one node type accepted as an orphan; adding and removing both test for it.
constexpr auto k_newParticleSystem = static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeg"));

} // namespace

// Keeps a reference to a system that still has particles, so they can live out after its owner is
// gone. An empty one is not taken, as the next pass would drop it again.
void CustomSceneManager::AddOrphanParticleSystemSceneNode(lumora::ps::IParticleSystemSceneNode* ps)
{
    if (ps && ps->getType() == k_newParticleSystem && ps->getParticleCount() > 0)
        m_orphanParticleSystems.emplace_back(ps);
}

void CustomSceneManager::RemoveOrphanParticleSystemSceneNode(lumora::ps::IParticleSystemSceneNode* ps)
{
    if (!ps || ps->getType() != k_newParticleSystem)
        return;
    auto const it = std::find(m_orphanParticleSystems.begin(), m_orphanParticleSystems.end(), ps);
    if (it != m_orphanParticleSystems.end())
        m_orphanParticleSystems.erase(it);
}

// Lets orphaned systems fade out: each is updated and registered with its birth rate at zero, then
// dropped once its last particle has died.
void CustomSceneManager::ManuallyRegisterOrphanParticleSystemSceneNode(SPortalViewFrustum const& cameraFrustum)
{
    for (auto it = m_orphanParticleSystems.begin(); it != m_orphanParticleSystems.end();) {
        lumora::ps::IParticleSystemSceneNode* ps = it->get();
        auto* birthRate = static_cast<float*>(ps->getParticleSystemParameter("BirthRate"));
        float const kept = birthRate ? *birthRate : 0.0f;
        // A hidden system would be refused by ManuallyRegisterSceneNode, so it is shown again,
        // along with the nearest model root above it.
        if (!ps->isVisible(nullptr)) {
            ps->setVisible(true);
            for (ISceneNode* n = ps->getParent(); n; n = n->getParent()) {
                if (n->getType() == k_modelRoot) {
                    n->setVisible(true);
                    break;
                }
            }
        }
        // Zeroed just for the call below, whose update at depth 0 would otherwise give birth to
        // new particles and keep the system alive.
        if (birthRate)
            *birthRate = 0.0f;
        ManuallyRegisterSceneNode(ps, cameraFrustum, 6, 0);
        // The rest of the game sees its own birth rate again.
        if (birthRate)
            *birthRate = kept;
        // Counted after the update, so a system that has just run out leaves in the same frame.
        // The iterator moves on in only one of the branches, because erase already returns the
        // next element.
        if (ps->getParticleCount() == 0)
            it = m_orphanParticleSystems.erase(it);
        else
            ++it;
    }
}

// Returns whether the node or something below it was registered. Hidden and empty nodes are
// refused before the update, so they are not animated either.
template <class Frustums>
bool CustomSceneManager::ManuallyRegisterSceneNode(ISceneNode* node, Frustums const& frustums, int mask, int depth)
{
    if (!node || !node->isVisible(nullptr))
        return false;
    int const content = SceneObject::FindContent(node);
    if (content == SceneObject::k_contentEmpty)
        return false;
    // Lights need bit 0 of the mask and are registered without the update and the frustum count
    // below.
    if (content == SceneObject::k_contentLight) {
        if ((mask & 1) == 0)
            return false;
        RegisterWholeNode(node);
        return true;
    }
    // Updating a node covers its whole branch, so this happens only at the top; repeating it at
    // each depth would advance the animation several times a frame. The camera's ancestor is left
    // to ManuallyRegisterCameraPre.
    if (depth == 0 && node != m_cameraAncestor)
        ManuallyUpdateNodeRecursively(node);
    std::uint32_t const data = SceneObject::GetGameData(node);
    // Comes before the descent and the frustum count, so a node marked this way is registered in
    // one piece even with no frustum.
    if (data & SceneObject::k_gameDataWholeSubtree) {
        RegisterWholeNode(node);
        return true;
    }
    if (node->getType() == k_modelRoot || node->getType() == k_modelNode) {
        bool any = false;
        // The recursive call stands to the left of the ||, so the remaining children are still
        // visited after one has succeeded.
        for (auto const& child : ChildrenOf(node))
            if ((SceneObject::GetGameData(child.get()) & SceneObject::k_gameDataSkipInParent) == 0)
                any = ManuallyRegisterSceneNode(child.get(), frustums, mask, depth + 1) || any;
        return any;
    }
    // Seen through no frustum at all, a descended node stays out.
    if (depth > 0 && FrustumCount(frustums) == 0)
        return false;
    RegisterWholeNode(node);
    return true;
}

// Registers a room in three steps: its game objects, its dynamic nodes, then its own geometry,
// either as batch segments or as a node but not both.
template <class Frustums>
void CustomSceneManager::ManuallyRegisterSceneRoom(SceneRoom* room, Frustums const& frustums, int mask)
{
    ++m_registeredRooms;
    if (m_roomObjects) {
        // Carries the frustums and mask through the non-template callback of RoomObjects. It holds
        // references to this call's arguments, so it must not be kept beyond RegisterRoomObjects.
        struct Sink final : RoomObjects::Sink {
            CustomSceneManager& manager;
            Frustums const& frustums;
            int mask;
            Sink(CustomSceneManager& m, Frustums const& f, int k) : manager(m), frustums(f), mask(k) {}
            bool Register(SceneObject& model) override { return manager.ManuallyRegisterGameObject(model, frustums, mask); }
        } sink(*this, frustums, mask);
        m_roomObjects->RegisterRoomObjects(*room, sink);
    }
    // Runs before the dynamic nodes are listed, so the loop below sees them as this step leaves
    // them.
    room->AnimateDynamicNode(m_dynamicRootNode.get(), getTotalTime());
    for (ISceneNode* node : room->GetDynamicNodes())
        ManuallyRegisterSceneNode(node, frustums, mask, 0);
    if (m_batchingEnabled && room->GetSegmentGroup())
        ManuallyRegisterSegmentGroup(room->GetSegmentGroup(), frustums, mask, 0);
    else
        ManuallyRegisterSceneNode(room->GetNode(), frustums, mask, 0);
}

// The node walk decides: batch segments are handed over only when the model's root got something
// registered, so a hidden model adds no segments.
template <class Frustums>
bool CustomSceneManager::ManuallyRegisterGameObject(SceneObject& model, Frustums const& frustums, int mask)
{
    if (!model.GetRootNode() || !ManuallyRegisterSceneNode(model.GetRootNode(), frustums, mask, 0))
        return false;
    BatchSegmentGroup* group = m_batchingEnabled && m_batchNode ? model.GetSegmentGroup() : nullptr;
    if (group) {
        // The batch node takes an untyped pointer; here it carries the segment's number, not an
        // address, and must not be dereferenced.
        BatchSegmentGroup::SegmentIterator s = group->SegmentsBegin();
        for (BatchSegmentGroup::SegmentIterator const end = group->SegmentsEnd(); s != end; ++s)
            m_batchNode->onRegisterSceneNode(reinterpret_cast<void const*>(static_cast<std::uintptr_t>(*s)));
    }
    return true;
}

// Hands over the group's own segments, then those of its child groups. There is no test per
// segment: the frustum count alone decides for the whole tree, and a missing batch node means
// nothing is registered.
template <class Frustums>
void CustomSceneManager::ManuallyRegisterSegmentGroup(BatchSegmentGroup* group, Frustums const& frustums, int mask,
                                                      int depth)
{
    if (!group || !m_batchNode || FrustumCount(frustums) == 0)
        return;
    BatchSegmentGroup::SegmentIterator s = group->SegmentsBegin();
    for (BatchSegmentGroup::SegmentIterator const end = group->SegmentsEnd(); s != end; ++s)
        m_batchNode->onRegisterSceneNode(reinterpret_cast<void const*>(static_cast<std::uintptr_t>(*s)));
    for (auto c = group->ChildrenBegin(), end = group->ChildrenEnd(); c != end; ++c)
        ManuallyRegisterSegmentGroup(*c, frustums, mask, depth);
}

// The template bodies live in this source file, so code elsewhere links against these
// instantiations. Another frustum type needs its own set here and a matching FrustumCount.
template bool CustomSceneManager::ManuallyRegisterSceneNode(ISceneNode*, SPortalViewFrustum const&, int, int);
template bool CustomSceneManager::ManuallyRegisterSceneNode(ISceneNode*, SPortalViewFrustumList const&, int, int);
template void CustomSceneManager::ManuallyRegisterSceneRoom(SceneRoom*, SPortalViewFrustum const&, int);
template void CustomSceneManager::ManuallyRegisterSceneRoom(SceneRoom*, SPortalViewFrustumList const&, int);
template bool CustomSceneManager::ManuallyRegisterGameObject(SceneObject&, SPortalViewFrustum const&, int);
template bool CustomSceneManager::ManuallyRegisterGameObject(SceneObject&, SPortalViewFrustumList const&, int);
template void CustomSceneManager::ManuallyRegisterSegmentGroup(BatchSegmentGroup*, SPortalViewFrustum const&, int, int);
template void CustomSceneManager::ManuallyRegisterSegmentGroup(BatchSegmentGroup*, SPortalViewFrustumList const&, int,
                                                               int);
