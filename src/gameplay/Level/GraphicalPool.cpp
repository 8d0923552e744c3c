/*
 * Lends loaded model instances to game objects and takes them back when others need them.
 * AddShared3DObject fills m_pool through the loader; GetShared3DObject picks an instance, detaches
 * its former user through Release3DObject and records the new one with the world time. That time
 * later shows whether an instance was already lent in the same step, in which case the loser may
 * be unspawned. The pool owns the models, while users are plain pointers that ForgetUsers must
 * clear when the objects are deleted in bulk.
 */
#include "Level/GraphicalPool.h"

#include "Level/LevelCharacter.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <algorithm>

namespace {

int CorpseOrder(GameObject const* object)
{
    LevelCharacter const* character = AsLevelCharacter(object);
    return character ? character->GetCorpseOrder() : -1;
}

bool IsDead(GameObject const* object)
{
    LevelCharacter const* character = AsLevelCharacter(object);
    return character && character->GetCurrentHealth() <= 0.0f;
}

} // namespace

GraphicalPool::GraphicalPool(World& world, Loader loader) : m_world(world), m_loader(std::move(loader)) {}

// Defined here because deleting the instances needs the complete LevelSceneObject, which the
// header only declares.
GraphicalPool::~GraphicalPool() = default;

void GraphicalPool::AddShared3DObject(int model, int maxCount, int renderFlags, bool flag, char const* name)
{
    if (m_restartPending)
        return;
    int target = maxCount;
    // With a name, the target grows by one a call: for a maxCount of 3, four calls give 1, 2, 3
    // and 3. Names share the model's instances, so the pool follows the largest target, not the
    // sum.
    if (name)
        target = std::min(++m_pooledModelCounts[name][model], maxCount);
    std::vector<Instance>& instances = m_pool[model];
    if (static_cast<int>(instances.size()) >= target)
        return;
    // Once the last instance is batched, no more are added for the model.
    if (!instances.empty() && instances.back().object && instances.back().object->m_batched)
        return;
    std::unique_ptr<LevelSceneObject> object = m_loader ? m_loader(model) : nullptr;
    if (!object)
        return;
    if (!object->m_batched) {
        object->SetFog((renderFlags & kNoFogFlag) == 0);
        if (renderFlags & kNoLightingFlag)
            object->SetLighting(false);
    }
    instances.push_back({std::move(object), nullptr, 0, flag});
}

GameObject* GraphicalPool::Release3DObject(Instance& instance)
{
    GameObject* user = instance.user;
    // Cleared before the user is told, so the instance already counts as free during
    // Invalidate3DObject.
    instance.user = nullptr;
    // The user drops its pointer to the instance and waits to borrow again.
    if (user) {
        user->Invalidate3DObject();
        user->m_status |= GameObject::MODEL_RELEASED;
    }
    return user;
}

GameObject* GraphicalPool::Release3DObject(int model, GameObject* user)
{
    auto const found = m_pool.find(model);
    if (found == m_pool.end() || !user)
        return nullptr;
    for (Instance& instance : found->second)
        if (instance.user == user)
            return Release3DObject(instance);
    return nullptr;
}

LevelSceneObject* GraphicalPool::GetShared3DObject(int model, GameObject* user, GameObject** previousUser)
{
    auto const found = m_pool.find(model);
    if (found == m_pool.end())
        return nullptr;
    Instance* chosen = nullptr;
    Instance* candidate = nullptr;
    int best = 0;
    for (Instance& instance : found->second) {
        GameObject* const u = instance.user;
        if (u && u->IsMainCharacter())
            continue;
        if (!u || u == user) {
            chosen = &instance;
            break;
        }
        // A free instance ends the search, so candidate->user is never null here. Among corpses of
        // order 2, 5 and 3, the one of order 5 is chosen. Idle time counts only while the
        // candidate is neither such a corpse nor unspawned: of living users idle for 100, 400 and
        // 250, the one at 400 loses its model.
        if (u->IsCharacter() && CorpseOrder(u) > best) {
            candidate = &instance;
            best = CorpseOrder(u);
        } else if (!candidate || u->IsUnspawned()) {
            candidate = &instance;
        } else if (best == 0 && !candidate->user->IsUnspawned() &&
                   u->GetTimeSinceLastUpdate() > candidate->user->GetTimeSinceLastUpdate()) {
            candidate = &instance;
        }
    }
    if (!chosen)
        chosen = candidate;
    if (!chosen)
        return nullptr;
    // Noted before the release clears it. It can be null for a free instance, or user itself when
    // it held this one already.
    if (previousUser)
        *previousUser = chosen->user;
    if (chosen->user && chosen->user != user) {
        // Read now, because lastUseTime is overwritten below.
        int const givenAt = chosen->lastUseTime;
        GameObject* const previous = Release3DObject(*chosen);
        if (m_world.GetTime() > 0 && previous) {
            if (previous->IsCharacter() && IsDead(previous)) {
                previous->Unspawn(false);
            } else if (!previous->IsUnspawned() && givenAt == m_world.GetTime() && user) {
                // Two objects asking in the same step: the less important one leaves the scene.
                bool unspawn = false;
                // A corpse always leaves. Between two users that are not corpses the younger
                // borrower wins: with life times of 200 for user and 900 for previous, previous is
                // unspawned; the other way round it stays, without its model.
                if (previous->IsCharacter())
                    unspawn = CorpseOrder(previous) >= 0 ||
                              (CorpseOrder(user) < 0 && CorpseOrder(previous) < 0 &&
                               user->GetLifeTime() < previous->GetLifeTime());
                else
                    unspawn = user->GetLifeTime() < previous->GetLifeTime();
                if (unspawn) {
                    // Climbs while the owner has a 3D object, so a carried object leaves together
                    // with what carries it.
                    GameObject* top = previous;
                    while (top->GetOwner() && top->GetOwner()->Get3DObject())
                        top = top->GetOwner();
                    top->Unspawn(false);
                }
            }
        }
    }
    chosen->user = user;
    chosen->lastUseTime = m_world.GetTime();
    if (user)
        user->m_status &= ~static_cast<std::uint32_t>(GameObject::MODEL_RELEASED);
    return chosen->object.get();
}

// Users are neither told nor marked, as their pointers may no longer be valid.
void GraphicalPool::ForgetUsers()
{
    for (auto& [model, instances] : m_pool)
        for (Instance& instance : instances)
            instance.user = nullptr;
}

int GraphicalPool::InstanceCount(int model) const
{
    auto const found = m_pool.find(model);
    return found == m_pool.end() ? 0 : static_cast<int>(found->second.size());
}

// The vector belongs to the pool; adding an instance can move its elements.
std::vector<GraphicalPool::Instance> const* GraphicalPool::Instances(int model) const
{
    auto const found = m_pool.find(model);
    return found == m_pool.end() ? nullptr : &found->second;
}

// visit must not add instances, which could invalidate the loop over the vector.
void GraphicalPool::ForEachInstance(std::function<void(Instance&)> const& visit)
{
    for (auto& [model, instances] : m_pool)
        for (Instance& instance : instances)
            visit(instance);
}
