#pragma once
// The game's answer to animation events: sounds through the object's character context, and the
// characters' shots, reloads, melee, kicks and grenades performed by the fighting classes.
#include "World/States/AnimEventActions.h"

#include <string>

class Character;

class CharacterAnimEvents : public AnimEventActions {
public:
    // The instance the game registers with the animation scripts.
    static CharacterAnimEvents& Instance();

    void PlaySound(GameObject& object, int soundId, bool loop, bool topPriority, float volume) override;
    void StopSound(GameObject& object, int soundId) override;
    bool IsSoundPlaying(GameObject& object, int soundId) override;
    float SoundVolume(GameObject&) override { return 1.0f; }
    void PlayStepSound(GameObject& object) override;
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

    // The third-person step sound of a remote player.
    static constexpr int kStepSound = 6789;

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
