// The debug line: one static text of the engine's GUI across the top of the screen with the
// frame's figures, its background turning blue as the frame's cost nears the budget.
#include "App/Application.h"

#include "App/GameplayState.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Sound/SoundManagerAudex.h"
#include "InGame/Gameplay.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "AI/PathFinding.h"

#include "audex/core/AudexEngine.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <cstdio>
#include <string>

namespace {

// Costs from which the frame is near, at or over its budget.
constexpr int kCostNear = 20000;
constexpr int kCostHigh = 25000;
constexpr int kCostOver = 30000;
constexpr int kInvestigatedOver = 1000;
// Each draw call costs as much as this many primitives.
constexpr int kDrawCallCost = 200;

} // namespace

std::uint32_t Application::DebugLineBackground(int cost, int investigatedNodes)
{
    if (cost > kCostOver || investigatedNodes > kInvestigatedOver)
        return 0xFF0000FF;
    if (cost > kCostHigh)
        return 0xFF007FFF;
    if (cost > kCostNear)
        return 0xFF00FFFF;
    return 0xFF7F7F7F;
}

std::string Application::DebugLineText(DebugLine const& d)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "FPS:%i Cost: %i Draw:%i (3D:%i,SWF:%i) Tris: %i Rooms: %i/%i(%s[%i, %i, %i]) Objects: %i/%i PF: %i/%i "
                  "SOUND: %i/%i/%i",
                  d.fps, d.cost, d.drawCalls, d.drawCalls3D, d.drawCallsSWF, d.primitives, d.visibleRooms, d.rooms,
                  d.cameraRoom.c_str(), d.x, d.y, d.z, d.objects, d.objectsTotal, d.investigatedNodes, d.pathRequests,
                  d.sound[0], d.sound[1], d.sound[2]);
    return text;
}

void Application::CreateFPSText()
{
    lumora::gui::IGUIEnvironment* gui = m_device ? m_device->getGUIEnvironment() : nullptr;
    if (!gui || m_fpsText)
        return;
    m_fpsText = gui->addStaticText(L"", {0, 0, kScreenWidth, 10}, true, false, nullptr, -1, false);
}

void Application::UpdateFPSText()
{
    if (!m_fpsText || !m_driver)
        return;
    DebugLine d;
    d.fps = m_fps;
    d.primitives = static_cast<int>(m_driver->getPrimitiveCountDrawn());
    d.drawCalls = m_drawCallsTotal;
    d.drawCalls3D = m_drawCalls3D;
    d.drawCallsSWF = m_drawCallsSWF;
    d.cost = d.primitives + kDrawCallCost * m_drawCallsTotal;
    d.investigatedNodes = PathFinding::GetNumInvestigatedNodes();
    d.pathRequests = PathFinding::GetNumPathRequests();
    auto const* gameplay = dynamic_cast<Gameplay const*>(GameplayState::s_instance);
    if (World const* world = gameplay ? gameplay->GetWorld() : nullptr) {
        if (CustomSceneManager const* rooms = world->GetRoomScene()) {
            d.visibleRooms = static_cast<int>(rooms->GetCollectedRooms().size());
            d.rooms = rooms->GetNumRooms();
            if (char const* name = rooms->GetCameraRoomName())
                d.cameraRoom = name;
        }
        // The objects the last world pass updated, and those it put in step with their models.
        if (GameObjectManager const* objects = world->GetGameObjectManager()) {
            d.objects = objects->UpdatedCount();
            d.objectsTotal = objects->SynchronizedCount();
        }
        if (GameObject const* player = world->GetPlayer()) {
            d.x = static_cast<int>(player->GetPosition().X);
            d.y = static_cast<int>(player->GetPosition().Y);
            d.z = static_cast<int>(player->GetPosition().Z);
        }
    }
    // The sound engine's figures, from the engine the game's sound manager runs (none is made
    // for the line).
    if (dynamic_cast<SoundManagerAudex const*>(SoundManager::s_instance))
        if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine()) {
            audex::DebugInfo info;
            engine->GetDebugInfo(info);
            d.sound[0] = info.dataSourceCount;
            d.sound[1] = info.emitterCount;
            d.sound[2] = info.playingEmitterCount;
        }
    m_fpsText->setBackgroundColor(lumora::video::SColor(DebugLineBackground(d.cost, d.investigatedNodes)));
    m_fpsText->setOverrideColor(lumora::video::SColor(0xFF000000));
    std::string const line = DebugLineText(d);
    m_fpsText->setText(std::wstring(line.begin(), line.end()).c_str());
}
