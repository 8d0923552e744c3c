// Bombs and rockets dropped from planes, helicopters and gunships.
#include "World/Objects/GameObject.h"

#include "Core/MathConstants.h"
#include "Level/WorldQueries.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSpreadHeight = 250.0f;
constexpr float kDropTurn = 0.19634955f; // pi / 16
constexpr float kPlaneDropHeight = 2500.0f;

constexpr int kPlaneMetatype = 8;
constexpr int kHelicopterMetatype = 12;
constexpr int kPlaneBomb = 121;
constexpr int kHelicopterBomb = 122;
constexpr int kGunRocket = 1549;
constexpr int kMuzzleRocket = 1633;

// The metatype is compared again after the query, so a caller gets a rocket of exactly the kind it
// asked for, or null, and then launches nothing.
GameObject* AvailableRocket(World* world, int metatype)
{
    if (world == nullptr)
        return nullptr;
    WorldQueries queries(*world);
    GameObject* rocket = queries.GetAvailableRocket(metatype);
    return rocket != nullptr && rocket->m_metatype == metatype ? rocket : nullptr;
}

// A rocket put in place, respawned there and thrown straight down.
void DropStraightDown(GameObject& from, int metatype, GameObject::vec3 const& at)
{
    GameObject* rocket = AvailableRocket(from.m_world, metatype);
    if (rocket == nullptr)
        return;
    rocket->SetPosition(at);
    rocket->Respawn();
    rocket->LaunchFrom(&from, GameObject::vec3(0.0f, -1.0f, 0.0f));
}

} // namespace

// Launches one rocket from a named node of the model. The node gives the starting point and the
// shooting target, or failing that the target, gives the aim. A missing node, model or rocket ends
// the call with nothing launched.
void GameObject::DropBomb(int rocketMetatype, char const* dummyName, bool atTarget, bool spread)
{
    int const dummy = FindDummy(dummyName);
    if (dummy < 0 || m_3dObject == nullptr)
        return;
    GameObject* rocket = AvailableRocket(m_world, rocketMetatype);
    if (rocket == nullptr)
        return;
    vec3 const from = m_3dObject->GetNodeAbsolute(dummy).getTranslation();
    GameObject* target = GetTarget();
    // Respawned at the target, the rocket starts in the target's neighbourhood of rooms.
    rocket->SetPosition(target != nullptr && !atTarget ? target->GetPosition() : from);
    rocket->Respawn();
    // Back to the node before any aiming, because the direction below is measured from the
    // rocket's own position.
    rocket->SetPosition(from);
    if (target != nullptr) {
        if (rocket->m_room == nullptr) {
            SceneRoom* room = target->m_room;
            if (room == nullptr && m_world != nullptr && m_world->GetRoomScene() != nullptr)
                room = m_world->GetRoomScene()->PickRoom(target->GetPosition(), true);
            rocket->ChangeRoom(room);
        }
        if (!atTarget)
            rocket->m_status &= ~static_cast<std::uint32_t>(RENDERED);
    }
    GameObject* aim = GetShootingTarget();
    if (aim == nullptr)
        aim = target;
    vec3 direction;
    if (aim != nullptr) {
        vec3 point = aim->GetPosition();
        // A coin toss puts the aim above or below: a target at height 300 is shot at as if it
        // stood at 550 or 50.
        if (spread)
            point.Y += (std::rand() & 1) != 0 ? kSpreadHeight : -kSpreadHeight;
        direction = point - rocket->GetPosition();
    } else {
        // With nothing to aim at, the facing is tilted down: a level (1, 0, 0) becomes (1, -0.5,
        // 0).
        direction = GetDirection() + vec3(0.0f, -0.5f, 0.0f);
    }
    if (atTarget && aim != nullptr)
        rocket->SetTarget(aim);
    rocket->SetDirection(direction, kDropTurn);
    rocket->LaunchFrom(this, direction);
}

// What the pattern means depends on the metatype: a length for the plane, unused for the
// helicopter, otherwise a mask of guns in which 0 stands for the single muzzle rocket.
void GameObject::DropBomb(int pattern, bool atTarget)
{
    if (m_metatype == kPlaneMetatype) {
        // Scattered ahead: a random turn of the facing, a random share of the pattern's reach.
        float const turn = static_cast<float>(std::rand() % 360) * kPi / 180.0f;
        // Integer arithmetic: pattern 500 with a draw of 37 gives 185. The draw stops at 99, so
        // the full length is not reached.
        float const reach = static_cast<float>(pattern * (std::rand() % 100) / 100);
        vec3 const ahead = TurnedByYaw(GetDirection(), turn);
        DropStraightDown(*this, kPlaneBomb, m_position + ahead * reach + vec3(0.0f, kPlaneDropHeight, 0.0f));
        return;
    }
    if (m_metatype == kHelicopterMetatype) {
        DropStraightDown(*this, kHelicopterBomb, m_position);
        return;
    }
    if (pattern == 0) {
        DropBomb(kMuzzleRocket, "muzzle_flash", atTarget, false);
        return;
    }
    // The bits combine, and each node serves two of them: pattern 5 fires from GunLeft twice, once
    // straight and once with spread.
    struct Gun {
        int bit;
        char const* dummy;
        bool spread;
    } const guns[] = {{1, "GunLeft", false}, {2, "GunRight", false}, {4, "GunLeft", true}, {8, "GunRight", true}};
    for (Gun const& gun : guns)
        if ((pattern & gun.bit) != 0)
            DropBomb(kGunRocket, gun.dummy, atTarget, gun.spread);
}
