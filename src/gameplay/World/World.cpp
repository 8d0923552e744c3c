#include "World/World.h"

#include "Characters/Context/CharacterContext.h"

#include "Level/CheckPointPlayer.h"
#include "Level/CurtainManager.h"
#include "Level/GameObjectPool.h"
#include "Level/GraphicalPool.h"
#include "Level/LevelCharacter.h"
#include "Level/MusicEmitters.h"
#include "Level/ObjectiveEngine.h"
#include "Level/WorldCheckPoint.h"
#include "Level/WorldEnvironment.h"
#include "Level/WorldMusic.h"
#include "Level/WorldQueries.h"

#include "Effects/LightManager.h"
#include "Effects/LightSwitch.h"
#include "Effects/PostEffects.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Core/Sys.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/CollisionMaterialTexture.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Sound/SoundManager.h"
#include "World/LevelData/LevelFile.h"
#include "World/LevelData/LevelManagers.h"
#include "World/LevelData/LoadArena.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/Objects/IterationCondition.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/LevelData/LevelResource.h"
#include "AI/AwarenessManager.h"
#include "World/Zones/SpawnPointMP.h"
#include "AI/PathFinding.h"
#include "World/Zones/InteractionZone.h"
#include "AI/PathFindingGrid.h"
#include "World/LevelData/WorldDescriptor.h"
#include "World/WorldMatchRole.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"

#include "audex/core/AudexEngine.h"
#include "vnf/base/FourCC.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

int s_liveWorlds = 0;

constexpr int kPerkMetatypes[] = {233, 1564, 95, 87};
// Metatypes whose pooled objects are looked for often: effects first (when on), then always.
constexpr int kEffectPoolMetatypes[] = {76, 83, 79, 78, 81, 82};
constexpr int kPoolMetatypes[] = {75, 74, 77};
// The chapter whose checkpoint entry keeps the loading screen up longer.
constexpr int kLongWarmUpChapter = 8;
// Game-data bits telling the renderer what a camera-bound object is.
constexpr int kSkyBoxData = SceneObject::k_gameDataSky;
constexpr int kWeatherBoxData = SceneObject::k_gameDataOverlay;
constexpr int kSunGlowData = SceneObject::k_gameDataWholeSubtree;
constexpr int kSunGlowLayer = -256;

bool EqualsIgnoreCase(std::string const& a, std::string const& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Trace(std::vector<char const*>* trace, char const* step)
{
    if (trace)
        trace->push_back(step);
}

lumora::core::vector3df Normalised(lumora::core::vector3df v)
{
    // A zero vector stays zero.
    return v.getLengthSQ() > 0.0f ? v.normalize() : v;
}

// Positioned sounds are heard from the camera: the listener stands where it is and faces along
// the negated second row of its transformation.
void UpdateListener(CustomSceneManager* scene)
{
    SoundManager* sound = SoundManager::s_instance;
    lumora::scene::ICameraSceneNode const* camera = scene ? scene->getActiveCamera().get() : nullptr;
    if (!sound || !camera)
        return;
    float const* m = camera->getAbsoluteTransformation().pointer();
    lumora::core::vector3df const facing(-m[4], -m[5], -m[6]);
    sound->SetListenerPos(camera->getAbsolutePosition(), Normalised(facing), Normalised(camera->getUpVector()));
}

} // namespace

bool World::skipCheckPointReset = false;
int World::chapter = -1;
int World::section = -1;

World::Stage const World::s_stages[] = {
    {313, false, &World::StageStart},
    {332, true, &World::StageMainScene},
    {344, true, &World::StageRooms},
    {367, true, &World::StageLightScene},
    {413, true, &World::StageDynamicScene},
    {432, false, &World::StageWeatherBox},
    {439, true, &World::StageRoomDescriptors},
    {527, false, &World::StageIrradiance},
    {546, true, &World::StageSharedObjects},
    {574, false, &World::StageBatching},
    {599, true, &World::StagePhysicalMap},
    {636, true, &World::StagePathFinding},
    {678, false, &World::StageCheckpointIndex},
    {687, true, &World::StageObjects},
    {727, false, &World::StagePlayer},
    {788, true, &World::StagePools},
    {838, false, &World::StageAnimations},
    {848, true, &World::StageInitialisation},
    {938, false, &World::StageSkyBox},
    {944, false, &World::StageSunGlow},
    {973, false, &World::StageSettings},
    {991, false, &World::StageSounds},
    {1003, false, &World::StageEffectSounds},
    {1029, false, &World::StageManagers},
    {1091, false, &World::StageFinish},
};

World::World(WorldScene& scene, WorldSettings const& settings, Gameplay* gameplay)
    : m_scene(scene), m_settings(settings), m_gameplay(gameplay),
      m_graphicalPool(std::make_unique<GraphicalPool>(
          *this, [this](int model) { return m_loadFailed ? nullptr : LoadSceneDatabase(model, "shared model"); }))
{
    static_assert(std::size(kLoadStages) == 25);
    SetMusicEmitters(std::make_unique<AudexMusicEmitters>());
    m_queries = std::make_unique<WorldQueries>(*this);
    m_checkPoint = std::make_unique<WorldCheckPoint>(*this);
    ++s_liveWorlds;
}

void World::SetMusicEmitters(std::unique_ptr<MusicEmitters> emitters)
{
    m_music.reset();
    m_musicEmitters = std::move(emitters);
    if (m_musicEmitters)
        m_music = std::make_unique<WorldMusic>(*this, *m_musicEmitters);
}

void World::UpdateAmbientMusic()
{
    ++m_ambientMusicUpdates;
    if (m_music)
        m_music->UpdateAmbientMusic();
}

World::~World()
{
    // The scene may outlive the world: its thermal-vision switch no longer reaches here.
    if (m_roomScene)
        m_roomScene->SetThermalVisionHook(nullptr);
    // Pool instances, cached lists and the managers above the world go before the objects they
    // point at.
    m_environment.reset();
    m_levelManagers.reset();
    // The rooms drop their hold on the objects; the scene layer's Clear below empties the scene
    // manager of the level (rooms and its hold on the world).
    ForgetRoomObjects();
    if (PostEffects* effects = PostEffects::s_instance)
        effects->EnableInfraEffect(false);
    m_lightSwitch.reset();
    // The level's own nodes leave the scene with it (tracers let go of their muzzles).
    if (m_bulletTraceManager)
        m_bulletTraceManager->RemoveBullets();
    for (lumora::scene::ISceneNode* node :
         {static_cast<lumora::scene::ISceneNode*>(m_curtainManager.get()),
          static_cast<lumora::scene::ISceneNode*>(m_bulletTraceManager.get()),
          static_cast<lumora::scene::ISceneNode*>(m_shadowManager.get())})
        if (node)
            node->remove();
    m_curtainManager.reset();
    m_bulletTraceManager.reset();
    m_shadowManager.reset();
    m_floorMap = nullptr;
    m_graphicalPool.reset();
    ClearMetatypeConditions();
    m_sunGlowNode = m_lensFlareNode = nullptr;
    m_sunGlow.reset();
    m_skyBox.reset();
    m_weatherBox.reset();
    m_gameObjectManager.reset();
    m_removedObjects.clear();
    m_coverZones.clear();
    m_perks.clear();
    m_mainScene.reset();
    m_dynamicScene.reset();
    m_startPoints[0].clear();
    m_startPoints[1].clear();
    m_spawnPointsMP.clear();
    m_lightScene.reset();
    m_awareness.reset();
    m_pathFinding.reset();
    m_pathFindingGrids.clear();
    m_physicalMap.reset();
    m_scene.Clear();
    CollisionMaterialTexture::FreeAllCollisionMaterialTextures();
    --s_liveWorlds;
}

