#pragma once
// The sample's sounds, made from tones and noise synthesised here: the soundpack description the
// game reads at start-up (a fixed resource id), a rifle shot (a noise burst), a footstep (a low
// thud), a bullet whizzing past (a high tone swelling and fading), the player hit, a grenade
// bouncing, the casings falling and a shot striking the level (each a short tone of its own), the
// briefing's music and voice (tones) and the level's music, a native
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
// the level's own briefing voice.
enum SampleSound {
    kShotSound = 0,
    kStepSound = 1,
    kMusicSound = 2,
    kBriefingVoiceSound = 3,
    kWhizzSound = 92,
    kWhizzOtherSound = 93,
    kBounceSound = 97,
    kBriefingMusicSound = 5293,
    kHitSound = 6770,
    kRicochetSound = 6772,
    kRicochetGlassSound = 6773,
    kRicochetMetalSound = 6774,
    kRicochetSoftSound = 6775,
    kRicochetWoodSound = 6776,
    kCasingsSound = 6841,
    kShotgunCasingsSound = 6842,
    kSampleSoundCount = 6843
};
// The tones (Hz) of the whizz, the hit, the bounce, the casings and the ricochet: apart from each
// other and high above the music's chords.
inline constexpr double kWhizzTone = 2400.0;
inline constexpr double kHitTone = 1600.0;
inline constexpr double kBounceTone = 1000.0;
inline constexpr double kCasingsTone = 3200.0;
inline constexpr double kRicochetTone = 5000.0;
// The briefing while the mission loads: its music (the game's sound 5293, a steady tone that
// loops) and the level's briefing voice (a tone of kBriefingVoiceMs).
inline constexpr double kBriefingMusicTone = 700.0;
inline constexpr double kBriefingVoiceTone = 1300.0;
inline constexpr int kBriefingVoiceMs = 4000;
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
