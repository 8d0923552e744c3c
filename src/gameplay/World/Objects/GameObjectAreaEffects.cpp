// Explosions, flashes and stuns acting on the characters around an object. Characters answer
// through AreaEffectTarget; objects that are not characters are never touched.
#include "World/Objects/GameObject.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"
#include "World/Zones/AreaEffectTarget.h"
#include "AI/AwarenessInfo.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/World.h"
#include "World/WorldMatchRole.h"

#include "lumora/scene/node/ISceneNode.h"
#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEffectRaise = 70.0f;
constexpr int kStunMs = 7500;
constexpr int kFlashOthersMs = 6500;
constexpr int kFlashPlayerMs = 4000;
// The ringing the player hears when a stun or flash reaches him; the HUD fades it with the flash.
constexpr int kRingingSound = 11;
// A blast set off by another object (its target), which is credited to that object's thrower.
constexpr int kGuidedBlastMetatype = 166;

AreaEffectTarget* Target(GameObject* o)
{
    return dynamic_cast<AreaEffectTarget*>(o);
}

// Every character of the world's list.
template <class F>
void ForEachCharacter(World* world, F&& f)
{
    GameObjectManager* manager = world ? world->GetGameObjectManager() : nullptr;
    if (manager == nullptr)
        return;
    for (GameObject* o = manager->Head(); o != nullptr; o = o->m_next)
        if (o->IsCharacter())
            f(*o);
}

void PlayRinging()
{
    if (SoundManager* sounds = SoundManager::s_instance)
        sounds->Play(kRingingSound, false, 0);
}

// The characters a stun or flash can reach: spawned, in play, human, flashable (or the main
// character) and carrying the character flag for the effect.
AreaEffectTarget* Reachable(GameObject& c, int characterFlag)
{
    AreaEffectTarget* target = Target(&c);
    if (target == nullptr || (c.m_status & (GameObject::MODEL_RELEASED | GameObject::UNSPAWNED)) != 0 || !c.IsHuman())
        return nullptr;
    if ((c.m_flags & GameObject::FLASHABLE) == 0 && !c.IsMainCharacter())
        return nullptr;
    return (c.GetCharacterFlags() & characterFlag) != 0 ? target : nullptr;
}

} // namespace

int GameObject::GetDamageType() const
{
    switch (m_metatype) {
    case GrenadeMetatype::kType0Player: return 4;
    case GrenadeMetatype::kSticky: return 5;
    case GrenadeMetatype::kType6: return 6;
    case GrenadeMetatype::kType3: return 7;
    case GrenadeMetatype::kImpact: return 8;
    default: return 0;
    }
}

int GameObject::RangeDamage(int damage, float range, float d)
{
    if (!(d < range))
        return 0;
    if (d / range >= 0.5f) {
        float const half = range / 2.0f;
        damage = vnf::SaturateCast<int>(static_cast<float>(damage) * (1.0f - (d - half) / half));
        if (damage == 0)
            damage = 1;
    }
    return damage < 0 ? 0 : damage;
}

void GameObject::IncKills(GameObject* victim, bool killFlag, bool damageType2, int damageType)
{
    if (!victim || !m_world)
        return;
    if (IsMainCharacter() && (victim->IsHuman() || victim->m_type == kTypeVehicle)) {
        m_world->GetLevelStats().IncKills();
        if (AreaEffectTarget const* target = Target(victim); target && target->GetFlashTime() > 0)
            m_world->GetLevelStats().IncFlashKills();
    }
    // The match's scores and statistics count kills between players, not those of the level's
    // objects.
    WorldMatchRole* match = m_world->GetMatchRole();
    if (match && !IsNetworkObjectMP() && !victim->IsNetworkObjectMP()) {
        match->CountKill(this, victim, killFlag);
        match->IncKill(this, victim, killFlag, damageType2, damageType);
    }
}

void GameObject::IncHits(GameObject* victim, float amount)
{
    if (m_type == kTypeGrenade || m_type == kTypeRocket)
        if (GameObject* thrower = GetThrower())
            thrower->IncHits(victim, amount);
    WorldMatchRole* match = m_world ? m_world->GetMatchRole() : nullptr;
    if (match == nullptr || victim == nullptr || IsNetworkObjectMP())
        return;
    if (victim->IsNetworkObjectMP() && victim->m_metatype != kAlwaysCountedVictim)
        return;
    match->IncHit(this, victim, amount);
}

