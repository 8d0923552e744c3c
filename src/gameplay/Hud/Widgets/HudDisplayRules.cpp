/*
 * Converts game values to the frames and texts the HUD's clips take. The functions keep no state,
 * so their order does not matter, and their casts to int cut towards zero.
 */
#include "Hud/Widgets/HudDisplayRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace HudDisplayRules {

int HealthBarFrame(float ratio)
{
    // The frame grows as health falls: a ratio of 0.25 gives 75.
    return 100 - static_cast<int>(ratio * 100.0f);
}

std::string TimerText(int ms)
{
    int const t = std::max(0, ms);
    int const minutes = t / 60000;
    char text[32];
    // 65900 ms is 1 minute and 65 - 60 = 5 seconds, shown as 1:05.
    std::snprintf(text, sizeof text, "%d:%02d", minutes, t / 1000 - minutes * 60);
    return text;
}

std::string NukeTimerHtml(int msLeft)
{
    return "<font color='#FF0000'>" + TimerText(msLeft) + "</font>";
}

int MagazinePercent(int magazine, int size)
{
    // Multiplying first keeps the fraction: 7 of 30 gives 700 / 30 = 23, where 7 / 30 would
    // already be 0.
    return size >= 1 ? magazine * 100 / size : 0;
}

std::string GrenadeText(int count, int extra)
{
    char text[32];
    if (extra >= 1)
        std::snprintf(text, sizeof text, "%d + %d", count, extra);
    else
        std::snprintf(text, sizeof text, "%d", count);
    return text;
}

std::string ArmourText(int percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i %c", std::abs(percent), '%');
    return text;
}

int DamageArrowFrame(int degrees)
{
    int const frame = degrees + 90;
    return frame > 360 ? frame - 360 : frame;
}

int GrenadeWarningFrame(float degrees)
{
    float const eighths = degrees / 360.0f * 8.0f;
    int n = static_cast<int>(eighths);
    // 100 degrees is 2.22 eighths, so n stays 2 and the frame is 180; 350 is 7.78, raised to 8,
    // which gives 90 just as 0 degrees does.
    if (eighths - static_cast<float>(n) >= 0.5f)
        ++n;
    return (n + 2) % 8 * 45;
}

int CompassFrame(float headingRadians)
{
    // A broken heading shows north; one of many turns is first brought within two.
    float degrees = std::isfinite(headingRadians) ? headingRadians * 57.295776f : 0.0f;
    // Keeps the cast to int in range and the loops below short.
    if (std::fabs(degrees) > 720.0f)
        degrees = std::fmod(degrees, 360.0f);
    int frame = static_cast<int>(degrees);
    while (frame < 0)
        frame += 360;
    // Exactly 360 is kept, not turned into 0.
    while (frame > 360)
        frame -= 360;
    return frame;
}

int AirStrikeFrame(int recoveryMs)
{
    return static_cast<int>(static_cast<float>(10000 - recoveryMs) / 10000.0f * 100.0f);
}

} // namespace HudDisplayRules
