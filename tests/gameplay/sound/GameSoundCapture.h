#pragma once
// The game's sound manager over the real sound engine, its output going to a capture sink:
// tones written as the game's sound files, a sound pack naming them, and the level heard over
// a stretch of frames. Header-only, for the game's tests of what a player hears.
#include "gameplay/data/GameDataFolder.h"

#include "Data/FileManager.h"
#include "Data/GameSettings.h"
#include "Sound/SoundManagerAudex.h"

#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

class GameSoundCapture {
public:
    static constexpr int kRate = 32000;
    static constexpr double kAmplitude = 16000.0;
    static constexpr unsigned kGenerousMs = 20000;

    // One sound of the pack: a sine tone of that length, in effects group 1.
    struct Tone {
        std::string label;
        double hz;
        int ms;
    };

    // Writes the tones as sounds 0, 1, ... and starts the game's sound manager on them.
    void Start(std::vector<Tone> const& tones)
    {
        std::vector<vntools::gamedata::File> files;
        for (Tone const& t : tones) {
            std::vector<int16_t> const pcm = audex::test::Sine16(1, kRate, t.hz, kRate * t.ms / 1000, kAmplitude);
            files.push_back({{"data/sounds/" + t.label + ".wav", t.label + "_wav"}, vntools::PcmWav(pcm, 1, kRate)});
        }
        ASSERT_TRUE(data.WriteGameData(files));
        ASSERT_TRUE(FileManager::Init());
        std::string pack = "<soundpack>\n<sounds size=\"" + std::to_string(tones.size()) + "\">\n";
        for (std::size_t i = 0; i < tones.size(); ++i)
            pack += "<sound uid=\"" + std::to_string(i) + "\" label=\"" + tones[i].label + "\" filename=\"" +
                    std::to_string(FileManager::s_mgr->_GetId((tones[i].label + "_wav").c_str())) +
                    "\" format=\"pcm\" group=\"1\" priority=\"3\" loadingflags=\"load and decode\" customparam=\"0\" "
                    "customparamqty=\"1\"/>\n";
        pack += "</sounds>\n<groups size=\"2\">\n<group uid=\"0\" name=\"g0\"/>\n<group uid=\"1\" name=\"g1\"/>\n"
                "</groups>\n<events size=\"0\">\n</events>\n</soundpack>\n";
        std::string const path = data.Write("pack.xml", pack);
        audex::SetPcmDeviceFactory(Capture, &sink);
        settings = std::make_unique<GameSettings>(saves.Path() + "/");
        SoundManagerAudex::Config config;
        config.descriptionPath = path;
        sound = std::make_unique<SoundManagerAudex>(config);
        SoundManager::s_instance = sound.get();
    }
    void Stop()
    {
        SoundManager::s_instance = nullptr;
        sound.reset();
        settings.reset();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }
    // The RMS level of the left channel over the next frames; -1 when they never come.
    double Level(int64_t frames)
    {
        int64_t const at = sink.FrameCount();
        if (!sink.WaitForFrames(at + frames, kGenerousMs))
            return -1;
        std::vector<int16_t> const s = sink.Samples();
        double sum = 0;
        for (int64_t i = at; i < at + frames; ++i)
            sum += double(s[std::size_t(2 * i)]) * double(s[std::size_t(2 * i)]);
        return std::sqrt(sum / double(frames));
    }
    // Listens in tenths of a second until the level is at least (or at most) the bound, for a
    // generous time; the last level heard.
    double LevelUntil(bool louder, double bound)
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        double level = Level(kRate / 10);
        while ((louder ? level < bound : level > bound) && level >= 0.0 && std::chrono::steady_clock::now() < until)
            level = Level(kRate / 10);
        return level;
    }

    GameDataFolder data;
    vntest::TempDir saves;
    audex::CaptureSink sink;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<SoundManagerAudex> sound;

private:
    static audex::PcmDevice* Capture(void* sink)
    {
        audex::CaptureConfig config;
        config.rates = audex::k_nPcmRate32000;
        config.paced = true;
        return audex::New<audex::CapturePcmDevice>(static_cast<audex::CaptureSink*>(sink), config);
    }
};

} // namespace gametest
