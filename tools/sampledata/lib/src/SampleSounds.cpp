#include "vntools/SampleSounds.h"

#include "vntools/SampleOfficer.h"

#include "vntools/NativeBankFile.h"
#include "vntools/WavFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

constexpr double kPi = 3.14159265358979;
// Peaks leave the mix headroom: the music's chord and ten effects started on one pass of the
// sound engine (a shot, whizzes, a hit, ricochets, casings, a bounce and a step at the listener,
// the ones of one file in step) stay below full scale, where the output would clip. The shot
// keeps its level: a guard's shots are heard over the music from 400 units away.
constexpr double kShotPeak = 12000.0;
constexpr double kStepPeak = 4000.0;
constexpr double kBangPeak = 10000.0;
constexpr double kEffectTonePeak = 5000.0;
constexpr double kTonePeak = 10000.0;
constexpr double kChordPeak = 3000.0;  // each of the chord's three notes
constexpr char const* kMusicStates[3] = {"ambient", "low_action", "high_action"};

std::int16_t Clamp16(double v)
{
    return static_cast<std::int16_t>(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
}

// The next value of a fixed linear congruential sequence, in [-1, 1): white noise that is the
// same on every run.
double Noise(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<std::int32_t>(seed >> 16) - 32768) / 32768.0;
}

// A burst of white noise, falling off over its length.
std::vector<std::int16_t> Shot()
{
    int const frames = kSoundRate * 150 / 1000;
    std::vector<std::int16_t> out;
    std::uint32_t seed = 12345u;
    for (int i = 0; i < frames; ++i) {
        double const noise = Noise(seed);
        double const envelope = std::exp(-6.0 * i / frames);
        out.push_back(Clamp16(kShotPeak * noise * envelope));
    }
    return out;
}

// A bang: a low tone dying away over its length, under a crack of noise in its first 60 ms. The
// tone leaves the mix headroom as the shot does.
std::vector<std::int16_t> Explosion()
{
    int const frames = kSoundRate * kExplosionMs / 1000;
    int const crack = kSoundRate * 60 / 1000;
    std::vector<std::int16_t> out;
    std::uint32_t seed = 54321u;
    for (int i = 0; i < frames; ++i) {
        double const noise = Noise(seed);
        double const tone = std::sin(2.0 * kPi * kExplosionTone * i / kSoundRate) * std::exp(-3.0 * i / frames);
        double const burst = i < crack ? noise * (1.0 - static_cast<double>(i) / crack) : 0.0;
        out.push_back(Clamp16(kBangPeak * tone + kShotPeak * 0.4 * burst));
    }
    return out;
}

// A short low thud: 90 Hz under a quick decay.
std::vector<std::int16_t> Step()
{
    int const frames = kSoundRate * 80 / 1000;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(Clamp16(kStepPeak * std::sin(2.0 * kPi * 90.0 * i / kSoundRate) * std::exp(-8.0 * i / frames)));
    return out;
}

// A high tone swelling and fading over a quarter of a second.
std::vector<std::int16_t> Whizz()
{
    int const frames = kSoundRate / 4;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::sin(kPi * i / frames);
        out.push_back(Clamp16(kEffectTonePeak * envelope * std::sin(2.0 * kPi * kWhizzTone * i / kSoundRate)));
    }
    return out;
}

// A short tone at hz: a quick attack, then a decay over its length (ms).
std::vector<std::int16_t> Ping(double hz, int ms)
{
    int const frames = kSoundRate * ms / 1000;
    int const attack = kSoundRate / 500;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::fmin(1.0, static_cast<double>(i) / attack) * std::exp(-3.0 * i / frames);
        out.push_back(Clamp16(kEffectTonePeak * envelope * std::sin(2.0 * kPi * hz * i / kSoundRate)));
    }
    return out;
}

// A steady tone of whole cycles over a second, so that it loops without a click.
std::vector<std::int16_t> BriefingMusic()
{
    std::vector<std::int16_t> out;
    for (int i = 0; i < kSoundRate; ++i)
        out.push_back(Clamp16(kTonePeak * 0.5 * std::sin(2.0 * kPi * kBriefingMusicTone * i / kSoundRate)));
    return out;
}