void World::AdoptRemovedObject(GameObject* object)
{
    m_removedObjects.emplace_back(object);
}

int World::LiveCount()
{
    return s_liveWorlds;
}

bool World::Fail(std::string message)
{
    m_loadError = std::move(message);
    m_loadFailed = true;
    sys::println("World: cannot load the level: %s", m_loadError.c_str());
    return false;
}

int World::DerivedId(char const* suffix) const
{
    return level::IdOf(m_prefix + suffix);
}

std::unique_ptr<LevelSceneObject> World::LoadSceneDatabase(int id, char const* what)
{
    std::string error;
    std::unique_ptr<LevelSceneObject> object = m_scene.LoadSceneObject(id, what, error);
    if (!object)
        Fail(error);
    return object;
}

int World::Load(WorldDescriptor const& descriptor, bool fromCheckpoint)
{
    if (m_loadFailed)
        return kLoadFailed;
    if (descriptor.models.empty()) {
        Fail("level descriptor " + level::ResourceName(descriptor.ResId()) + ": no main scene database");
        return kLoadFailed;
    }
    m_prefix = level::NamePrefix(descriptor.models.front());
    level::LoadArenaScope arena;
    level::CheckedResourcesScope checked;
    for (Stage const& stage : s_stages) {
        if (stage.label <= m_loadStep)
            continue;
        if (stage.refresh)
            Application::LoadingRefreshCallback();
        m_loadStep = stage.label;
        if (!(this->*stage.run)(descriptor, fromCheckpoint))
            return kLoadFailed;
        return stage.label == s_stages[std::size(s_stages) - 1].label ? 1 : 0;
    }
    return 1;
}

bool World::StageStart(WorldDescriptor const& d, bool fromCheckpoint)
{
    m_isMultiplayer = d.multiplayer != 0;
    if (!fromCheckpoint)
        m_checkPointCooldown = -1;
    m_scene.SetLongDistanceClipValues(d.longDistanceClip != 0);
    return true;
}

bool World::StageMainScene(WorldDescriptor const& d, bool)
{
    m_mainScene = LoadSceneDatabase(d.models.front(), "main scene database");
    if (!m_mainScene)
        return false;
    if (!m_mainScene->m_batched) {
        m_mainScene->m_lighting = false;
        m_mainScene->m_fog = true;
    }
    return true;
}

bool World::StageRooms(WorldDescriptor const&, bool)
{
    std::string error;
    float const factor = m_isMultiplayer ? m_settings.lodFactorMP : m_settings.lodFactor;
    if (!m_scene.InitWorld(*this, factor, error) ||
        !m_scene.CreateRoomsAndPortalsFromFile(*m_mainScene, DerivedId("_room"), error))
        return Fail(error);
    // Rays, room looks and the objects' rooms walk the game scene's rooms when the layer has them.
    m_roomScene = m_scene.GetRoomScene();
    if (m_roomScene) {
        m_lodFactor = factor;
        m_roomScene->InitWorld(this, &m_lodFactor);
        m_roomScene->SetThermalVisionHook([this](bool on) { OnThermalVision(on); });
    }
    return true;
}

bool World::StageLightScene(WorldDescriptor const&, bool)
{
    int const id = DerivedId("_light_lsdb");
    if (id == -1)
        return true;
    m_lightScene = LoadSceneDatabase(id, "light scene database");
    if (!m_lightScene)
        return false;
    // Its lights light every room: they hang under the always-drawn node.
    if (lumora::scene::ISceneNode* root = m_lightScene->GetSceneNode())
        AddAlwaysDrawn(root);
    return true;
}

bool World::StageDynamicScene(WorldDescriptor const&, bool)
{
    int const id = DerivedId("_dynamic_lsdb");
    if (id == -1)
        return true;
    m_dynamicScene = LoadSceneDatabase(id, "dynamic scene database");
    if (!m_dynamicScene)
        return false;
    if (!m_dynamicScene->m_batched) {
        m_dynamicScene->m_lighting = false;
        m_dynamicScene->m_fog = true;
    }
    m_scene.CreateRoomsDynamic(*m_dynamicScene);
    return true;
}

bool World::StageWeatherBox(WorldDescriptor const& d, bool)
{
    if (!m_settings.weather || d.weatherBox == -1)
        return true;
    return AddWeatherBox(d.weatherBox, d.weatherBoxAngle);
}

bool World::AddWeatherBox(int model, int angle)
{
    m_weatherBox = LoadSceneDatabase(model, "weather box");
    if (m_weatherBox)
        SetUpBox(*m_weatherBox, angle, true, kWeatherBoxData);
    return m_weatherBox != nullptr;
}

bool World::StageRoomDescriptors(WorldDescriptor const& d, bool)
{
    m_lightmapFactor[0] = d.lightmapFactorX;
    m_lightmapFactor[1] = d.lightmapFactorY;
    m_lightmapFactor[2] = d.lightmapFactorZ;
    m_sunFactor[0] = static_cast<float>(d.sunFactorX) / 255.0f;
    m_sunFactor[1] = static_cast<float>(d.sunFactorY) / 255.0f;
    m_sunFactor[2] = static_cast<float>(d.sunFactorZ) / 255.0f;
    std::string error;
    if (!m_scene.CreateRoomsDescriptors(DerivedId("_wmap"), error))
        return Fail(error);
    return true;
}

bool World::StageIrradiance(WorldDescriptor const&, bool)
{
    int const id = DerivedId("_sh");
    std::string error;
    if (id != -1 && !m_scene.LoadIrradiance(id, error))
        return Fail(error);
    // A file the light manager cannot read leaves its default light (logged by the reader).
    if (LightManager* lights = GetLightManager(); lights && id != -1)
        lights->LoadIrradiance(id);
    return true;
}

LightManager* World::GetLightManager() const
{
    return m_roomScene ? m_roomScene->GetLightManager() : nullptr;
}

void World::RegisterPointLight(lumora::scene::ISceneNode const* node, lumora::core::vector3df const& colour)
{
    if (LightManager* lights = GetLightManager())
        lights->RegisterPointLight(node, colour);
}

void World::AddAlwaysDrawn(lumora::scene::ISceneNode* node) const
{
    if (lumora::scene::ISceneNode* always = m_roomScene ? m_roomScene->GetAlwaysRenderNode() : nullptr)
        always->addChild(boost::intrusive_ptr<lumora::scene::ISceneNode>(node));
}

void World::AddShared3DObject(int model, int maxCount, int renderFlags, bool flag)
{
    m_graphicalPool->AddShared3DObject(model, maxCount, renderFlags, flag, nullptr);
}

