#pragma once
// The gameplay state's feedback through the post-effect stack: one timed effect at a time
// (waking up, flash-bang, hurt, kill camera, motion blur, freeze) with its parameter curves, the
// motion blur of fast camera turns, the radial blur of sprinting and the desaturation of low
// health. Advanced once per world step; characters, the camera rig, scripts and the match
// code start and stop the timed effects.
#include "Effects/PostEffects.h"

class ScreenEffects {
public:
    enum Timed { kNone = -1, kWakeUp = 0, kFlash = 1, kHurt = 2, kKillCam = 3, kMotionBlur = 4, kFreeze = 5 };
    // A turn of more than this (radians per step, squared) starts the motion blur.
    static constexpr float kMotionBlurTurnSq = 0.00044099998f;

    // What the step reads of the player, the camera and the world.
    struct Inputs {
        float health = 1.0f;
        float maxHealth = 1.0f;
        int sprintMs = 0;
        float speedFactor = 1.0f;
        // The camera's view angles this step and the step before (radians).
        float angleA = 0.0f, previousAngleA = 0.0f;
        float angleB = 0.0f, previousAngleB = 0.0f;
        bool hasWorld = true;
        // In a match, while the player is dead and its rig stands on no floor, the HUD's death
        // counter drives the desaturation.
        bool deadInMatch = false;
        int deathCounter = 0;
    };
    // The device profile's switches.
    struct Options {
        bool motionBlur = true;
        bool sprintEffect = true;
        bool lowHealthEffect = true;
    };

    explicit ScreenEffects(PostEffects* stack) : m_stack(stack) {}

    // The stack the effects drive. The application makes its stack after the game's states, so
    // a level start hands it over.
    PostEffects* Stack() const { return m_stack; }
    void SetStack(PostEffects* stack) { m_stack = stack; }

    void StartPostEffect(int effect);
    void StopPostEffect(bool unused = false);
    void UpdatePostEffect(int dt, Inputs const& in);

    int Current() const { return m_postEffect; }
    int Time() const { return m_postEffectTime; }
    float SprintLevel() const { return m_sprintEffect; }
    // Seconds; set by the character before a flash-bang starts (5 or 2).
    float m_flashDuration = 5.0f;
    Options m_options;

private:
    void WakeUp(float t);
    void Flash(float t);
    void Hurt(float t, Inputs const& in);
    void KillCam(float t);
    void MotionBlur(float t, Inputs const& in);
    void Freeze(float t);
    void Sprinting(float x);
    void LowHealth(Inputs const& in);
    template <class Param>
    Param& Effect(PostEffects::EPostEffects id)
    {
        return m_stack->EffectAs<Param>(id);
    }
    void Begin(PostEffects::EPostEffects id);

    PostEffects* m_stack;
    int m_postEffect = kNone;
    int m_postEffectTime = 0;
    float m_sprintEffect = 0.0f;
};
