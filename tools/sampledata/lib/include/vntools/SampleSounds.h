#pragma once
// The sample's sounds, made from tones and noise synthesised here: the soundpack description the
// game reads at start-up (a fixed resource id), a rifle shot (a noise burst), a footstep (a low
// thud), a bullet whizzing past (a high tone swelling and fading), the player hit, a grenade
// bouncing, the casings falling and a shot striking the level (each a short tone of its own), the
// briefing's music and voice (tones), a grenade's bang (a low tone under a crack of noise) and the level's music, a native
// music bank whose states "ambient", "low_action" and "high_action" each loop a chord of their own.
#include "vntools/GameData.h"

#include <map>
#include <string>
#include <vector>

namespace vntools::sample {

// Sound ids of the soundpack: the game's own ids for the whizz of a shot flying past the player
// (one of two, both the same tone here), a grenade's bounce, the player hit, and the casings of
// a rifle's and of a shotgun's burst (the same sound), and the player's shot striking a surface
// (one sound for every surface: plain, glass, metal, soft and wood), the briefing's music; and
// the level's own briefing voice. As in the game's table, the ids from kSampleSoundCount on are
// events (each of one sound here, at its id less kSampleSoundCount): the hit, the ricochets, the
// casings, and the lines the player's side calls out when it first sees an enemy (ahead of the
// player, on his left, on his right, elsewhere, or carrying a rocket launcher), which are the
// first voice's of the bark lines.
enum SampleSound {
    kShotSound = 0,
    kStepSound = 1,
    kMusicSound = 2,
    kBriefingVoiceSound = 3,
    // The sounds the events below play.
    kHitFileSound = 4,
    kRicochetFileSound = 5,
    kCasingsFileSound = 6,
    kSpottedFrontFileSound = 7,
    kSpottedLeftFileSound = 8,
    kSpottedRightFileSound = 9,
    kSpottedElsewhereFileSound = 10,
    kSpottedRocketFileSound = 11,
    kExplosionSound = 12,
    kAmbientSound = 13,
    kOfficerCallSound = 14,
    // Room a's chorus: its two near ones' and its four others' (one sound, four objects).
    kChorusFarSound = 800,
    kChorusNearSound = 801,
    kChorusSound = 802,
    kAlarmSound = 780,
    // The bomb's: the beep of a planted bomb's last minute (one for each bomb mode), and the
    // match's end by its explosion or its defuse.
    kTimedBombBeepSound = 80,
    kBombBeepSound = 333,
    kBombExplodedSound = 334,
    kBombDefusedSound = 335,
    // The Options screen's sample, looped while the player sets the sounds' volume (the HUD
    // plays the same id once when an air strike is ready again).
    kOptionsSampleSound = 659,
    kWhizzSound = 92,
    kWhizzOtherSound = 93,
    kBounceSound = 97,
    kBriefingMusicSound = 5293,
    kSampleSoundCount = 5294,
    kSpottedElsewhereSound = 6548,
    kSpottedFrontSound = 6581,
    kSpottedLeftSound = 6603,
    kSpottedRightSound = 6614,
    kSpottedRocketSound = 6713,
    kHitSound = 6770,
    kRicochetSound = 6772,
    kRicochetGlassSound = 6773,
    kRicochetMetalSound = 6774,
    kRicochetSoftSound = 6775,
    kRicochetWoodSound = 6776,
    kCasingsSound = 6841,
    kShotgunCasingsSound = 6842,
    kSampleEventEnd = 6843
};
// The tones (Hz) of the whizz, the hit, the bounce, the casings and the ricochet: apart from each
// other and high above the music's chords.
inline constexpr double kWhizzTone = 2400.0;
inline constexpr double kHitTone = 1600.0;
inline constexpr double kBounceTone = 1000.0;
inline constexpr double kCasingsTone = 3200.0;
inline constexpr double kRicochetTone = 5000.0;
// A grenade's bang (kExplosionSound): a crack of noise over a low tone at kExplosionTone that
// dies away over kExplosionMs, below the music's notes and above the step's thud.
inline constexpr double kExplosionTone = 160.0;
inline constexpr int kExplosionMs = 700;
// The briefing while the mission loads: its music (the game's sound 5293, a steady tone that
// loops) and the level's briefing voice (a tone of kBriefingVoiceMs).
inline constexpr double kBriefingMusicTone = 700.0;
inline constexpr double kBriefingVoiceTone = 1300.0;
inline constexpr int kBriefingVoiceMs = 4000;
// The spotted lines: a voice's tone each (ahead, left, right, elsewhere, a rocket launcher), of
// kSpottedMs, apart from the other tones.
inline constexpr double kSpottedTones[5] = {3900.0, 4400.0, 5700.0, 6400.0, 7000.0};
inline constexpr int kSpottedMs = 600;
// Room a's ambient hum (kAmbientSound, played by the level's ambient sound object): a level tone
// of kAmbientMs at kAmbientTone, apart from the other tones.
inline constexpr double kAmbientTone = 1850.0;
inline constexpr int kAmbientMs = 400;
// Room a's chorus: steady tones, each a whole number of cycles in kChorusMs so that its loop
// joins without a click, an octave apart (no pair near the factors a tone is told by); the four
// of kChorusTone quieter, so that together they stay within range.
inline constexpr double kChorusFarTone = 2150.0;
inline constexpr double kChorusNearTone = 4300.0;
inline constexpr double kChorusTone = 8600.0;
inline constexpr int kChorusMs = 400;
// Room c's alarm siren (kAlarmSound, looped by the alarm while it is up): a steady tone at
// kAlarmTone, apart from the other tones, a whole number of cycles in its kAlarmMs so that the
// loop joins without a click.
inline constexpr double kAlarmTone = 2750.0;
inline constexpr int kAlarmMs = 400;
// The bomb's beep: a short tone of kBombBeepMs at kBombBeepTone, short enough to stand apart at
// the countdown's fastest; its defuse, a longer tone at kBombDefusedTone. Its explosion is the
// grenade's bang.
inline constexpr double kBombBeepTone = 2750.0;
inline constexpr int kBombBeepMs = 90;
inline constexpr double kBombDefusedTone = 2100.0;
// The options sample: a steady tone at kOptionsSampleTone, apart from the other tones and the
// menus' music, a whole number of cycles in its kOptionsSampleMs so that its loop joins without a
// click.
inline constexpr double kOptionsSampleTone = 3550.0;
inline constexpr int kOptionsSampleMs = 400;
inline constexpr int kSoundpackId = 10852;
inline constexpr int kSoundRate = 22050;
inline constexpr char const* kSoundpackFile = "b_sounds.xml";

// The sound files and the music bank (their names are fixed; their ids are not).
std::vector<gamedata::File> SoundFiles();
// The soundpack description over the files' resource ids (short name -> id).
std::string Soundpack(std::map<std::string, int> const& ids);
// The music's chord of a state (0 ambient, 1 low action, 2 high action): one second of samples.
std::vector<std::int16_t> MusicChord(int state);

} // namespace vntools::sample