LevelSceneObject* World::GetShared3DObject(int model, GameObject* user)
{
    return m_graphicalPool->GetShared3DObject(model, user, nullptr);
}

void World::Release3DObject(int model, GameObject* user)
{
    m_graphicalPool->Release3DObject(model, user);
}

int World::SharedInstanceCount(int model) const
{
    return m_graphicalPool->InstanceCount(model);
}

bool World::StageSharedObjects(WorldDescriptor const& d, bool)
{
    for (Structs::WorldDescriptor::Shared const& shared : d.sharedObjects)
        for (int i = 0; i < shared.sharedCount && !m_loadFailed; ++i)
            AddShared3DObject(shared.sharedModel, shared.sharedCount, shared.sharedRenderFlags, shared.sharedFlag);
    return !m_loadFailed;
}

bool World::StageBatching(WorldDescriptor const&, bool)
{
    if (m_settings.nullDriver)
        return true;
    Application::LoadingRefreshCallback();
    m_scene.CompileBatch();
    m_scene.EnableFogOnBatch(true);
    m_scene.FreeRoomSceneNodes();
    m_mainScene.reset();
    return true;
}

bool World::StagePhysicalMap(WorldDescriptor const& d, bool)
{
    if (d.floors.empty())
        return Fail("level descriptor " + level::ResourceName(d.ResId()) + ": no floor collision scene");
    std::string error;
    m_physicalMap = m_scene.CreatePhysicalMap(d.floors.front(), error);
    if (!m_physicalMap)
        return Fail(error);
    SetFloorMap(m_scene.GetFloorMap(*m_physicalMap));
    return true;
}

bool World::StagePathFinding(WorldDescriptor const& d, bool)
{
    int const floors = std::max(0, m_physicalMap->GetNumFloors());
    m_pathFindingGrids.clear();
    m_pathFindingGrids.resize(static_cast<std::size_t>(floors));
    std::string const name = level::NamePrefix(d.floors.front()) + "_pf";
    int const id = level::IdOf(name);
    if (id == -1)
        return Fail("path-finding grids " + name + ": no such resource");
    LevelFile file(id, "path-finding grids");
    if (!file.Valid())
        return Fail(file.Error());
    LevelDataReader in = file.Reader();
    int const count = in.Int();
    if (in.Failed() || count < 0)
        return Fail("path-finding grids " + level::ResourceName(id) + ": damaged (count)");
    // One slot per floor: grids beyond the floors are left unread.
    if (count > floors)
        sys::println("World: %s holds %d grids for %d floors; the extra grids are ignored",
                     level::ResourceName(id).c_str(), count, floors);
    for (int i = 0; i < std::min(count, floors); ++i) {
        auto grid = std::make_unique<PathFindingGrid>(in);
        if (!grid->Valid())
            return Fail("path-finding grids " + level::ResourceName(id) + ": damaged (grid " + std::to_string(i) + ")");
        m_pathFindingGrids[static_cast<std::size_t>(i)] = std::move(grid);
    }
    SetPathFindingGrids(std::move(m_pathFindingGrids), d.stepHeight);
    // The game's characters read the level's grid and heights from their context, before the
    // objects load and initialise.
    CharacterContext& characters = CharacterContext::Default();
    characters.gridTileSize = GetPathFindingGrid(0) ? m_pathFinding->GetTileSize() : 0;
    // The level records no heights of their own for falls to death and slides: a drop deeper
    // than a step may kill, a slope steeper than one ends a slide.
    characters.fallHeightThreshold = characters.slideHeightLimit = d.stepHeight;
    characters.multiplayerMap = m_isMultiplayer;
    int chapterIndex = -1, sectionIndex = -1;
    characters.levelIndex =
        m_gameplay && m_gameplay->GetIndexesForWorld(m_gameplay->WorldToLoad(), chapterIndex, sectionIndex) ? chapterIndex : -1;
    return true;
}

void World::SetPathFindingGrids(std::vector<std::unique_ptr<PathFindingGrid>> grids, int maxStep)
{
    m_pathFinding.reset();
    m_pathFindingGrids = std::move(grids);
    std::vector<PathFindingGrid*> table;
    for (auto const& grid : m_pathFindingGrids)
        table.push_back(grid.get());
    m_pathFinding = std::make_unique<PathFinding>(static_cast<int>(table.size()), table.data(), maxStep);
}

PathFindingGrid const* World::GetPathFindingGrid(int floor) const
{
    if (floor < 0 || floor >= PathFindingGridCount())
        return nullptr;
    return m_pathFindingGrids[static_cast<std::size_t>(floor)].get();
}

bool World::StageCheckpointIndex(WorldDescriptor const& d, bool fromCheckpoint)
{
    if (fromCheckpoint && UsesCheckPointFile())
        m_checkPoint->LoadCheckPointFile(true);
    if (m_gameplay)
        m_gameplay->m_introActive = m_checkPointIndex <= 0 && d.locationInfoTime > 0;
    return true;
}

bool World::StageObjects(WorldDescriptor const& d, bool fromCheckpoint)
{
    if (fromCheckpoint && m_gameObjectManager)
        RestartObjects();
    else
        CreateGameObjectManager();
    if (!m_gameObjectManager->LoadMetatypes(GameObjectManager::kMetatypesResource))
        return Fail(m_gameObjectManager->Error());
    int const first = m_checkPointIndex >= 0 && m_checkPointIndex < static_cast<int>(d.checkPointObjectFiles.size())
                          ? d.checkPointObjectFiles[static_cast<std::size_t>(m_checkPointIndex)]
                          : -1;
    bool found = first == -1;
    GameObjectManager::FileLoadScope files(*m_gameObjectManager);
    for (std::int32_t file : d.objectFiles) {
        found = found || file == first;
        if (found && !m_gameObjectManager->Load(file))
            return Fail(m_gameObjectManager->Error());
    }
    if (m_settings.highDetail)
        for (std::int32_t file : d.highDetailObjectFiles)
            if (!m_gameObjectManager->Load(file))
                return Fail(m_gameObjectManager->Error());
    if (fromCheckpoint && m_checkPointIndex > 0)
        --m_checkPointIndex;
    return true;
}

bool World::StagePlayer(WorldDescriptor const& d, bool)
{
    GameObjectManager& objects = *m_gameObjectManager;
    if (m_isMultiplayer) {
        if (!objects.SpawnGameObject(d.playerMetatypeMP, nullptr))
            return Fail(objects.Error());
    } else {
        m_reserveObject = objects.SpawnGameObject(kReserveMetatype, nullptr);
        if (!m_reserveObject)
            return Fail(objects.Error());
        m_reserveObject->Unspawn(false);
    }
    skipCheckPointReset = false;
    m_player = nullptr;
    for (GameObject* object = objects.Head(); object && !m_player; object = object->m_next)
        if (object->IsCharacter() && object->IsMainCharacter())
            m_player = object;
    return true;
}

