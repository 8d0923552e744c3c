#pragma once
// The numbers the HUD's draw pass sends to its clips, apart from the clips: the target health
// bar's frame, the timer's text, the ammunition gauge, the grenade counter, the armour text,
// the damage arrows', grenade warnings' and compass's frames.
#include <string>

namespace HudDisplayRules {

// 100 minus the health ratio in percent, truncated.
int HealthBarFrame(float ratio);
// "m:ss" of a time in milliseconds.
std::string TimerText(int ms);
// The nuke countdown in red, never below "0:00".
std::string NukeTimerHtml(int msLeft);
// Magazine over its size in percent (integer division); 0 for a size below 1.
int MagazinePercent(int magazine, int size);
// "n" or, with extra grenades, "n + e".
std::string GrenadeText(int count, int extra);
// "p %" of the absolute percentage.
std::string ArmourText(int percent);
// Frame of a damage arrow for a source at a relative direction (degrees): a + 90, less 360
// above 360.
int DamageArrowFrame(int degrees);
// The eighth of the circle a grenade lies in (degrees), rounded half up from the truncation,
// turned by a quarter, times 45; the remainder keeps its sign.
int GrenadeWarningFrame(float degrees);
// The compass frame of a heading in radians: whole degrees brought into 0 to 360.
int CompassFrame(float headingRadians);
// Frame of the air-strike gauge for the recovery time left (10 s in all).
int AirStrikeFrame(int recoveryMs);

} // namespace HudDisplayRules
