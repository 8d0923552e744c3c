/*
 * Answers the aiming code's questions about the world by asking the room scene, its cameras and
 * the characters' own perception. The world may be null, and the methods that use it then fall
 * back to an answer of their own, such as no projection, no characters or a blend that counts as
 * finished. Lists are built anew on each call and hold plain pointers that own nothing. Sees and
 * Side go through the virtual VisibleEnemies and Characters, so overriding one of those changes
 * their answers too.
 */
#include "Hud/Aim/HudTargetView.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Hud/Widgets/HudRadar.h"
#include "Level/WorldQueries.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

bool HudTargetView::ScreenBox(GameObject const& object, HudBox& box) const
{
    GameObject::ScreenRect const r = object.CalculateScreenBoundingBox();
    if (!r.valid)
        return false;
    box = {r.minX, r.minY, r.maxX, r.maxY};
    return true;
}

bool HudTargetView::ScreenPoint(vec3 const& world, Vec& out) const
{
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    lumora::core::vector2d<int> p;
    // A point that does not project leaves out as it was; HudCharacterJudge counts on that for its
    // off-screen default.
    if (!scene || !scene->GetScreenPosition(world, p, false))
        return false;
    out = {static_cast<float>(p.X), static_cast<float>(p.Y)};
    return true;
}

bool HudTargetView::Bone(Character const& character, char const* bone, vec3& out) const
{
    (void)character;
    (void)bone;
    (void)out;
    return false;
}

bool HudTargetView::ClearFromCamera(GameObject const& object) const
{
    CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr;
    lumora::scene::ICameraSceneNode const* camera = scene ? scene->getActiveCamera().get() : nullptr;
    if (!camera)
        return false;
    vec3 const from = camera->getAbsolutePosition();
    PhysicalMap::CollisionResult const hit =
        m_world->CollideRay(nullptr, from, object.GetPosition() - from, nullptr, nullptr, true);
    // A distance of 0 or less is read as no hit, so the way is clear.
    return hit.m_distance <= 0.0f;
}

std::vector<GameObject*> HudTargetView::RoomObjects(Character const& character) const
{
    std::vector<GameObject*> objects;
    // The walk follows the object list from the room's first object and ends at the first one of
    // another room, so it relies on a room's objects being adjacent in the list.
    SceneRoom const* room = character.m_room;
    if (room)
        for (GameObject* o = room->GetFirst(); o && o->m_room == room; o = o->m_next)
            objects.push_back(o);
    return objects;
}

bool HudTargetView::CameraLook(vec3& direction, float& fov) const
{
    CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr;
    lumora::scene::ICameraSceneNode const* camera = scene ? scene->getActiveCamera().get() : nullptr;
    if (!camera)
        return false;
    direction = camera->getTarget() - camera->getAbsolutePosition();
    direction.normalize();
    fov = camera->getFOV();
    return true;
}

bool HudTargetView::CameraBlendDone() const
{
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    return !scene || scene->IsInterpolationPositionComplete();
}

bool HudTargetView::FovBlendDone() const
{
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    return !scene || scene->IsInterpolationFOVComplete();
}

std::vector<GameObject*> HudTargetView::VisibleEnemies(Character const& player) const
{
    std::vector<GameObject*> enemies;
    for (int slot = 0; slot < kVisibleEnemySlots; ++slot) {
        GameObject* enemy = player.GetVisibleEnemy(slot);
        Character const* c = Character::Cast(enemy);
        // Empty slots and dead characters are dropped; an enemy that is not a character has no
        // life to ask about and stays.
        if (enemy && (!c || c->IsAlive()))
            enemies.push_back(enemy);
    }
    return enemies;
}

bool HudTargetView::Knees(Character const& character, vec3& right, vec3& left) const
{
    return character.GetKneesPositions(right, left);
}

bool HudTargetView::Sees(Character const& viewer, GameObject const& object) const
{
    std::vector<GameObject*> const seen = VisibleEnemies(viewer);
    return std::find(seen.begin(), seen.end(), &object) != seen.end();
}

