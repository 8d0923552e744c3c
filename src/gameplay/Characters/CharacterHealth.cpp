// Health outside the moment of a hit: the maximum with the match skills, regeneration after a
// pause, the player's low-health warning and the body points aimed at.
#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"

#include "Characters/Context/CharacterContext.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

// God mode blocks every change made through here, healing included. ResetHP and UpdateHealth write
// m_health directly and are not held back by it.
void Character::SetHealthPoints(float health)
{
    if (IsMain() && m_context->IsGodMode())
        return;
    m_health = health;
}

// The steps build on each other: the VIP value replaces the base, the health skill scales the
// result, and the spawn bonus is added from the unscaled m_maxHealth. A VIP with a skill value of
// 10 gets 1100.
int Character::GetMaxHealthPoints() const
{
    int health = m_maxHealth;
    if (m_context->inMatch && m_isVip && health != 0)
        health = 1000;
    // In a match only the server counts the skills; a client gets the maximum without them.
    bool const authoritative = !m_context->inMatch || m_context->isServer;
    if (authoritative && HasSkill(SkillId::HEALTH))
        health = static_cast<int>(static_cast<float>(health) * (1.0f + static_cast<float>(SkillValue(SkillId::HEALTH)) / 100.0f));
    if (authoritative && HasSkill(SkillId::SPAWN_PROTECTION) && m_spawnPerkTimer > 0)
        health += static_cast<int>(static_cast<float>(m_maxHealth) * s_spawnSkillBonuses[SkillLevel(SkillId::SPAWN_PROTECTION) > 0 ? 1 : 0].health);
    return health;
}

void Character::ResetHP()
{
    m_health = static_cast<float>(GetMaxHealthPoints());
    m_wasHit = false;
    m_lastAttacker = m_lastAttackerWeapon = nullptr;
}

// Health per second. It falls as the stick moves: 35 at rest becomes 12.25 at full stick and
// 23.625 at half.
float Character::GetHealthRegen() const
{
    float a = 0.0f;
    if (m_context->inMatch) {
        a = IsHuman() ? 35.0f : 0.0f;
    } else {
        if (!IsMain())
            return 0.0f;
        int const d = m_context->GetDifficulty();
        a = d >= 0 && d <= 3 ? static_cast<float>(kRegenPerSecond[d]) : -1.0f;
    }
    float const e = std::min(1.0f, m_context->moveStick);
    return (1.0f - e) * a + 0.35f * a * e;
}

// Levels are 2 for 19 percent or less, 1 up to 32, and 0 above that or at zero health. Fractions
// are cut off: 39 of 120 is 32 percent and warns, 40 of 120 is 33 and does not.
int Character::HealthWarningLevel() const
{
    if (m_health == 0.0f || m_maxHealth <= 0)
        return 0;
    int const p = static_cast<int>(m_health) * 100 / GetMaxHealthPoints();
    if (p <= 19)
        return 2;
    if (p <= 32)
        return 1;
    return 0;
}

void Character::UpdateWarningLevel()
{
    int const level = HealthWarningLevel();
    // Sounds change only with the level; without this test they would be started again on each
    // update.
    if (level == m_healthWarningLevel)
        return;
    m_healthWarningLevel = level;
    if (level != 1)
        m_context->StopSound(100, 1000);
    if (level == 2)
        m_context->PlaySound(94, true);
    if (level == 0 || level == 1)
        m_context->StopSound(94, 1000);
    if (level == 1)
        m_context->PlaySound(100, true);
}

