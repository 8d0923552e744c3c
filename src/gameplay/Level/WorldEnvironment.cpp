#include "Level/WorldEnvironment.h"

#include "Scene/CustomSceneManager.h"
#include "Scene/SceneObject.h"
#include "Scene/ScenePortal.h"
#include "Scene/SceneRoom.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>

WorldEnvironment::WorldEnvironment(World& world, CustomSceneManager& manager) : m_world(world), m_manager(manager) {}

void WorldEnvironment::UpdateRoomDescriptor()
{
    SceneRoom const* room = m_manager.GetCameraRoom();
    if (!room || !room->GetDescriptor())
        return;
    lumora::scene::ICameraSceneNode const* camera = m_manager.getActiveCamera().get();
    lumora::core::vector3df const eye = camera ? camera->getAbsolutePosition() : lumora::core::vector3df(0, 0, 0);
    float distanceSq = 0.0f;
    ScenePortal const* portal = room->FindClosestPortal(eye, distanceSq);
    SceneRoom const* beyond = portal ? portal->GetRoom() : nullptr;
    Structs::RoomDescriptor const* other = beyond ? beyond->GetDescriptor() : nullptr;
    m_current = &RoomLook::Choose(*room->GetDescriptor(), other, distanceSq, m_blend);
    ApplyRoomDescriptor(*m_current);
}

void WorldEnvironment::ApplyRoomDescriptor(Structs::RoomDescriptor const& d)
{
    m_applied = RoomLook::FromDescriptor(d, m_world.m_nukeEffectLevel, m_world.m_nukeEffectRate);
    if (lumora::video::IVideoDriver* driver = m_manager.getVideoDriver())
        m_applied.Apply(*driver, &m_manager);
    if (m_weatherBox && m_weatherBox->GetCurrentAnim() != m_applied.weatherAnim)
        m_weatherBox->SwitchAnim(m_applied.weatherAnim, 0);
    if (m_skyBox) {
        LevelSceneObject::Place place = m_skyBox->GetPlace();
        place.position[0] = 0.0f;
        place.position[1] = static_cast<float>(m_applied.skyHeight);
        place.position[2] = 0.0f;
        m_skyBox->SetPlace(place);
    }
    std::copy(std::begin(m_world.m_lightmapFactor), std::end(m_world.m_lightmapFactor), SceneObject::c_lightmapFactor);
}

void WorldEnvironment::UpdateExposure(int dt, float strength)
{
    int const brightness = m_current ? m_current->words[Structs::RoomDescriptor::k_curtainLevel] : 0;
    m_sun.Expose(dt, brightness, strength, m_world.m_sunFactor, SceneObject::c_sunFactor);
}