bool World::StagePools(WorldDescriptor const& d, bool)
{
    // The index outlives the stage: the initialisation looks the same objects up again.
    GameObjectList::NameIndexScope names(*m_gameObjectManager, true);
    GameObjectPool request;
    for (Structs::WorldDescriptor::Pool const& pool : d.objectPools)
        request.Request(pool.poolMetatype, pool.poolCount);
    m_pooledMetatype = d.pooledMetatype;
    request.Request(d.pooledMetatype, kPooledMinimum);
    // A level made without the surfaces' impact objects has none to pool.
    if (m_settings.effects)
        for (int metatype : kEffectPoolMetatypes)
            if (m_gameObjectManager->HasMetatype(metatype))
                request.Request(metatype, kPooledMinimum);
    // Each object reports its needs once: the level's first, then those the rounds make.
    auto const collect = [this](GameObjectPool& pool) { CollectGameObjectPool(pool); };
    // The level's own pools must all be made; what its objects ask beyond them is made as far as
    // the game can make that kind of object.
    GameObjectPool asked = request;
    auto const spawn = [this, &asked](int metatype, int count) {
        for (int i = 0; i < count; ++i) {
            if (m_gameObjectManager->SpawnGameObjectForPooling(metatype))
                continue;
            GameObjectPool::Entry const* entry = asked.Find(metatype);
            if (entry && i < entry->count)
                return false;
            sys::println("pools: %s; the objects asking for it go without", m_gameObjectManager->Error().c_str());
            return true;
        }
        return true;
    };
    if (!GameObjectPool::Fill(std::move(request), collect, spawn))
        return Fail(m_gameObjectManager->Error());
    return true;
}

void World::CollectGameObjectPool(GameObjectPool& pool)
{
    if (!m_gameObjectManager)
        return;
    // By index: the objects only tell what they need, the list stays as it is.
    std::vector<GameObject*> const& objects = m_gameObjectManager->InOrder();
    for (std::size_t i = 0, n = objects.size(); i < n; ++i) {
        GameObject* o = objects[i];
        if (!(o->m_status & GameObject::NEW))
            continue;
        o->CollectGameObjectPool(pool);
        o->m_status &= ~GameObject::NEW;
    }
}

void World::PreloadAnims()
{
    if (!m_gameObjectManager)
        return;
    std::vector<GameObject*> const& objects = m_gameObjectManager->InOrder();
    std::size_t const count = objects.size();
    // An interaction's actor: a character with a model whose animation prefix is the zone's
    // actor name (case aside); the player's zones play on his first-person arms.
    auto const actorOf = [](GameObject const* o, std::string const& name) {
        return o && (o->m_type == GameObject::kTypeCharacter || o->m_type == GameObject::kTypeVehicle) &&
               o->Get3DObject() && EqualsIgnoreCase(o->m_animPrefix, name);
    };
    // The player's first arms, and the possible actors in list order (a zone whose actor is
    // missing looks through these, not through every object of the level): one walk for both.
    // Only those with a model can be one, and no preload gives or takes a model: a level's
    // zones whose actor is missing do not each look at every character again.
    GameObject* arms = nullptr;
    std::vector<GameObject*> actors;
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* o = objects[i];
        if ((o->m_type == GameObject::kTypeCharacter || o->m_type == GameObject::kTypeVehicle) && o->Get3DObject())
            actors.push_back(o);
        else if (o->m_type == GameObject::kTypeFPArms && m_player && !arms && o->m_owner == m_player)
            arms = o;
    }
    GameObject* actor = nullptr;
    auto const preload = [&](GameObject* o) {
        auto* zone = o->m_type == GameObject::kTypeInteractionZone ? dynamic_cast<InteractionZone*>(o) : nullptr;
        if (!zone) {
            if (o->m_type != GameObject::kTypeInteractionZone)
                o->PreloadBaseAnimations();
            return;
        }
        if (zone->IsForPlayer()) {
            zone->PreloadAnimations(arms);
            return;
        }
        if (!actorOf(actor, zone->InteractionName())) {
            actor = nullptr;
            for (std::size_t i = 0; i < actors.size() && !actor; ++i)
                if (actorOf(actors[i], zone->InteractionName()))
                    actor = actors[i];
        }
        zone->PreloadAnimations(actor);
    };
    // Each object's animation usage is marked as the walk leaves it: no preload reads a model's
    // usage, so the marks come out as after all the preloads, in one walk less.
    for (std::size_t i = 0; i < count; ++i) {
        GameObject* o = objects[i];
        preload(o);
        o->InitAnimationUsage();
    }
}

bool World::StageAnimations(WorldDescriptor const&, bool)
{
    PreloadAnims();
    // Every animation the objects found so far is in its set: the sets learn their lengths.
    SceneAnimationSet::CompileAnimationSets();
    return true;
}

void World::ClearMetatypeConditions()
{
    m_metatypeConditions.clear();
    if (m_gameObjectManager)
        m_gameObjectManager->ClearCache();
}

void World::CacheMetatypeConditions(std::vector<GameObject*>* coverZones)
{
    ClearMetatypeConditions();
    // Cached in one walk of the objects, in this order.
    std::vector<std::unique_ptr<IterationConditionMetatype>> filters;
    auto const cache = [&filters](int metatype) {
        filters.push_back(std::make_unique<IterationConditionMetatype>(metatype));
    };
    cache(m_pooledMetatype);
    if (m_settings.effects)
        for (int metatype : kEffectPoolMetatypes)
            cache(metatype);
    for (int metatype : kPoolMetatypes)
        cache(metatype);
    std::vector<IterationConditionMetatype*> walked;
    for (auto const& filter : filters)
        walked.push_back(filter.get());
    auto const gather = [](GameObject& o, void* zones) {
        if (!o.IsUnspawned() && (o.m_type == GameObject::kTypeCoverZone || o.m_type == GameObject::kTypeInteractionZone ||
                                 o.m_type == GameObject::kTypeJumpDownZone))
            static_cast<std::vector<GameObject*>*>(zones)->push_back(&o);
    };
    if (coverZones)
        coverZones->clear();
    m_gameObjectManager->CreateCaches(walked.data(), walked.size(), coverZones ? +gather : nullptr, coverZones);
    for (auto& filter : filters) {
        int const metatype = filter->m_metatype;
        m_metatypeConditions[metatype] = std::move(filter);
    }
}

IterationConditionMetatype* World::GetMetatypeCondition(int metatype) const
{
    auto const found = m_metatypeConditions.find(metatype);
    return found == m_metatypeConditions.end() ? nullptr : found->second.get();
}

bool World::ReloadObjects(WorldDescriptor const& d)
{
    // The pools kept their objects through the restart: they are not filled again.
    if (!StageObjects(d, true) || !StagePlayer(d, true))
        return false;
    m_gameObjectManager->UnloadMetatypes();
    // The objects made again have fresh models: their animations are found again before play.
    PreloadAnims();
    return StageInitialisation(d, true);
}

