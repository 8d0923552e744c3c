/*
 * Drives the post-effect stack from one running timed effect plus two overlays, sprint blur and
 * low-health desaturation, which run beside it. StartPostEffect only records the effect and zeroes
 * its clock; the next UpdatePostEffect calls the effect's curve with t = 0, which is when most of
 * them switch on their stack entry. Curves that have an end call StopPostEffect themselves.
 * Without a stack the public calls do nothing, and the private ones rely on that check.
 */
#include "Level/ScreenEffects.h"

#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Effects/EffectParam.h"

#include <algorithm>
#include <cmath>

namespace {

using P = PostEffects;

} // namespace

void ScreenEffects::StartPostEffect(int effect)
{
    if (!m_stack)
        return;
    m_postEffect = effect;
    m_postEffectTime = 0;
}

void ScreenEffects::StopPostEffect(bool)
{
    if (!m_stack)
        return;
    m_postEffect = kNone;
    m_stack->DesactivateDefaultEffect();
}

void ScreenEffects::Begin(PostEffects::EPostEffects id)
{
    m_stack->ActivateDefaultEffect(id);
    m_stack->SetEnableBoolEffect(id, true);
}

// The curve sees the time before this step is added, so its first call gets exactly t = 0, which
// the curves use as their signal to begin. Adding the step first would skip that.
void ScreenEffects::UpdatePostEffect(int dt, Inputs const& in)
{
    if (!m_stack)
        return;
    float const t = static_cast<float>(m_postEffectTime) * 0.001f;
    int step = dt;
    switch (m_postEffect) {
    case kWakeUp: WakeUp(t); break;
    case kFlash: Flash(t); break;
    case kHurt: Hurt(t, in); break;
    case kKillCam:
        // The kill camera runs on world time, so it follows slow motion.
        step = static_cast<int>(static_cast<float>(dt) * in.speedFactor);
        KillCam(t);
        break;
    case kMotionBlur: MotionBlur(t, in); break;
    case kFreeze: Freeze(t); break;
    default:
        if (m_options.motionBlur)
            MotionBlur(0.0f, in);
        break;
    }
    m_postEffectTime += step;

    if (m_options.sprintEffect) {
        float const s = static_cast<float>(in.sprintMs) / 1000.0f;
        // Remembers a level that was not yet zero, so that Sprinting gets one last call with
        // exactly 0 and can take the blur off the stack.
        bool const was = m_sprintEffect != 0.0f;
        // While sprinting the level is the sprint time in seconds. On release it flips to minus
        // half of it, at most -0.5, and then climbs to 0 in real time: after a 3 second sprint the
        // blur fades for half a second.
        if (s > 0.0f)
            m_sprintEffect = s;
        else if (m_sprintEffect < 0.0f)
            m_sprintEffect = std::min(0.0f, m_sprintEffect + static_cast<float>(dt) / 1000.0f);
        else if (m_sprintEffect > 0.0f)
            m_sprintEffect = -0.5f * std::min(m_sprintEffect, 1.0f);
        if (s > 0.0f || was)
            Sprinting(m_sprintEffect);
    }
    if (m_options.lowHealthEffect && in.hasWorld)
        LowHealth(in);
}

void ScreenEffects::WakeUp(float t)
{
    // Over five seconds the strength falls from 4 to 1 (2.5 at the middle), while the offset
    // swings on a sine around a base that shrinks to 0.
    if (t == 0.0f)
        Begin(P::Blur);
    auto& blur = Effect<P::EffectParamBlur>(P::Blur);
    // The blur object sends its strength as "scale".
    blur.strength = 4.0f - 3.0f * t / 5.0f;
    float const offset = 0.004f * std::sin(t * kPi) + 0.004f * (1.0f - t / 5.0f);
    blur.blurOffsetX = blur.blurOffsetY = offset;
    if (t >= 5.0f) {
        m_stack->SetEnableBoolEffect(P::Blur, false);
        StopPostEffect();
    }
}

void ScreenEffects::Flash(float t)
{
    if (t == 0.0f)
        Begin(P::Flash);
    // A duration of zero or less counts as one second, which avoids a division by zero. The
    // threshold runs from -1 to 1 and passes 0 halfway.
    float const d = m_flashDuration > 0.0f ? m_flashDuration : 1.0f;
    Effect<P::EffectParamFlash>(P::Flash).threshold = 2.0f * t / d - 1.0f;
    if (t >= d) {
        m_stack->SetEnableBoolEffect(P::Flash, false);
        StopPostEffect();
    }
}

