#include "InGame/GameWorldScene.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Core/Sys.h"
#include "Level/CurtainManager.h"
#include "Level/GraphicalPool.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/PhysicalMap.h"
#include "Scene/Rooms/RoomDescriptor.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/LevelData/LevelResource.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/CMatrix4.h"
#include "lumora/core/quaternion.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/driver/IRenderTarget.h"

#include <cstring>

SceneLevelObject::SceneLevelObject(int resId, std::unique_ptr<SceneObject> object)
    : LevelSceneObject(resId), m_object(std::move(object))
{
}

SceneLevelObject::~SceneLevelObject() = default;

void SceneLevelObject::SetPlace(Place const& place)
{
    LevelSceneObject::SetPlace(place);
    lumora::scene::ISceneNode* root = m_object->GetRootNode();
    if (!root)
        return;
    root->setVisible(place.visible);
    if (m_object->GetCurrentAnim() == kCutsceneAnim && root->getParent()) {
        // Hung under a cutscene node, the model is carried by it: its place is that node's,
        // and taking it again would move and turn it twice.
        root->setPosition(lumora::core::vector3df(0.0f, 0.0f, 0.0f));
        root->setRotation(lumora::core::quaternion());
        root->updateAbsolutePosition(true);
        return;
    }
    root->setPosition(lumora::core::vector3df(place.position[0], place.position[1], place.position[2]));
    // The level turns objects the other way round about y from the engine: a heading of h
    // faces (-sin h, 0, cos h).
    root->setRotation(lumora::core::quaternion(place.rotation[0], -place.rotation[1], place.rotation[2]));
    root->updateAbsolutePosition(true);
}

GameWorldScene::GameWorldScene(CustomSceneManager& manager) : m_manager(manager) {}

// The manager may be gone when the game ends: only a level's end (Clear) touches it.
GameWorldScene::~GameWorldScene()
{
    m_floorMap.reset();
    m_manager.SetRoomObjects(nullptr);
    m_manager.SetPortalCurtains(nullptr);
}

std::unique_ptr<LevelSceneObject> GameWorldScene::LoadSceneObject(int resId, char const* what, std::string& error)
{
    if (!level::CheckResource(resId, what, error))
        return nullptr;
    // Objects' models (own or shared) bring the animation stored in their file; level scenes
    // are animated by their objects.
    bool const model = std::strcmp(what, "object model") == 0 || std::strcmp(what, "shared model") == 0;
    auto object = std::make_unique<SceneObject>(resId, model);
    if (!object->IsLoaded()) {
        error = std::string(what) + " " + level::ResourceName(resId) + ": not a scene database";
        return nullptr;
    }
    return std::make_unique<SceneLevelObject>(resId, std::move(object));
}

bool GameWorldScene::InitWorld(World& world, float lodFactor, std::string& error)
{
    if (!WorldScene::InitWorld(world, lodFactor, error))
        return false;
    m_lodFactor = lodFactor;
    m_manager.InitWorld(&world, &m_lodFactor);
    m_manager.SetRoomObjects(this);
    m_manager.SetPortalCurtains(this);
    return true;
}

bool GameWorldScene::CreateRoomsAndPortalsFromFile(LevelSceneObject& mainScene, int roomId, std::string& error)
{
    if (!WorldScene::CreateRoomsAndPortalsFromFile(mainScene, roomId, error))
        return false;
    lumora::scene::ISceneNode* root = static_cast<SceneLevelObject&>(mainScene).Object().GetRootNode();
    // A damaged room file still gives rooms (found by their boxes, logged): the level plays.
    m_manager.CreateRoomsAndPortalsFromFile(root, roomId);
    if (m_manager.GetNumRooms() == 0)
        sys::println("world scene: the main scene %s holds no rooms", level::ResourceName(mainScene.ResId()).c_str());
    m_hasRooms = m_manager.GetNumRooms() > 0;
    return true;
}

