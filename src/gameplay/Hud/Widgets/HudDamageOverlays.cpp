/*
 * Steps the full-screen overlay alphas frame by frame, keeping them as state between calls. Update
 * handles health and death together; UpdateFlash runs independently of it.
 */
#include "Hud/Widgets/HudDamageOverlays.h"

#include <algorithm>

HudDamageOverlays::Frame HudDamageOverlays::Update(float health, float maxHealth, int dt, bool matchDeath)
{
    Frame f;
    float const t = static_cast<float>(dt);
    // A character without a maximum has none to lose.
    float const ratio = maxHealth > 0.0f ? health / maxHealth : (health > 0.0f ? 1.0f : 0.0f);
    bool fadeDeath = true;
    if (matchDeath) {
        int const before = deathFade;
        deathFade = std::min(deathFade + std::max(dt, 0), kDeathFadeMs);
        // Uses the fade from before this frame's step: at 0 the ratio is 0 and the alpha 255, at
        // 75 of 150 ms they are 0.5 and 127.5.
        f.ratio = static_cast<float>(before) / static_cast<float>(kDeathFadeMs);
        healthAlpha = (1.0f - f.ratio) * 255.0f;
        f.fast = true;
    } else {
        f.ratio = ratio;
        healthAlpha = (1.0f - ratio) * 255.0f;
        if (health <= 0.0f) {
            deathAlpha = std::min(deathAlpha + t / kSlowFadeMs * 255.0f, 255.0f);
            fadeDeath = false;
        }
    }
    if (fadeDeath && deathAlpha > 0.0f) {
        deathAlpha -= t / (f.fast ? kFastFadeMs : kSlowFadeMs) * 255.0f;
        if (deathAlpha <= 0.0f) {
            deathAlpha = 0.0f;
            // Reported on one frame only, since the next one fails the deathAlpha > 0 test.
            f.drawAnim = true;
        }
    }
    return f;
}

float HudDamageOverlays::UpdateFlash(int flashTime, float frameFactor, bool& stopSound)
{
    stopSound = false;
    if (flashTime > 0)
        return 0.5f + static_cast<float>(flashTime) / 4000.0f * 0.5f;
    if (flashAlpha > 0.0f) {
        flashAlpha -= 1000.0f * frameFactor * 0.01f;
        if (flashAlpha < 0.0f) {
            flashAlpha = 0.0f;
            stopSound = true;
        }
    }
    // An alpha of 255 gives 0.5, the level the branch above approaches as flashTime nears 0.
    return flashAlpha / 255.0f * 0.5f;
}