void ScreenEffects::Hurt(float t, Inputs const& in)
{
    // The boolean is on for the first update only; the offsets go on moving until the effect ends.
    if (t == 0.0f)
        Begin(P::Photo);
    else
        m_stack->SetEnableBoolEffect(P::Photo, false);
    // At half health the amplitude is 0.002 and at zero health 0.008. The sine completes half a
    // wave in 0.5 seconds, so the offset is back near 0 when the effect stops.
    float const half = 0.5f * in.maxHealth;
    float const amount = 0.002f + 0.006f * (1.0f - (half > 0.0f ? in.health / half : 0.0f));
    auto& photo = Effect<P::EffectParamPhoto>(P::Photo);
    photo.offsetX = photo.offsetY = amount * std::sin(2.0f * t * kPi);
    if (t >= 0.5f) {
        StopPostEffect();
        m_stack->SetEnableBoolEffect(P::Photo, false);
    }
}

void ScreenEffects::KillCam(float t)
{
    if (t == 0.0f)
        Begin(P::RadialBlur);
    // Rises for 0.2 seconds, holds until 1.15 and drops to 0 by 1.2. At t = 0.1, k is 0.5 and the
    // scale -0.0075.
    float k = 0.0f;
    if (t < 0.2f)
        k = t / 0.2f;
    else if (t < 1.1500001f)
        k = 1.0f;
    else if (t < 1.2f)
        k = (1.2f - t) / 0.05f;
    Effect<P::EffectParamRadialBlur>(P::RadialBlur).scale = -0.015f * k;
    if (t >= 1.2f) {
        m_stack->SetEnableBoolEffect(P::RadialBlur, false);
        StopPostEffect();
    }
}

void ScreenEffects::MotionBlur(float t, Inputs const& in)
{
    float const a = GetAngleDeltaRad(in.previousAngleA, in.angleA);
    float const b = GetAngleDeltaRad(in.previousAngleB, in.angleB);
    // The limit is 0.021 radians squared, about 1.2 degrees per step; comparing squares saves the
    // root. The effect starts itself only when no timed effect runs, and ends at the first slower
    // step.
    if (a * a + b * b > kMotionBlurTurnSq) {
        if (m_postEffect == kNone && t == 0.0f) {
            StartPostEffect(kMotionBlur);
            Begin(P::MotionBlur);
        }
        auto& blur = Effect<P::EffectParamMotionBlur>(P::MotionBlur);
        blur.blurOffsetX = 0.019f * b;
        blur.blurOffsetY = -0.019f * a;
    } else if (m_postEffect == kMotionBlur) {
        StopPostEffect();
        m_stack->SetEnableBoolEffect(P::MotionBlur, false);
    }
}

// Has no end of its own: it stays current until something outside stops it or starts another
// effect.
void ScreenEffects::Freeze(float t)
{
    if (t == 0.0f)
        Begin(P::Freeze);
    else
        m_stack->SetEnableBoolEffect(P::Freeze, false);
}

void ScreenEffects::Sprinting(float x)
{
    auto& blur = Effect<P::EffectParamRadialCircleBlur>(P::RadialCircleBlur);
    bool const active = m_stack->IsEffectActive(P::RadialCircleBlur);
    // Positive x is a sprint in progress, negative its fade-out, and exactly 0 the end.
    if (x > 0.0f) {
        if (!active) {
            m_stack->ActivateEffect(P::RadialCircleBlur, 0);
            m_stack->SetEnableBoolEffect(P::RadialCircleBlur, true);
        }
        blur.scale = -0.01f * std::min(x, 1.0f);
    } else if (active) {
        if (x != 0.0f) {
            blur.scale = 0.01f * x;
        } else {
            m_stack->DesactivateEffect(P::RadialCircleBlur);
            m_stack->SetEnableBoolEffect(P::RadialCircleBlur, false);
        }
    } else {
        m_stack->SetEnableBoolEffect(P::RadialCircleBlur, false);
    }
}

void ScreenEffects::LowHealth(Inputs const& in)
{
    // A maximum of zero counts as no health left. In a match death the counter replaces it: 75
    // gives 0.5.
    float h = in.maxHealth > 0.0f ? in.health / in.maxHealth : 0.0f;
    if (in.deadInMatch)
        h = static_cast<float>(in.deathCounter) / 150.0f;
    if (h < 0.79999995f) {
        m_stack->ActivateEffect(P::Desaturate, -2);
        m_stack->SetEnableBoolEffect(P::Desaturate, true);
        // The scale is 0 at 80 percent health, 0.5 at 45 and 1 from 10 percent down.
        Effect<P::EffectParamDesaturate>(P::Desaturate).scale =
            std::clamp(1.0f + (h - 0.099999994f) / -0.6999999f, 0.0f, 1.0f);
    } else {
        m_stack->DesactivateEffect(P::Desaturate);
        m_stack->SetEnableBoolEffect(P::Desaturate, false);
    }
}