// A level tone over the voice's length, rising and falling in its first and last 20 ms.
std::vector<std::int16_t> BriefingVoice()
{
    int const frames = kSoundRate * kBriefingVoiceMs / 1000;
    int const edge = kSoundRate / 50;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - 1 - i)) / edge);
        out.push_back(Clamp16(kTonePeak * 0.5 * envelope * std::sin(2.0 * kPi * kBriefingVoiceTone * i / kSoundRate)));
    }
    return out;
}

// Room a's hum: a level tone over its length, rising and falling in its first and last 20 ms.
std::vector<std::int16_t> AmbientHum()
{
    int const frames = kSoundRate * kAmbientMs / 1000;
    int const edge = kSoundRate / 50;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - 1 - i)) / edge);
        out.push_back(Clamp16(kEffectTonePeak * envelope * std::sin(2.0 * kPi * kAmbientTone * i / kSoundRate)));
    }
    return out;
}

// A chorus voice: a steady tone, looped as it stands.
std::vector<std::int16_t> ChorusVoice(double hz, double peak)
{
    int const frames = kSoundRate * kChorusMs / 1000;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(Clamp16(peak * std::sin(2.0 * kPi * hz * i / kSoundRate)));
    return out;
}

// A steady tone over ms, looped as it stands (room c's siren, the options sample).
std::vector<std::int16_t> SteadyTone(double hz, int ms)
{
    int const frames = kSoundRate * ms / 1000;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(Clamp16(kEffectTonePeak * std::sin(2.0 * kPi * hz * i / kSoundRate)));
    return out;
}

// The officer's call: a level tone, rising and falling in its first and last 20 ms.
std::vector<std::int16_t> OfficerCall()
{
    int const frames = kSoundRate * kOfficerCallMs / 1000;
    int const edge = kSoundRate / 50;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - 1 - i)) / edge);
        out.push_back(Clamp16(kEffectTonePeak * envelope * std::sin(2.0 * kPi * kOfficerCallTone * i / kSoundRate)));
    }
    return out;
}

// A spotted line: a level tone, rising and falling in its first and last 20 ms; quieter than the
// effects, so that it never passes for a shot's noise over the music.
std::vector<std::int16_t> SpottedLine(double hz)
{
    int const frames = kSoundRate * kSpottedMs / 1000;
    int const edge = kSoundRate / 50;
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double const envelope = std::fmin(1.0, std::fmin(static_cast<double>(i), static_cast<double>(frames - 1 - i)) / edge);
        out.push_back(Clamp16(kTonePeak * 0.2 * envelope * std::sin(2.0 * kPi * hz * i / kSoundRate)));
    }
    return out;
}

constexpr char const* kSpottedFiles[5] = {"spotted_front.wav", "spotted_left.wav", "spotted_right.wav", "spotted_elsewhere.wav",
                                          "spotted_rocket.wav"};

std::string MusicBank()
{
    NativeBankSpec spec;
    spec.formatTag = 1;
    spec.channels = 1;
    spec.sampleRate = kSoundRate;
    // Each state plays its own playlist, looping for ever: one group of one element, its chord.
    for (int state = 0; state < 3; ++state) {
        std::uint32_t const index = static_cast<std::uint32_t>(state);
        spec.segments.push_back({MusicChord(state), {}});
        spec.states.push_back({kMusicStates[state], index});
        spec.playlists.push_back({0, -1});
        spec.groups.push_back({state, 0, 0, 1, -1});
        spec.elements.push_back({state, 0, state, 0, 0, 1, 1});
        // From this state to each: through the fade rule, or nothing to do for itself.
        for (int to = 0; to < 3; ++to)
            spec.transitions.push_back({index, to == state ? -1 : 0, 1});
    }
    spec.rules = {{0, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0.0f}};
    return WriteNativeBank(spec).bytes;
}

// Effects are decoded once at load; the music bank streams (its states choose what plays).
std::string SoundLine(int uid, std::string const& label, int file, char const* format, int group, char const* loading)
{
    return "<sound uid=\"" + std::to_string(uid) + "\" label=\"" + label + "\" filename=\"" + std::to_string(file) +
           "\" format=\"" + format + "\" group=\"" + std::to_string(group) + "\" priority=\"3\" loadingflags=\"" +
           loading + "\"/>\n";
}

} // namespace

