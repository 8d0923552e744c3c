/*
 * Marks the zone's area as jumpable for path finding and decides, mainly by comparing floor
 * heights, whether a character may jump.
 */
#include "World/Zones/InteractionZoneJumpDown.h"

#include "AI/PathFinding.h"
#include "World/World.h"

void InteractionZoneJumpDown::Initialize()
{
    InteractionZone::Initialize();
    PathFinding* finder = m_world ? m_world->GetPathFinding() : nullptr;
    // The floor index is read after the base call, which may find the floor anew.
    int const floor = FloorIndex(this);
    if (finder == nullptr || floor < 0)
        return;
    box3 box;
    GetBoundingVolume(box);
    finder->SetZoneJumpable(box.MinEdge.X, box.MinEdge.Z, box.MaxEdge.X, box.MaxEdge.Z, floor, true);
}

bool InteractionZoneJumpDown::CanInteract(GameObject* character)
{
    if (character == nullptr || !character->IsCharacter())
        return false;
    GameObject* target = character->GetTarget();
    GameObject* followed = character->m_followObject;
    if ((target == nullptr && followed == nullptr) || target == this)
        return true;
    float const ground = character->m_floor.m_position.Y;
    // A followed object outranks the target: from ground 300, one at 0 allows the jump, one at 300
    // does not.
    if (followed != nullptr)
        return followed->m_floor.m_position.Y != ground;
    return target->m_floor.m_position.Y != ground;
}