int HudTargetView::SeenPoints(Character const& viewer, GameObject const& target) const
{
    return viewer.GetNumVisiblePoints(&target);
}

std::vector<Character*> HudTargetView::Characters() const
{
    std::vector<Character*> out;
    GameObjectManager* objects = m_world ? m_world->GetGameObjectManager() : nullptr;
    if (!objects)
        return out;
    int count = 0;
    // The first call has no buffer and is made for the count, which sizes the vector that the
    // second call fills.
    objects->FillList(nullptr, -1, nullptr, count, false);
    std::vector<GameObject*> all(static_cast<std::size_t>(count));
    objects->FillList(nullptr, count, all.data(), count, false);
    for (GameObject* o : all)
        if (Character* c = Character::Cast(o))
            out.push_back(c);
    return out;
}

std::vector<Character*> HudTargetView::Enemies(Character& character) const
{
    return Side(character, true);
}

std::vector<Character*> HudTargetView::Allies(Character& character) const
{
    return Side(character, false);
}

std::vector<Character*> HudTargetView::Side(Character& character, bool enemies) const
{
    std::vector<Character*> out;
    // In a match, or without a world, IsEnemyWith decides, and the character is skipped so that it
    // does not turn up in its own list. Without a world the default Characters is empty, but an
    // override can still supply some.
    if (!m_world || !m_world->GetGameObjectManager() || m_world->IsMultiplayer()) {
        for (Character* c : Characters())
            if (c != &character && character.IsEnemyWith(*c) == enemies)
                out.push_back(c);
        return out;
    }
    WorldQueries queries(*m_world);
    queries.CacheAllCharacters();
    int count = 0;
    // The queries object lives only for this call, so its list is copied into out before
    // returning.
    GameObject* const* list =
        enemies ? queries.GetCharacterEnemies(&character, count) : queries.GetCharacterAllies(&character, count);
    for (int i = 0; list && i < count; ++i)
        if (Character* c = Character::Cast(list[i]))
            out.push_back(c);
    return out;
}

float HudTargetView::CameraHeading(Character const& player) const
{
    // Where the player looks on screen: the final camera of a blend, whatever turns it apart
    // from the player's body (a turret, a cutscene, the kill camera).
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    // The intrusive pointer holds the camera while its view matrix is read.
    if (scene)
        if (boost::intrusive_ptr<lumora::scene::ICameraSceneNode> const camera = scene->getFinalActiveCamera())
            return HudRadar::ViewHeading(camera->getViewMatrix());
    // No view: the player looks along its direction.
    GameObject::vec3 const d = player.GetDirection();
    // Looking along +Z gives 0 and along +X gives -pi/2. The result is not wrapped, so it can go
    // down to nearly -3pi/2.
    return std::atan2(d.Z, d.X) - 1.5707964f;
}

float HudTargetView::RecoilOffset(Character const& player) const
{
    auto const* arms = dynamic_cast<FPArms const*>(player.GetFPArms());
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    lumora::scene::ICameraSceneNode const* camera = scene ? scene->getActiveCamera().get() : nullptr;
    float const fov = camera ? camera->getFOV() : 0.0f;
    // Written as a negation so that a NaN field of view is turned away along with zero and
    // negative ones.
    if (!arms || !(fov > 0.0f))
        return 0.0f;
    // A recoil of 0.02 at a field of view of 1 radian gives 6.1 units; half the field of view
    // doubles that.
    return arms->GetCameraRecoil() * 305.0f / fov;
}

bool HudTargetView::LineOfSight(Character& viewer, GameObject& target, vec3 const& from, vec3 const& d,
                                GameObject*& blocker) const
{
    PhysicalMap::CollisionResult result;
    bool const clear = viewer.TestLineOfSight(&target, d, from, result);
    // The owner is cast only when the result names an object. A clear line or a hit on anything
    // else sets blocker to null, so no old value of the caller's survives.
    blocker = !clear && result.m_type == PhysicalMap::CollisionResult::k_object ? static_cast<GameObject*>(result.m_owner)
                                                                              : nullptr;
    return clear;
}
