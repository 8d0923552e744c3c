/*
 * Takes the scene manager through its life: construction makes it the current one, Init builds the
 * light and water managers, InitWorld prepares a level and clear takes it down. The clip distances
 * are copied into the interpolation camera by InitWorld and reset by clear, so a level has to
 * choose them between the two. The distance query at the end works on squared values and supplies
 * the level-of-detail groups of the batch.
 */
#include "Scene/Manager/CustomSceneManager.h"

#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Manager/ManualBatchSceneNode.h"

#include "Effects/LightManager.h"
#include "Effects/WaterManager.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Scene/Rooms/SceneRoomMap.h"

#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>

float const CustomSceneManager::s_defaultLODFactor = CustomSceneManager::k_defaultLODFactor;
CustomSceneManager* CustomSceneManager::s_current = nullptr;

CustomSceneManager::CustomSceneManager(boost::intrusive_ptr<lumora::video::IVideoDriver> const& driver,
                                       boost::intrusive_ptr<lumora::io::IFileSystem> const& fileSystem,
                                       boost::intrusive_ptr<lumora::gui::ICursorControl> const& cursorControl,
                                       boost::intrusive_ptr<lumora::scene::IMeshCache> const& meshCache,
                                       boost::intrusive_ptr<lumora::gui::IGUIEnvironment> const& guiEnvironment)
    : CSceneManager(driver, fileSystem, new lumora::scene::CSceneGraphCuller(), cursorControl, meshCache,
                    guiEnvironment)
{
    s_current = this;
}

CustomSceneManager::~CustomSceneManager()
{
    // Runs while this class's members still exist; from the base destructor the call would no
    // longer reach this override.
    clear();
    // A manager made current in the meantime keeps its place.
    if (s_current == this)
        s_current = nullptr;
}

void CustomSceneManager::Init()
{
    m_lightManager = std::make_unique<LightManager>(this);
    DeviceProfile const& profile = SceneSettings::Get();
    m_waterManager = std::make_unique<WaterManager>(this, profile.waterA, profile.waterB, !profile.waterC);
    InitNormalCubeTexture();
}

void CustomSceneManager::InitWorld(World* world, float const* lodFactor)
{
    m_world = world;
    // Keeps the pointer, not the value: a later change of the caller's factor shows in the next
    // distance query, and the float must outlive its use here.
    m_lodFactor = lodFactor ? lodFactor : &s_defaultLODFactor;

    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(new lumora::scene::CCameraSceneNode(
        0, lumora::core::vector3df(0.0f, 0.0f, 0.0f), lumora::core::vector3df(0.0f, 0.0f, 100.0f)));
    SetupSceneNode(camera.get());
    getRootSceneNode()->addChild(camera);
    camera->setName("interpolated_cam");
    camera->setNearValue(m_nearClip);
    camera->setFarValue(m_farClip);
    // Without a clear in between, the previous level's camera still hangs under the root and is
    // taken out here.
    if (m_interpolationCamera && m_interpolationCamera != camera)
        m_interpolationCamera->remove();
    m_interpolationCamera = camera;

    setActiveCamera(nullptr);
    m_fovProgress = 1.0f;
    // Switching cameras leaves a pending blend destination to be activated at the next update;
    // dropping it keeps a camera of the previous level from coming back.
    m_interpolationTo = nullptr;
    m_previousCameraPosition = lumora::core::vector3df(0.0f, 0.0f, 0.0f);
    m_overlayFovScale = 0.8f;

    if (m_alwaysRenderNode)
        m_alwaysRenderNode->remove();
    m_alwaysRenderNode = addSceneNode("empty", getRootSceneNode());
    if (m_alwaysRenderNode) {
        m_alwaysRenderNode->setName("AlwaysRenderNode");
        m_alwaysRenderNode->setAutomaticCulling(lumora::scene::EAC_OFF);
    }
    if (getVideoDriver())
        getVideoDriver()->setOption(lumora::video::EVDO_KEEP_BATCH, true);
}

void CustomSceneManager::clear()
{
    m_world = nullptr;
    // Rooms point into the batch's groups: they go first.
    FreeRooms();
    // A plain pointer to a room, which would dangle once the rooms are freed.
    m_lastCameraRoom = nullptr;
    m_batchNode = nullptr;
    m_orphanParticleSystems.clear();
    for (int l = 0; l < ESL_COUNT; ++l) {
        m_solidLayers[l].clear();
        m_transparentLayers[l].clear();
    }
    setActiveCamera(nullptr);
    m_cameraDirection = lumora::core::vector3df(0.0f, 0.0f, -1.0f);
    m_previousCameraDirection = m_cameraDirection;
    m_fovProgress = 1.0f;
    m_interpolationTo = nullptr;
    m_interpolationFrom = nullptr;
    m_interpolationCamera = nullptr;
    m_alwaysRenderNode = nullptr;
    // Unbinding needs both the animator and the root node, so it comes before either reference is
    // released.
    if (m_dynamicAnimator && m_dynamicRootNode)
        m_dynamicAnimator->onUnbind(m_dynamicRootNode.get());
    m_dynamicAnimator = nullptr;
    m_dynamicRootNode = nullptr;
    m_cameraAttached = false;
    m_cameraAttachNode = nullptr;
    m_cameraAttachOffsetCaptured = false;
    m_cameraAttachOffset = lumora::core::vector3df(0.0f, 0.0f, 0.0f);
    CSceneManager::clear();
    CameraList.clear();
    if (m_lightManager)
        m_lightManager->Clear();
    // Back to 20 and 80000: a long-distance level has to ask for its own values again before its
    // InitWorld.
    SetLongDistanceClipValues(false);
}

char const* CustomSceneManager::GetCameraRoomName() const
{
    return m_cameraRoom ? m_cameraRoom->GetName() : "";
}

void CustomSceneManager::SetLongDistanceClipValues(bool on)
{
    m_nearClip = on ? k_longDistanceNearClip : k_nearClip;
    m_farClip = on ? k_longDistanceFarClip : k_farClip;
}

float CustomSceneManager::GetDistanceSQForLOD(lumora::core::vector3df const& point, bool applyLodFactor) const
{
    lumora::scene::ICameraSceneNode const* camera = getActiveCamera().get();
    if (!camera)
        return -1.0f;
    const lumora::core::vector3df c = camera->getAbsolutePosition();
    const lumora::core::vector3df toPoint = point - c;
    // Only the sign matters, so the view direction is not normalised; a point exactly beside the
    // camera gives 0 and still counts.
    if (toPoint.dotProduct(camera->getTarget() - c) < 0.0f)
        return -1.0f;
    // A field of view of 1 or more gives 1, 0.5 gives 0.4, and about 0.167 or less gives 0. At
    // 0.5, a point 1000 away yields 400000 instead of 1000000, which selects level 1 instead of
    // level 2 when all levels exist and the LOD factor is 1.
    const float k = std::clamp(1.0f - (1.0f - camera->getFOV()) * 1.2f, 0.0f, 1.0f);
    float d2 = toPoint.getLengthSQ() * k;
    // The factor scales the squared distance, so 4 makes a point count as twice as far away.
    if (applyLodFactor)
        d2 *= *m_lodFactor;
    return d2;
}