void GameObject::ApplyRangeDamageToCharacter(int& kills, int damage, int radius, GameObject* character, GameObject* source)
{
    AreaEffectTarget* target = Target(character);
    if (target == nullptr)
        return;
    box3 box;
    character->GetBoundingVolume(box);
    vec3 const half = (box.MaxEdge - box.MinEdge) * 0.5f;
    float const range = std::max({half.X, half.Y, half.Z}) + static_cast<float>(radius);
    float const d = character->GetPosition().getDistanceFrom(m_position);
    int const dealt = RangeDamage(damage, range, d);
    if (dealt <= 0)
        return;
    if (target->DamageFromArea(source, dealt, GetDamageType()) && character->IsHuman())
        ++kills;
}

void GameObject::DamageCharactersInRange(int damage, int radius)
{
    int kills = 0;
    GameObject* player = m_world ? m_world->GetPlayer() : nullptr;
    WorldMatchRole* match = m_world ? m_world->GetMatchRole() : nullptr;
    GameObject* source = this;
    GameObject* owner = nullptr;
    bool const projectile = IsGrenade() || m_type == kTypeRocket || m_metatype == kGuidedBlastMetatype;
    if (match) {
        // The host decides a grenade's damage; the others' copies only show the blast. Any other
        // blast acts where its object is decided, never on a copy.
        bool const host = match->IsMatchHost() || !match->HasPeers();
        if (IsGrenade() ? !host : IsNetworkPlayerSlaveMP() || IsNetworkObjectSlaveMP())
            return;
        if (m_metatype == kGuidedBlastMetatype) {
            // Its target is the charge that went off: that charge's thrower is credited.
            if (!IsNetworkObjectMasterMP())
                return;
            source = m_target;
            owner = m_target ? m_target->GetThrower() : nullptr;
        } else if (projectile) {
            owner = GetThrower();
        }
    }
    // In a match the owner's friends are spared.
    auto const reaches = [&](GameObject& c) {
        if (!match || !projectile || !owner || &c == owner)
            return true;
        auto const* info = dynamic_cast<AwarenessCharacter const*>(&c);
        return info && info->IsEnemyWith(owner);
    };
    if (match)
        match->BeginBatchKills();
    ForEachCharacter(m_world, [&](GameObject& c) {
        if (!c.IsUnspawned() && !c.IsMainCharacter() && &c != player && reaches(c))
            ApplyRangeDamageToCharacter(kills, damage, radius, &c, source);
    });
    if (player != nullptr && !player->IsUnspawned() && reaches(*player))
        ApplyRangeDamageToCharacter(kills, damage, radius, player, source);
    if (match)
        match->EndBatchKills();
}

void GameObject::StunCharactersInRange(int radius)
{
    vec3 const point = m_position + vec3(0.0f, kEffectRaise, 0.0f);
    ForEachCharacter(m_world, [&](GameObject& c) {
        AreaEffectTarget* target = Reachable(c, kCanBeStunned);
        if (target == nullptr)
            return;
        float const d = target->GetHeadPosition().getDistanceFrom(point);
        if (!(d < static_cast<float>(radius)))
            return;
        if (c.IsMainCharacter()) {
            PlayRinging();
            int const ms = vnf::SaturateCast<int>((1.0f - d / static_cast<float>(radius)) * kStunMs);
            if (ms > 0)
                target->StunFromArea(this, ms);
        } else {
            target->FlashFromArea(this, kFlashOthersMs, true);
            c.m_flags |= ACTIVATE_ROOMS;
        }
    });
}

void GameObject::FlashCharactersInRange(int radius)
{
    vec3 const point = m_position + vec3(0.0f, kEffectRaise, 0.0f);
    ForEachCharacter(m_world, [&](GameObject& c) {
        AreaEffectTarget* target = Reachable(c, kCanBeFlashed);
        if (target == nullptr)
            return;
        vec3 const head = target->GetHeadPosition();
        float const d = head.getDistanceFrom(point);
        if (!(d < static_cast<float>(radius)))
            return;
        // The player's screen goes white before anything may shield him.
        if (c.IsMainCharacter())
            if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
                hud->Flash();
        // Anything between the flash and the head spares the character.
        if (m_world != nullptr && m_world->CollideRay(this, point, head - point, nullptr, nullptr, true).m_distance > 0.0f)
            return;
        int ms = kFlashOthersMs;
        if (c.IsMainCharacter()) {
            // Off screen, a single player's flash blinds him not, though he hears it.
            CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr;
            lumora::core::vector2d<int> screen;
            bool const seen = scene == nullptr || scene->GetScreenPosition(m_position, screen, false);
            ms = seen ? vnf::SaturateCast<int>((1.0f - d / static_cast<float>(radius)) * kFlashPlayerMs) : 0;
            PlayRinging();
            if (ms <= 0)
                return;
        }
        target->FlashFromArea(this, ms, true);
        c.m_flags |= ACTIVATE_ROOMS;
    });
}
