#pragma once
// What an animation event asks of the layers above the world: the fighting classes' actions,
// the match's network roles and quick-time events (sounds are the object's own). The world decides which object an event acts on (a character,
// the owner of arms or of a weapon) and whether it fires at all; the game registers one
// implementation (AnimScript::SetActions). Without one, these events do nothing.
class GameObject;

class AnimEventActions {
public:
    virtual ~AnimEventActions() = default;

    // The object is a network copy of another device's object in a match.
    virtual bool IsNetworkSlave(GameObject& object) = 0;

    // ---- the character's questions (character: a character or vehicle object) ----
    virtual bool IsHuman(GameObject& character) = 0;
    virtual float Health(GameObject& character) = 0;
    // Health above 0, or the chance mark drawn at load is set.
    virtual bool MayFire(GameObject& character) = 0;
    // It holds a current weapon with ammunition in it.
    virtual bool HasWeaponAmmo(GameObject& character) = 0;
    virtual bool HasSilencer(GameObject& character) = 0;
    virtual bool IsReloading(GameObject& character) = 0;

    // ---- the character's actions ----
    virtual void Shoot(GameObject& character, int soundId, bool loop) = 0;
    // The held weapon's shoot animation, restarted unless it still runs, not looping.
    virtual void WeaponShootAnim(GameObject& character) = 0;
    virtual void Reload(GameObject& character) = 0;
    virtual void Melee(GameObject& character) = 0;
    virtual void Kick(GameObject& character) = 0;
    virtual void ThrowGrenade(GameObject& character) = 0;
    virtual void GrabGrenade(GameObject& character) = 0;

    // ---- quick-time events ----
    // The HUD's reference size, the screen the event's percentages are of.
    virtual void HudReferenceSize(int& width, int& height) = 0;
    // At the object's dummy of that name when dummy is not null, else at the screen point.
    virtual void StartQTE(GameObject& object, char const* dummy, float x, float y, int param) = 0;
    virtual void EndQTE(GameObject& object) = 0;
};