void Character::UpdateHealth(int dt)
{
    if (IsDead())
        return;
    if (IsMain() && m_world && m_world->IsMissionFailed())
        return;
    // The timer is lowered before the maximum is asked for, since GetMaxHealthPoints adds the
    // bonus only while it is above zero. When it runs out, health above the normal maximum is cut
    // back.
    if (IsMain() && m_context->inMatch && HasSkill(SkillId::SPAWN_PROTECTION) && m_spawnPerkTimer > 0) {
        m_spawnPerkTimer -= dt;
        if (m_spawnPerkTimer <= 0)
            m_health = std::min(m_health, static_cast<float>(GetMaxHealthPoints()));
    }
    m_healthRegenDelay -= static_cast<float>(dt);
    if (m_healthRegenDelay <= 0.0f) {
        m_healthRegenDelay = 0.0f;
        // In a match the server alone heals; elsewhere just the player does, and only with the
        // switch on.
        bool const regenerates = m_context->inMatch ? m_context->isServer : IsMain() && m_healthRegenSwitch;
        float const max = static_cast<float>(GetMaxHealthPoints());
        // The 0.001 turns milliseconds into seconds: 20 ms at 35 per second adds 0.7. Zero health
        // is not revived.
        if (regenerates && m_health > 0.0f && m_health < max)
            m_health = std::min(max, m_health + static_cast<float>(dt) * GetHealthRegen() * 0.001f);
    }
    if (IsMain())
        UpdateWarningLevel();
}

Character::vec3 Character::GetTorsoPosition() const
{
    if (m_hasHeadBone)
        return m_position + vec3(0.0f, 40.0f, 0.0f);
    return m_position + m_localBox.getCenter();
}

Character::BoneNodes const& Character::Bones() const
{
    LevelSceneObject const* model = Get3DObject();
    // The node numbers belong to one model, so they are looked up again only when the model
    // changes.
    if (m_bones.model == model)
        return m_bones;
    m_bones = {};
    m_bones.model = model;
    if (!model)
        return m_bones;
    auto const find = [model](char const* name) {
        int const node = model->FindNode(name);
        // A result at or below the root counts as not found, so callers need only test for
        // negative numbers.
        return node > LevelSceneObject::kRootNode ? node : -1;
    };
    m_bones.head = find("Bip01_Head");
    m_bones.rightFoot = find("Bip01_R_Foot");
    m_bones.leftFoot = find("Bip01_L_Foot");
    m_bones.rightCalf = find("Bip01_R_Calf");
    m_bones.leftCalf = find("Bip01_L_Calf");
    m_bones.spine1 = find("Bip01_Spine1");
    return m_bones;
}

Character::vec3 Character::GetHeadPosition() const
{
    // In first person the camera stands in for the head; without a camera the bone is used.
    if (m_fpArms && m_world && m_world->GetRoomScene())
        if (lumora::scene::ICameraSceneNode const* camera = m_world->GetRoomScene()->getActiveCamera().get())
            return camera->getAbsolutePosition();
    BoneNodes const& bones = Bones();
    if (bones.head < 0)
        return GetTorsoPosition() + vec3(0.0f, 40.0f, 0.0f);
    vec3 head;
    // A point 10 units along the head bone's own X axis, not the joint itself.
    bones.model->GetNodeAbsolute(bones.head).transformVect(head, vec3(10.0f, 0.0f, 0.0f));
    return head;
}

// Both nodes must exist, or neither output is written. The numbers must come from Bones(), whose
// model is read here.
bool Character::BonePair(int right, int left, vec3& outRight, vec3& outLeft) const
{
    if (right < 0 || left < 0)
        return false;
    LevelSceneObject const* model = Bones().model;
    outRight = model->GetNodeAbsolute(right).getTranslation();
    outLeft = model->GetNodeAbsolute(left).getTranslation();
    return true;
}

bool Character::GetFeetPositions(vec3& right, vec3& left) const
{
    BoneNodes const& bones = Bones();
    return BonePair(bones.rightFoot, bones.leftFoot, right, left);
}

bool Character::GetKneesPositions(vec3& right, vec3& left) const
{
    BoneNodes const& bones = Bones();
    return BonePair(bones.rightCalf, bones.leftCalf, right, left);
}

Character::vec3 Character::GetBellyPosition() const
{
    if (m_hasHeadBone)
        return m_position - vec3(0.0f, IsMain() && m_crouched ? 50.0f : 0.0f, 0.0f);
    vec3 p = m_position + m_localBox.getCenter();
    // In a match the height is the top of the box instead of its middle.
    if (m_context->inMatch)
        p.Y = m_position.Y + m_localBox.MaxEdge.Y;
    return p;
}
