/*
 * Works out what the camera's room and the sun do to the picture each frame and pushes it to the
 * video driver, the camera-bound boxes and the sun's nodes. UpdateRoomDescriptor chooses a look
 * and hands it to ApplyRoomDescriptor, remembering the choice in m_current. UpdateSunGlow finds
 * how much of the sun can be seen and ends in UpdateExposure, which reads the brightness from
 * m_current. The room step therefore has to come first in a frame, or the exposure follows the
 * room of the frame before. The lightmap and sun factors go into static members of SceneObject,
 * shared by the whole scene.
 */
#include "Level/WorldEnvironment.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include "vnf/base/FourCC.h"

#include <algorithm>
#include <cstdint>

WorldEnvironment::WorldEnvironment(World& world, CustomSceneManager& manager) : m_world(world), m_manager(manager) {}

void WorldEnvironment::UpdateRoomDescriptor()
{
    SceneRoom const* room = m_manager.GetCameraRoom();
    if (!room || !room->GetDescriptor())
        return;
    lumora::scene::ICameraSceneNode const* camera = m_manager.getActiveCamera().get();
    lumora::core::vector3df const eye = camera ? camera->getAbsolutePosition() : lumora::core::vector3df(0, 0, 0);
    float distanceSq = 0.0f;
    // Without a portal there is no other descriptor and distanceSq keeps its 0, so Choose has to
    // go by the null pointer and not by the distance.
    ScenePortal const* portal = room->FindClosestPortal(eye, distanceSq);
    SceneRoom const* beyond = portal ? portal->GetRoom() : nullptr;
    Structs::RoomDescriptor const* other = beyond ? beyond->GetDescriptor() : nullptr;
    // Only the address is kept. A blend is built in the member m_blend and not in a local, so that
    // m_current is still valid when UpdateExposure reads it later.
    m_current = &RoomLook::Choose(*room->GetDescriptor(), other, distanceSq, m_blend);
    ApplyRoomDescriptor(*m_current);
}

void WorldEnvironment::ApplyRoomDescriptor(Structs::RoomDescriptor const& d)
{
    // The nuke effect's level and rate go into the look, so a descriptor that has not changed must
    // still be applied again while the effect runs.
    m_applied = RoomLook::FromDescriptor(d, m_world.GetNukeEffectLevel(), m_world.GetNukeEffectRate());
    if (lumora::video::IVideoDriver* driver = m_manager.getVideoDriver())
        m_applied.Apply(*driver, &m_manager);
    if (m_weatherBox && m_weatherBox->GetCurrentAnim() != m_applied.weatherAnim)
        m_weatherBox->SwitchAnim(m_applied.weatherAnim, 0);
    if (m_skyBox) {
        // The place is read, changed and written back whole, so whatever it holds besides the
        // position is kept.
        LevelSceneObject::Place place = m_skyBox->GetPlace();
        place.position[0] = 0.0f;
        place.position[1] = static_cast<float>(m_applied.skyHeight);
        place.position[2] = 0.0f;
        m_skyBox->SetPlace(place);
    }
    std::copy_n(m_world.GetLightmapFactor(), 3, SceneObject::c_lightmapFactor);
}

void WorldEnvironment::UpdateExposure(int dt, float strength)
{
    int const brightness = m_current ? m_current->words[Structs::RoomDescriptor::k_curtainLevel] : 0;
    m_sun.Expose(dt, brightness, strength, m_world.GetSunFactor(), SceneObject::c_sunFactor);
}

namespace {

constexpr std::uint32_t kFlareType = vnf::FourCC("daeb");
constexpr float kFlareDistance = 1000.0f;

// Reaches the whole tree below node but does not scale node itself. The scale is set and not
// multiplied, so calling this each frame does not add up.
void ScaleFlares(lumora::scene::ISceneNode* node, float scale)
{
    for (lumora::scene::ISceneNode const& child : node->getChildren()) {
        // The list hands out const nodes; the nodes themselves are the tree's to change.
        auto& each = const_cast<lumora::scene::ISceneNode&>(child);
        if (static_cast<std::uint32_t>(each.getType()) == kFlareType)
            each.setScale(lumora::core::vector3df(scale, scale, scale));
        ScaleFlares(&each, scale);
    }
}

lumora::video::SColor Grey(float level)
{
    // The clamp comes before the cast because a negative float has no defined unsigned value.
    // 127.5 becomes 127 and 300 becomes 255.
    auto const g = static_cast<std::uint32_t>(std::clamp(level, 0.0f, 255.0f));
    return lumora::video::SColor(255, g, g, g);
}

} // namespace