void GameWorldScene::CreateRoomsDynamic(LevelSceneObject& dynamicModel)
{
    if (auto* model = dynamic_cast<SceneLevelObject*>(&dynamicModel))
        m_manager.CreateRoomsDynamic(model->Object());
}

bool GameWorldScene::CreateRoomsDescriptors(int wmapId, std::string& error)
{
    if (!WorldScene::CreateRoomsDescriptors(wmapId, error))
        return false;
    Structs::RoomDescriptor const defaults;
    if (!m_manager.CreateRoomsDescriptors(wmapId, defaults, nullptr)) {
        error = "room descriptor file " + level::ResourceName(wmapId) + ": damaged";
        return false;
    }
    return true;
}

void GameWorldScene::CompileBatch()
{
    WorldScene::CompileBatch();
    // Shared models the level marks for batching join the rooms' batch.
    GraphicalPool* pool = m_world ? &m_world->GetGraphicalPool() : nullptr;
    std::vector<SceneLevelObject*> marked;
    if (pool)
        pool->ForEachInstance([&marked](GraphicalPool::Instance& instance) {
            if (auto* model = dynamic_cast<SceneLevelObject*>(instance.object.get()); model && instance.flag)
                marked.push_back(model);
        });
    std::vector<SceneObject*> pooled;
    for (SceneLevelObject* model : marked)
        pooled.push_back(&model->Object());
    m_manager.CompileBatch(pool, pooled);
    // Batched models draw with the batch's lighting and fog.
    for (SceneLevelObject* model : marked)
        model->m_batched = model->HasSegmentGroup();
}

void GameWorldScene::EnableFogOnBatch(bool on)
{
    WorldScene::EnableFogOnBatch(on);
    m_manager.EnableFogOnBatch(on);
}

void GameWorldScene::FreeRoomSceneNodes()
{
    m_manager.FreeRoomSceneNodes();
}

std::unique_ptr<LevelSceneObject> GameWorldScene::CreatePhysicalMap(int floorId, std::string& error)
{
    std::unique_ptr<LevelSceneObject> floors = LoadSceneObject(floorId, "floor collision scene", error);
    if (floors) {
        auto& map = static_cast<SceneLevelObject&>(*floors);
        lumora::scene::ISceneNode* root = map.Object().GetRootNode();
        if (root)
            root->setVisible(false);
        // Each static mesh is a floor: the world sizes its path-finding grids by them, and
        // objects stand on them.
        map.SetNumFloors(PhysicalMap::CountFloors(root));
        m_floorMap = std::make_unique<PhysicalMap>(root, &m_manager);
        m_floorScene = floors.get();
    }
    return floors;
}

PhysicalMap const* GameWorldScene::GetFloorMap(LevelSceneObject const& map) const
{
    return &map == m_floorScene ? m_floorMap.get() : nullptr;
}

std::unique_ptr<LevelSceneObject> GameWorldScene::Add3DObject(int meshId)
{
    std::unique_ptr<LevelSceneObject> model = WorldScene::Add3DObject(meshId);
    // With rooms the walk of the room the object stands in draws its model.
    if (model && !m_hasRooms)
        AddCameraBound(*model);
    return model;
}

float GameWorldScene::GetDistanceSQForLOD(LevelSceneObject const& model) const
{
    if (auto const* own = dynamic_cast<SceneLevelObject const*>(&model))
        return own->Object().GetDistanceSQForLOD();
    return WorldScene::GetDistanceSQForLOD(model);
}

void GameWorldScene::RegisterCurtain(PortalCurtains::Type type, lumora::core::vector3df const* corners,
                                     lumora::video::SColor const& colour)
{
    if (CurtainManager* curtains = m_world ? m_world->GetCurtainManager() : nullptr)
        curtains->RegisterCurtain(static_cast<CurtainManager::ECurtainType>(type), corners, colour);
}

