#pragma once
// The sample's sounds, made from tones and noise synthesised here: the soundpack description the
// game reads at start-up (a fixed resource id), a rifle shot (a noise burst), a footstep (a low
// thud), a bullet whizzing past (a high tone swelling and fading) and the level's music, a native
// music bank whose states "ambient", "low_action" and "high_action" each loop a chord of their own.
#include "vntools/GameData.h"

#include <map>
#include <string>
#include <vector>

namespace vntools::sample {

// Sound ids of the soundpack: the game's own ids for the whizz of a shot flying past the player
// (one of two, both the same tone here).
enum SampleSound {
    kShotSound = 0,
    kStepSound = 1,
    kMusicSound = 2,
    kWhizzSound = 92,
    kWhizzOtherSound = 93,
    kSampleSoundCount = 94
};
// The whizz's tone (Hz), high above the music's chords.
inline constexpr double kWhizzTone = 2400.0;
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
