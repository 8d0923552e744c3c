#pragma once
// What a Mesa test of the sample mission looks at while it plays: the HUD, the player and the
// current objective's target (soldier_b) or a character by name, the HUD's units against the screen's pixels, and a
// character turned toward a point or how far off it faces one; and the play on to the second
// section.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"

#include <cmath>
#include <string>

namespace sampletest {

// HUD units per screen pixel: the 960 x 640 reference screen fitted to the viewport's height.
inline constexpr float kHudPerPixel = 640.0f / kMesaHeight;

// Turns the character to look at the point: a character looks along (-sin yaw, 0, cos yaw).
inline void Face(Character& c, lumora::core::vector3df const& at)
{
    lumora::core::vector3df const d = at - c.GetPosition();
    c.SetRotation({0.0f, std::atan2(-d.X, d.Z), 0.0f});
}

// Puts the character at the point's x and z, on the floor there.
inline void PlaceOnFloor(Character& c, lumora::core::vector3df const& at)
{
    c.SetPosition({at.X, c.GetPosition().Y, at.Z});
    c.UpdateFloor(false);
}

// The angle between a character's facing and its way to a point, radians.
inline float OffAxis(Character const& c, lumora::core::vector3df const& point)
{
    lumora::core::vector3df const d = c.GetDirection();
    lumora::core::vector3df const g = point - c.GetPosition();
    return std::fabs(std::atan2(d.X * g.Z - d.Z * g.X, d.X * g.X + d.Z * g.Z));
}

// Null where the game has none yet.
struct MissionInPlay {
    Hud* hud = nullptr;
    Character* player = nullptr;
    Objective* objective = nullptr;
    Character* target = nullptr;
};

// The world's character of that name; null where there is none.
inline Character* NamedCharacter(SampleGame& game, char const* name)
{
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    return objects ? Character::Cast(objects->GetGameObjectByName(name)) : nullptr;
}

inline MissionInPlay FindMissionInPlay(SampleGame& game)
{
    MissionInPlay m;
    ::Gameplay* gameplay = game.Game();
    m.hud = gameplay ? dynamic_cast<Hud*>(gameplay->GetHud()) : nullptr;
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    m.player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    if (ObjectiveEngine* objectives = gameplay ? gameplay->GetObjectiveEngine() : nullptr)
        m.objective = objectives->GetObjective(-1);
    m.target = m.objective ? Character::Cast(m.objective->GetTarget()) : nullptr;
    return m;
}

// The mission's guard shot dead and its end awaited: the second section loaded and playing,
// its title put away. False with why when a step does not come.
inline bool PlayOnToTheSecondSection(SampleGame& game, std::string& why)
{
    ::Gameplay* g = game.Game();
    World* world = g->GetWorld();
    auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(vntools::sample::kObjectiveTarget))
                        : nullptr;
    for (int shot = 0; guard && shot < 20 && !guard->IsDead(); ++shot) {
        guard->DamageHealth(world->GetPlayer(), 25.0f, Character::DAMAGE_BULLET);
        game.Frame();
    }
    if (!guard || !guard->IsDead()) {
        why = "the mission's guard did not fall";
        return false;
    }
    int const endFrames = vntools::sample::kMissionEndDelayMs / SampleGame::kFrameMs + 10;
    for (int i = 0; i < endFrames && g->GetQuitResult() == ::Gameplay::kNone; ++i)
        game.Frame();
    if (g->GetQuitResult() != ::Gameplay::kNextSection) {
        why = "the mission's end did not go on to the next section";
        return false;
    }
    if (!game.RunUntil(SampleGame::kLoading, 10) && !game.In(SampleGame::kPlay)) {
        why = "no loading";
        return false;
    }
    if (!game.RunUntil(SampleGame::kPlay, 80)) {
        why = "the second section did not start: " + g->LoadError();
        return false;
    }
    g->m_introActive = false;
    if (g->IsShowingIntroScreen())
        g->GetHud()->ShowIntroScreen(false);
    return true;
}

} // namespace sampletest
