/*
 * Keeps the animation clocks, named nodes and place of a level's models, and checks the resources
 * a level names, without drawing anything. LoadSceneObject turns a checked resource id into a
 * LevelSceneObject, and both Add3DObject and CreatePhysicalMap go through it; the caller owns what
 * they return. A switch picks an animation and the updates then move its clock, with lengths asked
 * of the virtual GetAnimLength. Nodes are numbered from 1 in the order they were added, 0 being
 * the root, so node n sits at n - 1 in m_nodes.
 */
#include "World/WorldScene.h"

#include "World/LevelData/LevelResource.h"

#include "Effects/LightManager.h"
#include "Scene/Manager/CustomSceneManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// A plain int without a lock: models must be created and destroyed on one thread for the count to
// hold.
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

// Restarts the clock even for the animation already playing, and turns looping back on, so
// SetAnimLoopEnabled(false) has to come after the switch.
void LevelSceneObject::SwitchAnim(int anim, int blendMs)
{
    m_currentAnim = anim < 0 ? -1 : anim;
    m_animTime = 0;
    m_blendTime = blendMs;
    m_animLoop = true;
}

bool LevelSceneObject::Update(int dt)
{
    if (m_currentAnim < 0 || dt <= 0)
        return false;
    int const length = GetAnimLength(m_currentAnim);
    if (length <= 0)
        return false;
    // Summed in 64 bits so that a huge dt cannot overflow before the clamp or the modulo.
    std::int64_t const time = std::int64_t{m_animTime} + dt;
    // With a length of 1000, a clock at 990 and a dt of 30, a one-shot stops at 999 and a loop
    // goes on at 20 and returns true. A one-shot returns false even at its end; IsAnimFinished
    // tells that.
    if (!m_animLoop) {
        m_animTime = static_cast<int>(std::min<std::int64_t>(time, length - 1));
        return false;
    }
    m_animTime = static_cast<int>(time % length);
    return time >= length;
}

int LevelSceneObject::FindNode(char const* name) const
{
    if (!name || !*name)
        return kRootNode;
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].name == name)
            return static_cast<int>(i) + 1;
    return -1;
}

int LevelSceneObject::FindNodeByPrefix(char const* prefix) const
{
    if (!prefix || !*prefix)
        return kRootNode;
    // The last match, as the scene layer's search of the model's tree answers.
    std::string_view const p(prefix);
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
    // without wrapping. substr cuts at the end of a name shorter than the prefix, which then
    // simply differs.
    for (std::size_t i = m_nodes.size(); i-- > 0;)
        if (std::string_view(m_nodes[i].name).substr(0, p.size()) == p)
            return static_cast<int>(i) + 1;
    return -1;
}

// Only yaw and position of the place count here, not pitch, roll or scale. An unknown node, -1
// included, has the identity as its relative transform and so yields the root's place.
LevelSceneObject::matrix4 LevelSceneObject::GetNodeAbsolute(int node) const
{
    matrix4 root;
    float const c = std::cos(m_place.rotation[1]), s = std::sin(m_place.rotation[1]);
    root[0] = c;
    root[2] = s;
    root[8] = -s;
    root[10] = c;
    root.setTranslation({m_place.position[0], m_place.position[1], m_place.position[2]});
    return root * GetNodeRelative(node);
}

LevelSceneObject::matrix4 LevelSceneObject::GetNodeRelative(int node) const
{
    if (node <= kRootNode || node > static_cast<int>(m_nodes.size()))
        return matrix4();
    return m_nodes[static_cast<std::size_t>(node) - 1].local;
}

void LevelSceneObject::SetNodeTurn(int node, lumora::core::quaternion const& turn)
{
    if (node > kRootNode && node <= static_cast<int>(m_nodes.size()))
        m_nodes[static_cast<std::size_t>(node) - 1].turn = turn;
}

lumora::core::quaternion LevelSceneObject::GetNodeTurn(int node) const
{
    if (node <= kRootNode || node > static_cast<int>(m_nodes.size()))
        return {};
    return m_nodes[static_cast<std::size_t>(node) - 1].turn;
}

// FindNode gives the root for a null or empty name, so neither branch stores one. A known node
// keeps its turn, and a new one goes to the end, so numbers already handed out stay valid. An
// overriding FindNode must number nodes as m_nodes does.
void LevelSceneObject::SetNode(char const* name, matrix4 const& local)
{
    int const found = FindNode(name);
    if (found > kRootNode)
        m_nodes[static_cast<std::size_t>(found) - 1].local = local;
    else if (name && *name)
        m_nodes.push_back({name, local, {}});
}

void LevelSceneObject::SwitchBackgroundAnim(int anim, int blendMs)
{
    m_backgroundAnim = anim < 0 ? -1 : anim;
    m_backgroundBlendTime = blendMs;
}

bool LevelSceneObject::UpdateBackgroundAnim(float dt)
{
    if (m_backgroundAnim < 0 || !(dt > 0.0f))
        return false;
    m_backgroundAnimTime += dt;
    int const length = GetAnimLength(m_backgroundAnim);
    if (length <= 0 || m_backgroundAnimTime < static_cast<float>(length))
        return false;
    // A time of 900 carried into a cycle of 600 becomes 910 after a dt of 10, wraps to 310 and
    // reports a wrap.
    m_backgroundAnimTime = std::fmod(m_backgroundAnimTime, static_cast<float>(length));
    return true;
}

bool LevelSceneObject::IsAnimFinished() const
{
    if (m_currentAnim < 0)
        return true;
    int const length = GetAnimLength(m_currentAnim);
    // The limit matches the clamp in Update, which never lets a one-shot pass length - 1. An
    // unknown length counts as finished, as its clock would never move.
    return !m_animLoop && (length <= 0 || m_animTime >= length - 1);
}

WorldScene::~WorldScene() = default;

std::unique_ptr<LevelSceneObject> WorldScene::Add3DObject(int meshId)
{
    std::string error;
    std::unique_ptr<LevelSceneObject> object = LoadSceneObject(meshId, "object model", error);
    if (!object)
        std::fprintf(stderr, "world scene: %s\n", error.c_str());
    return object;
}

float WorldScene::GetDistanceSQForLOD(LevelSceneObject const& model) const
{
    if (!m_activeCamera)
        return -1.0f;
    float const* p = model.GetPlace().position;
    return lumora::core::vector3df(p[0], p[1], p[2]).getDistanceFromSQ(m_cameraPosition);
}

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
    // With -1 there is no file to check, and error stays untouched.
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

// The world is only borrowed, so its pointer is dropped, not deleted; the models belong to their
// holders and are not freed here.
void WorldScene::Clear()
{
    m_activeCamera = false;
    m_batchCompiled = false;
    m_world = nullptr;
}

// Has to run before the objects register their lights for the new frame, or it would drop those
// too. Without a scene or a light manager it does nothing.
void WorldScene::UnregisterAllLights()
{
    CustomSceneManager* scene = GetRoomScene() ? GetRoomScene() : GetSceneManager();
    if (LightManager* lights = scene ? scene->GetLightManager() : nullptr)
        lights->UnregisterAll();
}
