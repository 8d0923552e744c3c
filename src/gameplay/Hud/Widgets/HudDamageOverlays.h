#pragma once
// The strengths (alpha, 0 to 255) of the HUD's full-screen overlays: the health overlay grows
// as the player's health falls, the death overlay grows while he lies dead and fades once he
// lives again, the white flash overlay fades from its last flash. In a match the health
// overlay of a death fades out over kDeathFadeMs instead (that wait is counted once per HUD).
class HudDamageOverlays {
public:
    static constexpr int kDeathFadeMs = 150;
    static constexpr float kSlowFadeMs = 1500.0f;
    static constexpr float kFastFadeMs = 150.0f;

    // One frame of the health and death overlays.
    struct Frame {
        float ratio = 1.0f;   // the health ratio the low-health alert reads
        bool fast = false;    // the death overlay and splatters fade fast
        bool drawAnim = false;  // the death overlay faded out: the health overlay's next look
    };
    // health and maxHealth are the player's; matchDeath: he died in a match with his arms
    // on screen (the health overlay then fades out on its own).
    Frame Update(float health, float maxHealth, int dt, bool matchDeath);

    // One frame of the flash overlay; the sound filter's level for it (0 to 1). stopSound is
    // set on the frame the overlay fades out.
    float UpdateFlash(int flashTime, float frameFactor, bool& stopSound);

    void Clear()
    {
        healthAlpha = 0.0f;
        deathAlpha = 0.0f;
    }

    float healthAlpha = 0.0f;
    float deathAlpha = 0.0f;
    float flashAlpha = 0.0f;
    int deathFade = 0;
};