bool World::StageInitialisation(WorldDescriptor const&, bool fromCheckpoint)
{
    GameObjectManager& objects = *m_gameObjectManager;
    GameObjectList::NameIndexScope names(objects);
    // Pooled objects kept through a restart were initialised by the load.
    objects.InitializeGameObjects(!fromCheckpoint);
    InitRooms();
    // The zones the characters take cover in, from the walk that caches the pools' metatypes.
    CacheMetatypeConditions(&m_coverZones);
    m_queries->CacheAllCharacters();
    m_queries->CacheForceActivateRoomObjs();
    // Looked up again after a restart: the objects were made anew.
    m_takedownRig = m_isMultiplayer ? nullptr : objects.GetGameObjectByName(kTakedownRigName);

    // The objects the filter takes, in list order, unspawned ones only when asked: one walk, not
    // one to count them and another to fill.
    auto const collect = [&objects](IterationCondition* filter, std::vector<GameObject*>& out, bool withUnspawned = false) {
        out.clear();
        for (GameObject* o : objects.InOrder())
            if ((withUnspawned || !o->IsUnspawned()) && filter->IsRespected(*o))
                out.push_back(o);
    };
    if (!m_isMultiplayer)
        return true;

    IterationConditionType spawnPoints(GameObject::kTypeSpawnPointMP);
    IterationConditionMetatype startMetatype(kStartPointMetatype);
    IterationConditionAnd startPoints;
    startPoints.Add(&spawnPoints);
    startPoints.Add(&startMetatype);
    std::vector<GameObject*> all;
    collect(&startPoints, all);
    for (GameObject* point : all) {
        auto const* record = dynamic_cast<Structs::SpawnPointMP const*>(point->Record());
        int const team = record ? record->Team() : -1;
        if (team == 0 || team == 1)
            m_startPoints[team].push_back(point);
    }
    IterationConditionMetatype perk[] = {IterationConditionMetatype(kPerkMetatypes[0]),
                                         IterationConditionMetatype(kPerkMetatypes[1]),
                                         IterationConditionMetatype(kPerkMetatypes[2]),
                                         IterationConditionMetatype(kPerkMetatypes[3])};
    IterationConditionOr perks;
    for (IterationConditionMetatype const& one : perk)
        perks.Add(&one);
    // The gadgets wait unspawned in their pools until a player places one: the list must hold
    // them from the start for a placed charge to be found.
    collect(&perks, m_perks, true);
    return true;
}

bool World::StageSkyBox(WorldDescriptor const& d, bool)
{
    if (d.skyBox == -1)
        return true;
    return AddSkyBox(d.skyBox, d.skyBoxAngle);
}

bool World::AddSkyBox(int model, int angle)
{
    m_skyBox = LoadSceneDatabase(model, "sky box");
    if (m_skyBox)
        SetUpBox(*m_skyBox, angle, true, kSkyBoxData);
    return m_skyBox != nullptr;
}

bool World::AddSunGlow(int model, int angle)
{
    m_sunGlowNode = m_lensFlareNode = nullptr;
    m_sunGlow = LoadSceneDatabase(model, "sun glow");
    if (!m_sunGlow)
        return false;
    SetUpBox(*m_sunGlow, angle, false, kSunGlowData);
    BindSunGlow();
    return true;
}

bool World::StageSunGlow(WorldDescriptor const& d, bool)
{
    if (d.sunGlow != -1 && !AddSunGlow(d.sunGlow, d.sunGlowAngle))
        return false;
    if (m_isMultiplayer)
        m_slaveMetatypeMP = m_gameObjectManager->FindMetatypeFromName((m_prefix + "SlaveMP00").c_str());
    m_gameObjectManager->UnloadMetatypes();
    return true;
}

bool World::StageSettings(WorldDescriptor const& d, bool)
{
    m_jumpDownHeight = d.jumpDownHeight;
    m_fallTestHeight1 = d.fallTestHeight1;
    m_fallTestHeight2 = d.fallTestHeight2;
    m_stepHeight = d.stepHeight;
    m_extraHeight = d.extraHeight;
    m_musicState.track = m_musicState.defaultTrack = d.music;
    return true;
}

bool World::StageSounds(WorldDescriptor const& d, bool)
{
    if (SoundManager* sound = SoundManager::s_instance) {
        sound->LoadDialogAISounds(d.dialogSoundBank, d.multiplayer == 1, false);
        sound->PauseAmbientSoundsUpdate(false);
        if (m_isMultiplayer)
            sound->LoadMultiplayerSounds();
    }
    m_teamBarks0 = d.teamBarks0;
    m_teamBarks1 = d.teamBarks1;
    return true;
}

bool World::StageEffectSounds(WorldDescriptor const& d, bool)
{
    // Loaded now so that the first step or impact does not stall on its data.
    static constexpr int kStepSounds[] = {6790, 6791, 6793, 6794, 6795};
    static constexpr int kImpactSounds[] = {6772, 6773, 6774, 6775, 6776};
    if (SoundManager* sound = SoundManager::s_instance) {
        if (m_settings.stepSounds)
            for (int id : kStepSounds)
                sound->LoadSound(id, true);
        for (int id : kImpactSounds)
            if (m_settings.effects || id == kImpactSounds[0])
                sound->LoadSound(id, true);
    }
    m_titleText = d.titleText;
    return true;
}

bool World::StageManagers(WorldDescriptor const& d, bool fromCheckpoint)
{
    // The portals' curtains draw from a node of the scene that always renders.
    // So do the bullet tracers and the blob shadows.
    if (m_roomScene && !m_bulletTraceManager) {
        m_bulletTraceManager = new BulletTraceManager(m_roomScene);
        AddAlwaysDrawn(m_bulletTraceManager.get());
    }
    if (m_settings.shadows && m_roomScene && !m_shadowManager) {
        m_shadowManager = new ShadowManager(m_roomScene);
        AddAlwaysDrawn(m_shadowManager.get());
    }
    if (m_settings.curtains && m_roomScene && !m_curtainManager) {
        m_curtainManager = new CurtainManager(m_roomScene);
        AddAlwaysDrawn(m_curtainManager.get());
    }
    if (!m_isMultiplayer && UsesCheckPointFile()) {
        LinkCheckPoint();
        if (fromCheckpoint)
            m_checkPoint->LoadCheckPointFile(false);
        else if (!skipCheckPointReset)
            m_checkPoint->SaveCheckPointFile(true, nullptr, false);
    }
    m_failTextCount = static_cast<int>(d.failTextIds.size());
    if (!d.failTextIds.empty() && d.failTextIds.front() != -1)
        m_failTexts = d.failTextIds;
    std::fill(std::begin(m_followers), std::end(m_followers), nullptr);
    m_followerCount = 0;
    m_queries->ResetKillCamParams();
    CreateAwarenessManager();
    m_levelManagers = LevelManagers::Make(*this, m_isMultiplayer);
    return true;
}

bool World::StageFinish(WorldDescriptor const& d, bool fromCheckpoint)
{
    m_lightSwitch = std::make_unique<LightSwitch>(this);
    if (PostEffects* effects = PostEffects::s_instance) {
        m_infraVision = d.infraVision != 0;
        effects->EnableInfraEffect(m_infraVision);
    }
    int const warmUp = chapter == kLongWarmUpChapter && fromCheckpoint ? 100 : 5;
    m_hiddenFrames = std::max(m_hiddenFrames, warmUp);
    m_time = 1;
    return true;
}