std::vector<std::int16_t> MusicChord(int state)
{
    // A minor triad on A, raised a fourth, then a fifth, as the fighting grows.
    static double const kRoots[3] = {220.0, 293.66, 329.63};
    double const root = kRoots[state % 3];
    std::vector<std::int16_t> out;
    for (int i = 0; i < kSoundRate; ++i) {
        double const t = static_cast<double>(i) / kSoundRate;
        double const v = std::sin(2.0 * kPi * root * t) + std::sin(2.0 * kPi * root * 1.2 * t) + std::sin(2.0 * kPi * root * 1.5 * t);
        out.push_back(Clamp16(kChordPeak * v));
    }
    return out;
}

std::vector<gd::File> SoundFiles()
{
    std::vector<gd::File> files = {
        {{"data/sounds/shot.wav", gd::ShortName("shot.wav")}, PcmWav(Shot(), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/step.wav", gd::ShortName("step.wav")}, PcmWav(Step(), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/explosion.wav", gd::ShortName("explosion.wav")}, PcmWav(Explosion(), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/whizz.wav", gd::ShortName("whizz.wav")}, PcmWav(Whizz(), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/hit.wav", gd::ShortName("hit.wav")}, PcmWav(Ping(kHitTone, 250), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/bounce.wav", gd::ShortName("bounce.wav")}, PcmWav(Ping(kBounceTone, 120), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/casings.wav", gd::ShortName("casings.wav")}, PcmWav(Ping(kCasingsTone, 200), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/ricochet.wav", gd::ShortName("ricochet.wav")}, PcmWav(Ping(kRicochetTone, 180), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/briefing_music.wav", gd::ShortName("briefing_music.wav")}, PcmWav(BriefingMusic(), 1, kSoundRate),
         gd::Storage::Plain},
        {{"data/sounds/briefing_voice.wav", gd::ShortName("briefing_voice.wav")}, PcmWav(BriefingVoice(), 1, kSoundRate),
         gd::Storage::Plain},
        {{"data/sounds/music.adn", gd::ShortName("music.adn")}, MusicBank(), gd::Storage::Plain},
        {{"data/sounds/ambient.wav", gd::ShortName("ambient.wav")}, PcmWav(AmbientHum(), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/alarm.wav", gd::ShortName("alarm.wav")}, PcmWav(SteadyTone(kAlarmTone, kAlarmMs), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/options_sample.wav", gd::ShortName("options_sample.wav")},
         PcmWav(SteadyTone(kOptionsSampleTone, kOptionsSampleMs), 1, kSoundRate), gd::Storage::Plain},
        {{"data/sounds/bomb_beep.wav", gd::ShortName("bomb_beep.wav")}, PcmWav(Ping(kBombBeepTone, kBombBeepMs), 1, kSoundRate),
         gd::Storage::Plain},
        {{"data/sounds/bomb_defused.wav", gd::ShortName("bomb_defused.wav")}, PcmWav(Ping(kBombDefusedTone, 500), 1, kSoundRate),
         gd::Storage::Plain},
    };
    files.push_back({{"data/sounds/chorus_far.wav", gd::ShortName("chorus_far.wav")},
                     PcmWav(ChorusVoice(kChorusFarTone, kEffectTonePeak), 1, kSoundRate), gd::Storage::Plain});
    files.push_back({{"data/sounds/chorus_near.wav", gd::ShortName("chorus_near.wav")},
                     PcmWav(ChorusVoice(kChorusNearTone, kEffectTonePeak), 1, kSoundRate), gd::Storage::Plain});
    files.push_back({{"data/sounds/chorus.wav", gd::ShortName("chorus.wav")},
                     PcmWav(ChorusVoice(kChorusTone, kEffectTonePeak / 4), 1, kSoundRate), gd::Storage::Plain});
    for (int k = 0; k < 5; ++k)
        files.push_back({{std::string("data/sounds/") + kSpottedFiles[k], gd::ShortName(kSpottedFiles[k])},
                         PcmWav(SpottedLine(kSpottedTones[k]), 1, kSoundRate), gd::Storage::Plain});
    files.push_back({{"data/sounds/officer_call.wav", gd::ShortName("officer_call.wav")}, PcmWav(OfficerCall(), 1, kSoundRate),
                     gd::Storage::Plain});
    return files;
}

