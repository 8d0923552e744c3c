#include "Hud/Aim/HudTargetView.h"

#include "Characters/Character.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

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
    CustomSceneManager const* scene = m_world ? m_world->m_roomScene : nullptr;
    lumora::core::vector2d<int> p;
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

std::vector<GameObject*> HudTargetView::VisibleEnemies(Character const& player) const
{
    std::vector<GameObject*> enemies;
    for (int slot = 0; slot < kVisibleEnemySlots; ++slot) {
        GameObject* enemy = player.GetVisibleEnemy(slot);
        Character const* c = Character::Cast(enemy);
        if (enemy && (!c || c->IsAlive()))
            enemies.push_back(enemy);
    }
    return enemies;
}