// ---- the frame ----

void World::Update(int dt)
{
    Trace(m_trace, "lights");
    m_scene.UnregisterAllLights();
    if (LightManager* lights = GetLightManager())
        lights->UnregisterAll();

    Trace(m_trace, "speed");
    if (std::fabs(m_speedFactorTarget - m_speedFactor) < 0.01f) {
        m_speedFactor = m_speedFactorTarget;
    } else {
        float const before = m_speedFactor;
        m_speedFactor += static_cast<float>(dt) / kStepMs * 0.5f * (m_speedFactorTarget - m_speedFactor);
        if ((before < m_speedFactorTarget) != (m_speedFactor < m_speedFactorTarget))
            m_speedFactor = m_speedFactorTarget;
    }
    bool const playerAlive = m_player != nullptr;
    m_frameTime = m_isMultiplayer && playerAlive ? dt : static_cast<int>(static_cast<float>(dt) * m_speedFactor);

    Trace(m_trace, "objectives");
    if (ObjectiveEngine* objectives = m_gameplay ? m_gameplay->GetObjectiveEngine() : nullptr) {
        if (objectives->GetRoot()) {
            if (objectives->HasCurrentObjectiveChanged() && objectives->m_hud)
                objectives->m_hud->SwitchObjective(objectives->GetObjective(-1));
            objectives->Update(m_frameTime);
        }
    }
    if (!m_gameplay || !m_gameplay->IsShowingIntroScreen()) {
        Trace(m_trace, "controls");
        UpdateControls(m_frameTime);
    }
    Trace(m_trace, "awareness");
    if (m_awareness)
        m_awareness->Update(m_frameTime);
    Trace(m_trace, "objects");
    if (m_gameObjectManager)
        m_gameObjectManager->UpdateGameObjects(m_frameTime);
    Trace(m_trace, "level managers");
    if (m_levelManagers)
        m_levelManagers->Update(m_frameTime);
    Trace(m_trace, "music");
    UpdateAmbientMusic();
    // Stopped timers stay put so they never wrap.
    for (int* timer : {&m_aiTimer1, &m_aiTimer2})
        if (*timer > 0)
            *timer -= dt;
    Trace(m_trace, "listener");
    UpdateListener(m_roomScene);
    // A shot-hit sound that has ended lets the next one play.
    if (!(m_shotState.hitSound == audex::EmitterHandle())) {
        audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
        if (!engine || !engine->IsPlaying(m_shotState.hitSound))
            m_shotState.hitSound = audex::EmitterHandle();
    }

    Trace(m_trace, "clock");
    m_previousTime = m_time;
    m_time += m_frameTime;
    ++m_frameCount;
    if (m_hiddenFrames > 0)
        --m_hiddenFrames;
    m_levelStats.playTime += static_cast<float>(m_frameTime) / 1000.0f;
    --m_checkPointCooldown;

    // A skipped cutscene runs on in the rooms next to the camera's as well.
    if (m_skippingCutscene && m_roomScene) {
        Trace(m_trace, "rooms");
        if (SceneRoom* room = m_roomScene->GetCameraRoom())
            for (int i = 0; i < room->GetNumPortals(); ++i)
                if (SceneRoom* next = room->GetPortal(i)->GetRoom())
                    next->Activate(nullptr);
    }

    if (m_lightSwitch) {
        Trace(m_trace, "light switch");
        m_lightSwitch->Update(dt);
    }

    if (m_settings.postEffects) {
        Trace(m_trace, "nuke");
        m_nukeEffectLevel += static_cast<float>(dt) * m_nukeEffectRate / 1000.0f;
        if (m_nukeEffectRate > 0 && m_nukeEffectLevel >= 1.2f) {
            m_nukeEffectRate = -0.25f;
            m_nukeEffectLevel = 1.0f;
            m_nukeFactor = 1.0f;
        } else if (m_nukeEffectRate < 0 && m_nukeEffectLevel <= 0) {
            EndNukeEffect();
        }
        m_nukeFactor = std::min(m_nukeEffectLevel, 1.0f);
        if (PostEffects* effects = PostEffects::s_instance)
            effects->SetNukeEffectFactor(m_nukeFactor);
    }
}

void World::EndNukeEffect()
{
    m_nukeEffectLevel = 0;
    m_nukeEffectRate = 0;
}

void World::UpdateControls(int dt)
{
    ++m_controlUpdates;
    GameplayHud* hud = m_gameplay ? m_gameplay->GetHud() : nullptr;
    // The overlays fade and follow the player's health even while he lies dead.
    if (hud)
        hud->RefreshOverlays(dt);
    if (hud && IsReallyStarted())
        hud->UpdatePlayerControls(dt, m_isMultiplayer);
}

void World::PrepareRender()
{
    if (m_time == m_lastPreparedTime)
        return;
    if (m_gameObjectManager)
        m_gameObjectManager->Synchronize3dObjects();
    UpdateFollowers();
    // The player's arms and weapon are blurred while he aims through a sight that asks for it.
    if (m_roomScene) {
        LevelCharacter const* player = AsLevelCharacter(m_player);
        m_roomScene->EnableOverlayDOF(player && player->IsAimingWithOverlayDOF());
    }
    ++m_prepareCount;
    m_lastPreparedTime = m_time;
}

void World::AddSpawnPointMP(SpawnPointMP* point)
{
    if (!point)
        return;
    if (int(m_spawnPointsMP.size()) >= kMaxSpawnPointsMP) {
        sys::println("World: more than %d multiplayer spawn points, %s left out", kMaxSpawnPointsMP, point->GetName() ? point->GetName() : "");
        return;
    }
    m_spawnPointsMP.push_back(point);
}

bool World::GameplayEventMP(Character* character, int id, GameObject* object)
{
    return m_matchRole && m_matchRole->GameplayEventMP(character, id, object);
}

bool World::GameplayEventMP(int id, GameObject* object)
{
    return m_matchRole && m_matchRole->GameplayEventMP(id, object);
}

bool World::ScriptGameplayEventMP(GameObject& source, int id)
{
    return m_matchRole && m_matchRole->ScriptGameplayEventMP(source, id);
}

void World::StopMpSounds()
{
    static constexpr int kModeSounds[] = {81, 5701, 5745};
    // The sabotage devices' alarm, which the match's devices sound.
    static constexpr int kSabotageSound = 383;
    SoundManager* sound = SoundManager::s_instance;
    if (!sound)
        return;
    for (int id : kModeSounds)
        sound->Stop(id, 0);
    if (m_matchRole)
        sound->Stop(kSabotageSound, 0);
}

AwarenessManager& World::CreateAwarenessManager()
{
    m_awareness = std::make_unique<AwarenessManager>(*this);
    return *m_awareness;
}

GameObjectManager& World::CreateGameObjectManager()
{
    // The objects go in bulk: nothing may still point at them.
    m_graphicalPool->ForgetUsers();
    ForgetObjects();
    m_gameObjectManager.reset();
    m_gameObjectManager = std::make_unique<GameObjectManager>(this);
    return *m_gameObjectManager;
}