std::string Soundpack(std::map<std::string, int> const& ids)
{
    auto id = [&ids](char const* file) {
        auto const found = ids.find(gd::ShortName(file));
        return found == ids.end() ? -1 : found->second;
    };
    // Music in group 0 (the music slider), effects in group 1.
    std::string xml = "<soundpack>\n<sounds size=\"" + std::to_string(kSampleSoundCount) + "\">\n";
    xml += SoundLine(kShotSound, "shot", id("shot.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kStepSound, "step", id("step.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kExplosionSound, "explosion", id("explosion.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kMusicSound, "music", id("music.adn"), "adn", 0, "none");
    xml += SoundLine(kBriefingVoiceSound, "briefing_voice", id("briefing_voice.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kHitFileSound, "hit", id("hit.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kRicochetFileSound, "ricochet", id("ricochet.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kCasingsFileSound, "casings", id("casings.wav"), "pcm", 1, "load and decode");
    for (int k = 0; k < 5; ++k)
        xml += SoundLine(kSpottedFrontFileSound + k, std::string(kSpottedFiles[k]).substr(0, std::strlen(kSpottedFiles[k]) - 4),
                         id(kSpottedFiles[k]), "pcm", 1, "load and decode");
    xml += SoundLine(kWhizzSound, "whizz", id("whizz.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kWhizzOtherSound, "whizz_other", id("whizz.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kAmbientSound, "ambient", id("ambient.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kAlarmSound, "alarm", id("alarm.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kOptionsSampleSound, "options_sample", id("options_sample.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kOfficerCallSound, "officer_call", id("officer_call.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kBounceSound, "bounce", id("bounce.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kTimedBombBeepSound, "bomb_beep_timed", id("bomb_beep.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kBombBeepSound, "bomb_beep", id("bomb_beep.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kBombExplodedSound, "bomb_exploded", id("explosion.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kBombDefusedSound, "bomb_defused", id("bomb_defused.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kChorusFarSound, "chorus_far", id("chorus_far.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kChorusNearSound, "chorus_near", id("chorus_near.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kChorusSound, "chorus", id("chorus.wav"), "pcm", 1, "load and decode");
    xml += SoundLine(kBriefingMusicSound, "briefing_music", id("briefing_music.wav"), "pcm", 0, "load and decode");
    xml += "</sounds>\n<groups size=\"8\">\n";
    for (int g = 0; g <= 8; ++g)
        xml += "<group uid=\"" + std::to_string(g) + "\" name=\"g" + std::to_string(g) + "\"/>\n";
    xml += "</groups>\n<events size=\"" + std::to_string(kSampleEventEnd - kSampleSoundCount) + "\">\n";
    auto event = [&xml](int id, std::string const& label, int sound) {
        xml += "<event uid=\"" + std::to_string(id - kSampleSoundCount) + "\" label=\"" + label + "\" type=\"random\" value=\"" +
               std::to_string(sound) + "\"/>\n";
    };
    int const spotted[5] = {kSpottedFrontSound, kSpottedLeftSound, kSpottedRightSound, kSpottedElsewhereSound, kSpottedRocketSound};
    for (int k = 0; k < 5; ++k)
        event(spotted[k], std::string(kSpottedFiles[k]).substr(0, std::strlen(kSpottedFiles[k]) - 4), kSpottedFrontFileSound + k);
    event(kHitSound, "hit", kHitFileSound);
    for (int surface = kRicochetSound; surface <= kRicochetWoodSound; ++surface)
        event(surface, "ricochet" + std::to_string(surface - kRicochetSound), kRicochetFileSound);
    event(kCasingsSound, "casings", kCasingsFileSound);
    event(kShotgunCasingsSound, "casings_shotgun", kCasingsFileSound);
    xml += "</events>\n</soundpack>\n";
    // The reader takes no table longer than the file: the game's ids reach far beyond the few
    // sounds here, so a note pads the file to the table's length.
    std::string const note = "<!-- sparse: " + std::to_string(kSampleEventEnd) + " ids -->\n";
    if (xml.size() + note.size() < static_cast<std::size_t>(kSampleEventEnd))
        xml += std::string(static_cast<std::size_t>(kSampleEventEnd) - xml.size() - note.size(), ' ');
    xml += note;
    return xml;
}

} // namespace vntools::sample
