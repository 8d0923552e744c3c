#pragma once
// The game's answer to animation events: the characters' shots, reloads, melee, kicks and grenades performed by the fighting classes.
#include "World/States/AnimEventActions.h"

#include <string>

class Character;

class CharacterAnimEvents : public AnimEventActions {
public:
    // The instance the game registers with the animation scripts.
    static CharacterAnimEvents& Instance();

    bool IsNetworkSlave(GameObject& object) override;

    bool IsHuman(GameObject& character) override;
    float Health(GameObject& character) override;
    bool MayFire(GameObject& character) override;
    bool HasWeaponAmmo(GameObject& character) override;
    bool HasSilencer(GameObject& character) override;
    bool IsReloading(GameObject& character) override;

    void Shoot(GameObject& character, int soundId, bool loop) override;
    void WeaponShootAnim(GameObject& character) override;
    void Reload(GameObject& character) override;
    void Melee(GameObject& character) override;
    void Kick(GameObject& character) override;
    void ThrowGrenade(GameObject& character) override;
    void GrabGrenade(GameObject& character) override;

    void HudReferenceSize(int& width, int& height) override;
    void StartQTE(GameObject& object, char const* dummy, float x, float y, int param) override;
    void EndQTE(GameObject& object) override;

    // The HUD's reference screen (the game sets the HUD's).
    int m_hudWidth = 960, m_hudHeight = 640;
    // The quick-time event started last, for the HUD to show: at a dummy of the object when
    // named, else at the screen point. Objects are named, not held: they may go first.
    struct Qte {
        bool running = false;
        std::string object;
        std::string dummy;
        float x = 0.0f, y = 0.0f;
        int param = 0;
    } m_qte;
};