void World::RestartObjects()
{
    // The pooled objects stay for the next attempt: they give their shared models back, to
    // borrow again when they respawn, as the deleted ones can no longer.
    m_graphicalPool->ForEachInstance([this](GraphicalPool::Instance& instance) {
        m_graphicalPool->Release3DObject(instance);
    });
    ForgetObjects();
    m_gameObjectManager->OnRestartCheckpoint(2);
}

void World::ForgetObjects()
{
    ClearMetatypeConditions();
    if (m_lightSwitch)
        m_lightSwitch->SetToObjectHeight(static_cast<GameObject const*>(nullptr));
    std::fill(std::begin(m_followers), std::end(m_followers), nullptr);
    m_followerCount = 0;
    m_player = m_reserveObject = m_allyState.character = m_cutsceneObject = m_takedownRig = nullptr;
    m_coverZones.clear();
    m_perks.clear();
    m_startPoints[0].clear();
    m_startPoints[1].clear();
    m_spawnPointsMP.clear();
    ForgetRoomObjects();
}

void World::UpdateFollowers()
{
    // An object out of play stays where it left, though it still follows.
    for (GameObject* follower : m_followers)
        if (follower && !follower->IsUnspawned())
            follower->UpdateFollower();
}

void World::AddFollower(GameObject* follower)
{
    for (GameObject*& slot : m_followers) {
        if (slot == follower)
            return;
    }
    // A slot whose object is out of play is free to take.
    for (GameObject*& slot : m_followers) {
        if (!slot || slot->IsUnspawned()) {
            m_followerCount += slot ? 0 : 1;
            slot = follower;
            return;
        }
    }
    std::fprintf(stderr, "world: more than %d followers, %s is not moved\n", kFollowerSlots,
                 follower->GetName() ? follower->GetName() : "an object");
}

void World::ForgetFollowerObject(GameObject const& object)
{
    // With none in use (a level's unload clears them first) there is nothing to look at.
    if (m_followerCount == 0)
        return;
    for (GameObject*& slot : m_followers) {
        if (slot == &object) {
            slot = nullptr;
            --m_followerCount;
        } else if (slot && slot->m_followObject == &object)
            slot->SetFollowObject(nullptr, 0);
    }
}

void World::RemoveFollower(GameObject* follower)
{
    if (!follower)
        return;
    for (GameObject*& slot : m_followers) {
        if (slot == follower) {
            slot = nullptr;
            --m_followerCount;
        }
    }
}

namespace {

bool IsFreePooled(GameObject const& o, int metatype)
{
    return o.m_metatype == metatype && (o.m_status & GameObject::POOLED) && o.IsUnspawned() && !o.m_owner;
}

} // namespace

GameObject* World::GetAvailableObject(int metatype) const
{
    if (!m_gameObjectManager)
        return nullptr;
    for (GameObject* o : m_gameObjectManager->InOrder())
        if (IsFreePooled(*o, metatype))
            return o;
    return nullptr;
}

int World::CountAvailableObjects(int metatype) const
{
    int count = 0;
    if (!m_gameObjectManager)
        return 0;
    for (GameObject* o : m_gameObjectManager->InOrder())
        if (IsFreePooled(*o, metatype))
            ++count;
    return count;
}

GameObject* World::GetAvailableOrOldestObject(int metatype)
{
    if (GameObject* free = GetAvailableObject(metatype))
        return free;
    GameObject* oldest = nullptr;
    std::vector<GameObject*> const none;
    for (GameObject* o : m_gameObjectManager ? m_gameObjectManager->InOrder() : none)
        if (o->m_metatype == metatype && (o->m_status & GameObject::POOLED) && !o->IsUnspawned() &&
            (!oldest || o->m_spawnTime < oldest->m_spawnTime))
            oldest = o;
    if (oldest) {
        oldest->Unspawn(false);
        // Its smoke and sparks do not fly on from where it was.
        if (LevelSceneObject* model = oldest->Get3DObject())
            model->KillAllParticles();
    }
    return oldest;
}

GameObject* World::GetFarthestBehindObject(int const* metatypes, int count)
{
    lumora::scene::ICameraSceneNode const* camera = m_roomScene ? m_roomScene->getActiveCamera().get() : nullptr;
    if (!camera || !m_gameObjectManager)
        return nullptr;
    WorldQueries queries(*this);
    queries.m_scene.cameraPosition = camera->getAbsolutePosition();
    queries.m_scene.cameraTarget = camera->getTarget();
    return queries.GetFarthestBehindObject(metatypes, count);
}

void World::ActivateGrenadeDest(bool on)
{
    WorldQueries(*this).ActivateGrenadeDest(on);
}

bool World::GetGrenadeDestination(lumora::core::vector3df& position) const
{
    GameObject const* marker = m_grenadeMarker.shown;
    if (!marker || marker->IsUnspawned() || !(marker->m_flags & GameObject::VISIBLE))
        return false;
    position = marker->GetPosition();
    return true;
}

void World::UpdateGrenadeDestPos(int x, int y)
{
    WorldQueries queries(*this);
    CustomSceneManager* scene = m_roomScene;
    lumora::scene::ICameraSceneNode* camera = scene ? scene->getActiveCamera().get() : nullptr;
    lumora::scene::ISceneCollisionManager* collision = scene ? scene->getSceneCollisionManager() : nullptr;
    if (camera && collision) {
        if (lumora::video::IRenderTarget const* target = scene->getVideoDriver() ? scene->getVideoDriver()->getCurrentRenderTarget() : nullptr) {
            queries.m_scene.screenWidth = target->getViewport().getWidth();
            queries.m_scene.screenHeight = target->getViewport().getHeight();
        }
        queries.m_scene.screenRay = [collision, camera](int px, int py, WorldQueries::vec3& start, WorldQueries::vec3& end) {
            lumora::core::line3df const line = collision->getRayFromScreenCoordinates({px, py}, camera);
            start = line.start;
            end = line.end;
        };
        queries.m_scene.collideRay = [this](GameObject* from, WorldQueries::vec3 const& start, WorldQueries::vec3 const& direction, IterationCondition* filter) {
            PhysicalMap::CollisionResult const hit = CollideRay(from, start, direction, filter, nullptr, true);
            WorldQueries::RayHit r;
            r.hit = hit.m_distance > 0.0f;
            r.distance = hit.m_distance;
            r.point = hit.m_position;
            r.object = hit.m_type == PhysicalMap::CollisionResult::k_object ? static_cast<GameObject*>(hit.m_owner) : nullptr;
            return r;
        };
    }
    queries.UpdateGrenadeDestPos(x, y);
}

