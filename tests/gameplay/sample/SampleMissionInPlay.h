#pragma once
// What a Mesa test of the sample mission looks at while it plays: the HUD, the player and the
// current objective's target (soldier_b) or a character by name, the HUD's units against the screen's pixels, and a
// character turned toward a point or how far off it faces one.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <cmath>

namespace sampletest {

// HUD units per screen pixel: the 960 x 640 reference screen fitted to the viewport's height.
inline constexpr float kHudPerPixel = 640.0f / kMesaHeight;

// Turns the character to look at the point: a character looks along (-sin yaw, 0, cos yaw).
inline void Face(Character& c, lumora::core::vector3df const& at)
{
    lumora::core::vector3df const d = at - c.GetPosition();
    c.SetRotation({0.0f, std::atan2(-d.X, d.Z), 0.0f});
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

} // namespace sampletest