bool GameWorldScene::CollideRay(lumora::core::vector3df const& eye, lumora::core::vector3df const& ray,
                                lumora::core::triangle3df& hit)
{
    if (!m_world)
        return false;
    PhysicalMap::CollisionResult const result = m_world->CollideRay(nullptr, eye, ray, nullptr, nullptr, true);
    if (!(result.m_distance > 0.0f))
        return false;
    hit = result.m_triangle;
    return true;
}

bool GameWorldScene::HangsInAnotherModel(SceneObject const& model) const
{
    lumora::scene::ISceneNode const* root = model.GetRootNode();
    lumora::scene::ISceneNode const* parent = root ? root->getParent() : nullptr;
    return parent && parent != m_manager.getRootSceneNode();
}

void GameWorldScene::RegisterRoomObjects(SceneRoom& room, Sink& sink)
{
    for (GameObject* o = room.GetFirst(); o != nullptr && o->m_room == &room; o = o->m_next) {
        auto* model = dynamic_cast<SceneLevelObject*>(o->Get3DObject());
        if (!model || o->IsUnspawned())
            continue;
        // An attached model hung in its carrier's tree is drawn with him. This game's
        // attachments are placed in the world each update instead (a carried flag, a dropped
        // weapon), so theirs hang from the scene's root and the room draws them.
        if (o->IsAttached() && !model->Object().GetSegmentGroup() && HangsInAnotherModel(model->Object()))
            continue;
        if (sink.Register(model->Object()))
            o->OnRegisteredForRendering();
    }
}

void GameWorldScene::AddCameraBound(LevelSceneObject& box)
{
    lumora::scene::ISceneNode* always = m_manager.GetAlwaysRenderNode();
    auto* model = dynamic_cast<SceneLevelObject*>(&box);
    lumora::scene::ISceneNode* root = model ? model->Object().GetRootNode() : nullptr;
    if (!always || !root || root->getParent() == always)
        return;
    boost::intrusive_ptr<lumora::scene::ISceneNode> const keep(root);
    root->remove();
    always->addChild(keep);
}

void GameWorldScene::SetLongDistanceClipValues(bool on)
{
    WorldScene::SetLongDistanceClipValues(on);
    m_manager.SetLongDistanceClipValues(on);
}

bool GameWorldScene::GetActiveCameraPosition(lumora::core::vector3df& position) const
{
    lumora::scene::ICameraSceneNode const* camera = HasActiveCamera() ? m_manager.getActiveCamera().get() : nullptr;
    if (!camera)
        return WorldScene::GetActiveCameraPosition(position);
    position = camera->getAbsolutePosition();
    return true;
}

void GameWorldScene::SetActiveCamera(bool on)
{
    WorldScene::SetActiveCamera(on);
    if (!on) {
        lumora::scene::ICameraSceneNode* active = m_manager.getActiveCamera().get();
        if (active && (active == m_camera.get() || active == ArmsCamera()))
            m_manager.setActiveCamera(nullptr);
        return;
    }
    if (!m_camera) {
        m_camera = new lumora::scene::CCameraSceneNode(-1, lumora::core::vector3df(0, 0, 0),
                                                        lumora::core::vector3df(0, 0, 1));
        m_camera->setName("player_cam");
        m_camera->setNearValue(m_manager.GetNearClip());
        m_camera->setFarValue(m_manager.GetFarClip());
        m_manager.getRootSceneNode()->addChild(m_camera);
    }
    m_manager.setActiveCamera(m_camera);
    PlaceCamera();
}

lumora::scene::ICameraSceneNode* GameWorldScene::ArmsCamera() const
{
    Character const* player = m_world ? Character::Cast(m_world->GetPlayer()) : nullptr;
    CharacterArms const* arms = player ? CharacterArms::Of(player->GetFPArms()) : nullptr;
    return arms ? arms->GetCamera() : nullptr;
}