void World::PrepareRenderForCameraDependentObjects()
{
    if (m_updateAfterProcessedCamera)
        m_updateAfterProcessedCamera();
    // The look follows the camera's room: without the game scene's rooms there is none to follow.
    if (!m_roomScene)
        return;
    if (!m_environment || m_environmentScene != m_roomScene) {
        m_environment = std::make_unique<WorldEnvironment>(*this, *m_roomScene);
        m_environmentScene = m_roomScene;
        // The sun hides behind whatever a ray from the camera meets first.
        m_environment->m_castRay = [this](lumora::core::vector3df const& start, lumora::core::vector3df const& ray,
                                          lumora::core::triangle3df& hit) {
            PhysicalMap::CollisionResult const result = CollideRay(nullptr, start, ray, nullptr, nullptr, true);
            if (result.m_distance <= 0.0f)
                return false;
            hit = result.m_triangle;
            return true;
        };
    }
    m_environment->m_sunRoot = m_sunGlow ? m_sunGlow->GetSceneNode() : nullptr;
    m_environment->m_sunGlowNode = m_sunGlowNode;
    m_environment->m_lensFlareNode = m_lensFlareNode;
    m_environment->m_skyBox = m_skyBox.get();
    m_environment->m_weatherBox = m_weatherBox.get();
    m_environment->m_sun.enabled = m_sunGlowEnabled;
    m_environment->UpdateRoomDescriptor();
    UpdateBoxes(m_frameTime);
    m_environment->UpdateSunGlow(m_frameTime);
}

void World::OnThermalVision(bool on)
{
    m_sunGlowEnabled = !on;
    if (m_skyBox && !m_skyBox->m_batched)
        m_skyBox->SetLighting(on);
}

void World::SetUpBox(LevelSceneObject& box, int angle, bool animate, int gameData)
{
    box.EnableGameData(gameData);
    if (!box.m_batched)
        box.m_lighting = false;
    if (animate)
        box.SwitchAnim(0, 0);
    LevelSceneObject::Place place = box.GetPlace();
    // The box's root turns by the angle the engine's way; a level object's heading turns the
    // other way round.
    place.rotation[1] = -static_cast<float>(angle) * std::numbers::pi_v<float> / 180.0f;
    box.SetPlace(place);
    m_scene.AddCameraBound(box);
}

void World::BindSunGlow()
{
    m_sunGlowNode = m_lensFlareNode = nullptr;
    lumora::scene::ISceneNode* root = m_sunGlow ? m_sunGlow->GetSceneNode() : nullptr;
    if (!root)
        return;
    m_sunGlowNode = root->getSceneNodeFromName("sunGlow").get();
    m_lensFlareNode = root->getSceneNodeFromName("lensFlare").get();
    // The glow and its flares are drawn behind everything else of the frame.
    std::vector<boost::intrusive_ptr<lumora::scene::ISceneNode>> meshes;
    root->getSceneNodesFromType(static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daem")), meshes);
    for (boost::intrusive_ptr<lumora::scene::ISceneNode> const& mesh : meshes)
        if (mesh.get() != root)
            mesh->setRenderingLayer(kSunGlowLayer);
}

void World::UpdateBoxes(int dt)
{
    lumora::scene::ICameraSceneNode const* camera = m_roomScene ? m_roomScene->getActiveCamera().get() : nullptr;
    lumora::core::vector3df const eye = camera ? camera->getAbsolutePosition() : lumora::core::vector3df();
    // The sky stands at the room's sky height above the camera (the look put it there); the
    // weather surrounds the camera.
    if (m_skyBox) {
        m_skyBox->Update(dt);
        LevelSceneObject::Place place = m_skyBox->GetPlace();
        place.position[0] += eye.X;
        place.position[1] += eye.Y;
        place.position[2] += eye.Z;
        m_skyBox->SetPlace(place);
    }
    if (m_weatherBox) {
        m_weatherBox->Update(dt);
        LevelSceneObject::Place place = m_weatherBox->GetPlace();
        place.position[0] = eye.X;
        place.position[1] = eye.Y;
        place.position[2] = eye.Z;
        m_weatherBox->SetPlace(place);
    }
}

bool World::UsesCheckPointFile() const
{
    // The checkpoint belongs with the player's saved game: without the game's settings (a level
    // loaded on its own) nothing is read or written.
    return GameSettings::GetInstance() != nullptr;
}

void World::LinkCheckPoint()
{
    WorldCheckPoint::Links& links = m_checkPoint->m_links;
    links.settings = GameSettings::GetInstance();
    links.music = m_music.get();
    links.queries = m_queries.get();
    links.sun = m_environment ? &m_environment->m_sun : nullptr;
    links.gameplay = m_gameplay;
    // The game's HUD keeps the view's look limits and its element states in the checkpoint.
    links.hud = m_gameplay ? dynamic_cast<CheckPointHud*>(m_gameplay->GetHud()) : nullptr;
    links.objectives = m_gameplay ? m_gameplay->GetObjectiveEngine() : nullptr;
    links.screenEffects = m_gameplay ? &m_gameplay->GetScreenEffects() : nullptr;
    int chapterIndex = -1, sectionIndex = -1;
    if (m_gameplay && m_gameplay->GetIndexesForWorld(m_gameplay->WorldToLoad(), chapterIndex, sectionIndex)) {
        m_checkPoint->m_chapter = chapterIndex;
        m_checkPoint->m_section = sectionIndex;
    }
}

bool World::SaveCheckPoint(bool levelStart, GameObject* at, bool force)
{
    if (!UsesCheckPointFile())
        return false;
    LinkCheckPoint();
    bool const saved = m_checkPoint->SaveCheckPointFile(levelStart, at, force);
    if (!m_isMultiplayer)
        if (PlayerProfileLocal* profile = GameSettings::GetInstance()->GetPlayerProfileLocal())
            profile->AddCredits(0);
    return saved;
}

ObjectiveEngine* World::GetObjectiveEngine() const
{
    return m_gameplay ? m_gameplay->GetObjectiveEngine() : nullptr;
}

bool World::ReloadCheckpoint(WorldDescriptor const& descriptor)
{
    LinkCheckPoint();
    // The character side and the awareness records let go of the objects about to be made again.
    if (m_levelManagers)
        m_levelManagers->OnRestartCheckpoint();
    if (m_awareness)
        m_awareness->ClearInfos();
    return m_checkPoint->ReloadCheckpoint(descriptor);
}

void World::Start()
{
    m_scene.SetActiveCamera(true);
    // Thermal vision left on (a gunship's or a sight's) does not carry into a level of normal sight.
    if (!m_infraVision && m_roomScene)
        m_roomScene->EnableThermalVision(false);
    // The loading screen put the HUD behind a menu; a match keeps its lobby menu up.
    if (m_isMultiplayer)
        StartMP();
    if (GameplayHud* hud = m_gameplay ? m_gameplay->GetHud() : nullptr) {
        hud->SetInInGameMenu(m_isMultiplayer);
        if (!m_isMultiplayer)
            hud->PreloadGameplayGlyphs();
    }
    m_hiddenFrames = std::max(m_hiddenFrames, 3);
}

void World::FailMission(bool failed, int textId)
{
    // The fail menu comes up over the normal view, not through the sights.
    if (auto* player = dynamic_cast<Character*>(m_player); player && player->IsAlive())
        player->ExitIronSight(0);
    m_missionFailed = failed;
    if (textId >= 0)
        SetFailTextId(textId);
}

int World::GetFailTextId() const
{
    if (m_failTextId < 0 || m_failTextId >= static_cast<int>(m_failTexts.size()))
        return -1;
    return m_failTexts[static_cast<std::size_t>(m_failTextId)];
}