void WorldEnvironment::UpdateSunGlow(int dt)
{
    lumora::scene::ICameraSceneNode const* camera = m_manager.getActiveCamera().get();
    if (!m_sunRoot || !m_sunGlowNode || !camera)
        return;
    lumora::core::vector3df const eye = camera->getAbsolutePosition();
    // The last frame may have hidden the root. It is shown and moved to the eye before the update,
    // so that the glow node's absolute position belongs to this frame's camera; the strength
    // decides further down whether it stays visible.
    m_sunRoot->setVisible(true);
    m_sunRoot->setPosition(eye);
    m_sunRoot->updateAbsolutePosition(true);

    lumora::core::vector3df const sun = m_sunGlowNode->getAbsolutePosition();
    // The ray is as long as the camera's far distance, so something beyond what the camera draws
    // does not hide the sun.
    lumora::core::vector3df const ray = (sun - eye).normalize() * camera->getFarValue();
    // The test only sets the target. Ease runs in every frame and moves the glow towards it, so
    // the frames between two tests still fade smoothly.
    if (m_world.GetFrameCount() % SunGlow::kTestFrames == 0) {
        // The remembered triangle is tried first because it spares the ray through the rooms while
        // the same thing stays in front of the sun.
        if (m_sun.OccluderHides(eye, ray)) {
            m_sun.target = 0.0f;
        } else {
            lumora::core::triangle3df hit;
            // Without m_castRay the sun counts as unhidden.
            if (m_castRay && m_castRay(eye, ray, hit)) {
                m_sun.occluder[0] = hit.pointA;
                m_sun.occluder[1] = hit.pointB;
                m_sun.occluder[2] = hit.pointC;
                m_sun.target = 0.0f;
            } else {
                m_sun.ForgetOccluder();
                m_sun.target = 1.0f;
            }
        }
    }
    m_sun.Ease(dt);

    // The sun's point on the screen through the camera.
    lumora::core::matrix4 viewProjection = camera->getProjectionMatrix();
    viewProjection *= camera->getViewMatrix();
    float const* m = viewProjection.pointer();
    // Translation sits in elements 12 to 14 of the matrix, so the fourth row, which gives w, is 3,
    // 7, 11 and 15. A w of 0 or less means the sun is not in front of the camera, and dividing by
    // it would fail or mirror the point onto the screen.
    float const w = m[3] * sun.X + m[7] * sun.Y + m[11] * sun.Z + m[15];
    bool const projects = w > 0.0f;
    float const hw = static_cast<float>(m_screenWidth) * 0.5f, hh = static_cast<float>(m_screenHeight) * 0.5f;
    float x = 0.0f, y = 0.0f;
    if (projects) {
        // Maps -1..1 to pixels. On a 1024 by 600 screen a quotient of 0.5 gives x = 512 + 256 =
        // 768 and y = 300 - 150 = 150, as y grows downwards on the screen.
        x = hw + hw * (m[0] * sun.X + m[4] * sun.Y + m[8] * sun.Z + m[12]) / w;
        y = hh - hh * (m[1] * sun.X + m[5] * sun.Y + m[9] * sun.Z + m[13]) / w;
    }
    SunGlow::ScreenFade const fade = SunGlow::Fade(projects, x, y, static_cast<float>(m_screenWidth),
                                                   static_cast<float>(m_screenHeight));
    m_strength = m_sun.Strength(fade);
    m_sunRoot->setVisible(SunGlow::Shown(m_strength));
    if (m_sunRoot->isVisible()) {
        float const scale = SunGlow::GlowScale(m_strength);
        m_sunGlowNode->setScale(lumora::core::vector3df(scale, scale, scale));
        SceneObject::OverrideVertexColor(m_sunGlowNode, Grey(static_cast<float>(SunGlow::GlowGrey(m_strength))));
    }
    if (m_lensFlareNode) {
        lumora::core::vector3df const view = (camera->getTarget() - eye).normalize();
        // The position is relative to the root, which stands at the eye, so the flare hangs
        // kFlareDistance in front of the camera along its view.
        m_lensFlareNode->setPosition(view * kFlareDistance);
        SceneObject::OverrideVertexColor(m_lensFlareNode, Grey(255.0f * m_strength));
        ScaleFlares(m_lensFlareNode, m_sun.FlareScale(fade));
    }
    UpdateExposure(dt, m_strength);
    // The first update ran before the new scales and the flare's position were set; this one
    // carries them down to the child nodes before drawing.
    m_sunRoot->updateAbsolutePosition(true);
}