namespace {

// Puts a camera's eye on a world point looking along a direction, whichever node carries it.
void AimAt(lumora::scene::ICameraSceneNode& camera, lumora::core::vector3df const& eye, lumora::core::vector3df const& direction)
{
    lumora::core::vector3df local = eye;
    if (lumora::scene::ISceneNode* parent = camera.getParent()) {
        SceneObject::ForceUpdateAbsoluteTransformation(parent);
        lumora::core::matrix4 toParent;
        if (parent->getAbsoluteTransformation().getInverse(toParent))
            toParent.transformVect(local);
    }
    camera.setPosition(local);
    if (direction.getLengthSQ() <= 0.0f) {
        camera.updateAbsolutePosition(false);
        return;
    }
    camera.setTarget(eye + direction * 100.0f);
    camera.setUpVector(lumora::core::vector3df(0, 1, 0));
    camera.updateAbsolutePosition(false);
    if (auto* plain = dynamic_cast<lumora::scene::CCameraSceneNode*>(&camera))
        plain->recalculateMatrices();
}

} // namespace

void GameWorldScene::PlaceCamera()
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    if (!m_camera || !player)
        return;
    // The player's view is seen through the camera of its first-person arms when it has them
    // (the arms are drawn only while their camera is the view), else through the scene's own.
    // Another camera made active by the game (a sight, a cut) is left alone.
    lumora::scene::ICameraSceneNode* view = m_camera.get();
    if (lumora::scene::ICameraSceneNode* arms = ArmsCamera())
        view = arms;
    lumora::scene::ICameraSceneNode* active = m_manager.getActiveCamera().get();
    if (active != view && (active == m_camera.get() || (active && active == ArmsCamera())))
        m_manager.setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(view));
    if (lumora::video::IVideoDriver* driver = m_manager.getVideoDriver())
        if (driver->getCurrentRenderTarget()) {
            auto const size = driver->getCurrentRenderTarget()->getSize();
            if (size.Height > 0)
                view->setAspectRatio(static_cast<float>(size.Width) / static_cast<float>(size.Height));
        }
    // Eye height above the floor the player stands on (the player's own place may already be
    // raised to its eyes), else above its place.
    lumora::core::vector3df eye = player->GetPosition();
    eye.Y = (player->m_floor.m_distance > 0.0f ? player->m_floor.m_position.Y : eye.Y) + kEyeHeight;
    // A crouch lowers the eye as far as it lowers the arms.
    Character const* owner = Character::Cast(m_world->GetPlayer());
    if (auto const* rig = owner ? dynamic_cast<FPArms const*>(owner->GetFPArms()) : nullptr)
        eye.Y += static_cast<float>(rig->Effects().CrouchOffset());
    AimAt(*view, eye, player->GetDirection());
    // A sight seen through the arms' weapon camera looks from the eye too; the weapon aims it.
    CharacterArms const* arms = owner ? CharacterArms::Of(owner->GetFPArms()) : nullptr;
    if (lumora::scene::ICameraSceneNode* sight = arms ? arms->GetWeaponCamera() : nullptr; sight && sight == active)
        AimAt(*sight, eye, lumora::core::vector3df());
}

bool GameWorldScene::Draw()
{
    if (!m_activeCamera || !m_world)
        return true;
    PlaceCamera();
    // The frame's step was given by the application's update (paused or slowed with the
    // level). A second update here would make it 0, and the nodes the drawing animates (the
    // particles among them) would stand still.
    m_manager.drawAll();
    return true;
}

void GameWorldScene::Clear()
{
    m_hasRooms = false;
    m_floorMap.reset();
    m_floorScene = nullptr;
    m_manager.SetRoomObjects(nullptr);
    m_manager.SetPortalCurtains(nullptr);
    if (m_camera) {
        if (m_manager.getActiveCamera() == m_camera.get())
            m_manager.setActiveCamera(nullptr);
        m_camera->remove();
        m_camera.reset();
    }
    m_manager.clear();
    // The level's models are gone with its objects: their animation sets go with the level,
    // so that the next level reads its own files.
    SceneAnimationSet::ClearAnimationSets();
    WorldScene::Clear();
}
