/*
 * Carries out what animation events ask of a character and answers the questions they raise. The
 * character calls cast their object first, and anything that is no character gets false, zero or
 * no action. Shots and reloads go to a CharacterShot or CharacterInventory built for that one
 * call, the other attacks to the character itself. What stays between calls is the HUD size and
 * the latest quick-time event.
 */
#include "Characters/Combat/CharacterAnimEvents.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Combat/CharacterShot.h"
#include "Weapons/Weapon.h"
#include "World/GameplayHud.h"
#include "World/World.h"
#include "World/WorldScene.h"

namespace {

// The world only names characters or vehicles here; anything else answers as absent.
Character* AsCharacter(GameObject& object)
{
    return Character::Cast(&object);
}

CharacterContext& ContextOf(GameObject& object)
{
    return CharacterContext::Of(nullptr, &object);
}

} // namespace

CharacterAnimEvents& CharacterAnimEvents::Instance()
{
    static CharacterAnimEvents instance;
    return instance;
}

// True only for a networked object in a match on a machine that is not the server; outside a match
// the answer is false.
bool CharacterAnimEvents::IsNetworkSlave(GameObject& object)
{
    CharacterContext const& context = ContextOf(object);
    return (object.m_initialFlags & GameObject::NETWORK_OBJECT) && context.inMatch && !context.isServer;
}

bool CharacterAnimEvents::IsHuman(GameObject& character)
{
    Character* c = AsCharacter(character);
    return c && c->IsHuman();
}

float CharacterAnimEvents::Health(GameObject& character)
{
    Character* c = AsCharacter(character);
    return c ? c->GetHealthPoints() : 0.0f;
}

// A character without health may still fire while HasRolledChance holds, so health alone must not
// decide.
bool CharacterAnimEvents::MayFire(GameObject& character)
{
    Character* c = AsCharacter(character);
    return c && (c->GetHealthPoints() > 0.0f || c->HasRolledChance());
}

bool CharacterAnimEvents::HasWeaponAmmo(GameObject& character)
{
    Character* c = AsCharacter(character);
    CharacterWeaponInfo const* weapon = c ? c->CurrentWeaponInfo() : nullptr;
    return weapon && weapon->MagazineAmmo() > 0;
}

bool CharacterAnimEvents::HasSilencer(GameObject& character)
{
    Character* c = AsCharacter(character);
    if (!c)
        return false;
    // The weapon info is asked only when the held object is no Weapon.
    if (auto* weapon = dynamic_cast<Weapon*>(c->GetCurrentWeapon()))
        return weapon->HasSilencer(false);
    CharacterWeaponInfo const* info = c->CurrentWeaponInfo();
    return info && info->HasSilencer();
}

bool CharacterAnimEvents::IsReloading(GameObject& character)
{
    Character* c = AsCharacter(character);
    return c && c->IsPerformingAction_Reload();
}

// The null roll suits characters whose hits are decided by chance; a player's shot sent this way
// has sound, recoil and traces but no hits.
void CharacterAnimEvents::Shoot(GameObject& character, int soundId, bool loop)
{
    Character* c = AsCharacter(character);
    if (!c)
        return;
    // The shot plays its fire sound on the character's own emitters, taken in turn.
    CharacterShot(*c).PerformAction_Shoot(nullptr, soundId, loop);
}

void CharacterAnimEvents::WeaponShootAnim(GameObject& character)
{
    Character* c = AsCharacter(character);
    GameObject* weapon = c ? c->GetCurrentWeapon() : nullptr;
    auto* info = dynamic_cast<CharacterWeaponInfo*>(weapon);
    if (!info)
        return;
    LevelSceneObject* model = weapon->Get3DObject();
    // A shoot animation still running is left to finish, so rapid fire does not restart it. With a
    // length of 300, time 298 is left alone and 299 counts as ended.
    if (info->IsInShootAnim() && model && model->GetAnimTime() < model->GetAnimLength(model->GetCurrentAnim()) - 1)
        return;
    info->SwitchToShootAnim();
    if (model)
        model->SetAnimLoopEnabled(false);
}

void CharacterAnimEvents::Reload(GameObject& character)
{
    if (Character* c = AsCharacter(character))
        CharacterInventory(*c).PerformAction_Reload(0);
}

void CharacterAnimEvents::Melee(GameObject& character)
{
    if (Character* c = AsCharacter(character))
        c->PerformAction_Melee();
}

void CharacterAnimEvents::Kick(GameObject& character)
{
    if (Character* c = AsCharacter(character))
        c->PerformAction_Kick();
}

void CharacterAnimEvents::ThrowGrenade(GameObject& character)
{
    if (Character* c = AsCharacter(character))
        c->PerformAction_ThrowGrenade(-1);
}

void CharacterAnimEvents::GrabGrenade(GameObject& character)
{
    if (Character* c = AsCharacter(character))
        c->PerformAction_GrabGrenade();
}

void CharacterAnimEvents::HudReferenceSize(int& width, int& height)
{
    width = m_hudWidth;
    height = m_hudHeight;
}

// A new event replaces the one before it. The result is reset to -1 before the HUD starts, so an
// earlier answer cannot be taken for this one. The record stores a null dummy as an empty name,
// but the HUD receives the null itself.
void CharacterAnimEvents::StartQTE(GameObject& object, char const* dummy, float x, float y, int param)
{
    m_qte = {true, object.m_name, dummy ? dummy : "", x, y, param};
    if (object.m_world) {
        object.m_world->SetQteActive(true);
        object.m_world->SetQteResult(-1);
    }
    if (GameplayHud* hud = GameplayHud::OfWorld(object.m_world))
        hud->StartQTE(object, dummy, x, y, param);
}

void CharacterAnimEvents::EndQTE(GameObject& object)
{
    m_qte = {};
    // The HUD ends the world's event with the player's answer (none: failed).
    if (GameplayHud* hud = GameplayHud::OfWorld(object.m_world))
        hud->EndQTE();
    // Cleared last, because the HUD's ending still reports the answer to the world.
    if (object.m_world)
        object.m_world->SetQteActive(false);
}
