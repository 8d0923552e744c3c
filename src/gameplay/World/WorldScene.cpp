#include "World/WorldScene.h"

#include "World/LevelResource.h"

namespace {

int s_liveSceneObjects = 0;

} // namespace

LevelSceneObject::LevelSceneObject(int resId) : m_resId(resId)
{
    ++s_liveSceneObjects;
}

LevelSceneObject::~LevelSceneObject()
{
    --s_liveSceneObjects;
}

int LevelSceneObject::LiveCount()
{
    return s_liveSceneObjects;
}

WorldScene::~WorldScene() = default;

std::unique_ptr<LevelSceneObject> WorldScene::LoadSceneObject(int resId, char const* what, std::string& error)
{
    if (!level::CheckResource(resId, what, error))
        return nullptr;
    return std::make_unique<LevelSceneObject>(resId);
}

bool WorldScene::InitWorld(World& world, float, std::string&)
{
    m_world = &world;
    return true;
}

bool WorldScene::CreateRoomsAndPortalsFromFile(LevelSceneObject&, int roomId, std::string& error)
{
    return roomId == -1 || level::CheckResource(roomId, "room file", error);
}

bool WorldScene::CreateRoomsDescriptors(int wmapId, std::string& error)
{
    return wmapId == -1 || level::CheckResource(wmapId, "room descriptor file", error);
}

bool WorldScene::LoadIrradiance(int id, std::string& error)
{
    return level::CheckResource(id, "irradiance file", error);
}

std::unique_ptr<LevelSceneObject> WorldScene::CreatePhysicalMap(int floorId, std::string& error)
{
    return LoadSceneObject(floorId, "floor collision scene", error);
}

void WorldScene::Clear()
{
    m_activeCamera = false;
    m_batchCompiled = false;
    m_world = nullptr;
}
