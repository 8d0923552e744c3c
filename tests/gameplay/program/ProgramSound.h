#pragma once
// What the program played, as a test outside it hears it: its sound output streamed to a file
// (VN_SOUND_CAPTURE, 32 kHz interleaved stereo) and the tones of the sample's sound files,
// computed from the files themselves.
#include "gameplay/sample/SampleCapture.h"

#include "vntools/GameData.h"
#include "vntools/SampleSounds.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vntest::programsound {

namespace sample = vntools::sample;

constexpr std::size_t kRate = 32000;
constexpr std::size_t kWindow = 512;

// The samples of a sample sound file (16-bit mono PCM in the common layout); empty if none.
inline std::vector<std::int16_t> SoundFileSamples(std::string const& dvdName)
{
    for (vntools::gamedata::File const& f : sample::SoundFiles()) {
        if (f.resource.dvdName != dvdName)
            continue;
        std::size_t const data = f.bytes.find("data");
        if (data == std::string::npos || data + 8 > f.bytes.size())
            return {};
        std::vector<std::int16_t> pcm((f.bytes.size() - data - 8) / 2);
        std::memcpy(pcm.data(), f.bytes.data() + data + 8, pcm.size() * 2);
        return pcm;
    }
    return {};
}

// The strongest frequency (Hz, in 5 Hz steps up to 8 kHz) of a tenth of a second from the
// middle of a sound file; 0 without the file.
inline double FileTone(std::string const& dvdName)
{
    std::vector<std::int16_t> const pcm = SoundFileSamples(dvdName);
    std::size_t const frames = sample::kSoundRate / 10;
    if (pcm.size() < 2 * frames)
        return 0.0;
    double best = 0.0, power = 0.0;
    for (double hz = 100.0; hz <= 8000.0; hz += 5.0) {
        double const p = sampletest::TonePower(pcm, pcm.size() / 2 - frames / 2, frames, hz, sample::kSoundRate, 1);
        if (p > power) {
            power = p;
            best = hz;
        }
    }
    return best;
}

// What the program's output wrote so far, read in one block: a test that listens while it
// holds the program wants the read quick.
inline std::vector<std::int16_t> Captured(std::string const& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::streamoff const size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<std::int16_t> s(static_cast<std::size_t>(size > 0 ? size : 0) / 4 * 2);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
    s.resize(static_cast<std::size_t>(in.gcount()) / 4 * 2);
    return s;
}

} // namespace vntest::programsound
