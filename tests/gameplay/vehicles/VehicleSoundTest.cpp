// A vehicle's engine heard through the game's sound manager and the sound engine's capture sink:
// the loop starts at its recorded pitch, climbs an octave at top speed and fades out when the
// vehicle's sound stops.
#include "VehicleFixture.h"

#include "gameplay/data/GameDataFolder.h"

#include "Data/GameSettings.h"
#include "Sound/SoundManagerAudex.h"
#include "Vehicles/Vehicle.h"
#include "Vehicles/VehicleSoundOutput.h"

#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/WavFile.h"

#include <chrono>
#include <cmath>

namespace {

constexpr int kRate = 32000;
constexpr double kAmplitude = 16000.0;
constexpr double kToneHz = 500.0;
constexpr unsigned kGenerousMs = 20000;

audex::PcmDevice* Capture(void* sink)
{
    audex::CaptureConfig config;
    config.rates = audex::k_nPcmRate32000;
    config.paced = true;
    return audex::New<audex::CapturePcmDevice>(static_cast<audex::CaptureSink*>(sink), config);
}

// One looping engine tone (sound 0, effects group 1).
std::string Soundpack(int tone)
{
    return "<soundpack>\n<sounds size=\"1\">\n<sound uid=\"0\" label=\"engine\" filename=\"" + std::to_string(tone) +
           "\" format=\"pcm\" group=\"1\" priority=\"3\" loadingflags=\"load and decode\" customparam=\"0\" "
           "customparamqty=\"1\"/>\n</sounds>\n<groups size=\"2\">\n<group uid=\"0\" name=\"g0\"/>\n"
           "<group uid=\"1\" name=\"g1\"/>\n</groups>\n<events size=\"0\">\n</events>\n</soundpack>\n";
}

struct VehicleSound : TurretWorld {
    void SetUp() override
    {
        std::vector<int16_t> const tone = audex::test::Sine16(1, kRate, kToneHz, kRate, kAmplitude);
        ASSERT_TRUE(data.WriteGameData({{{"data/sounds/engine.wav", "engine_wav"}, vntools::PcmWav(tone, 1, kRate)}}));
        ASSERT_TRUE(FileManager::Init());
        std::string const pack = data.Write("pack.xml", Soundpack(FileManager::s_mgr->_GetId("engine_wav")));
        audex::SetPcmDeviceFactory(Capture, &sink);
        settings = std::make_unique<GameSettings>(saves.Path() + "/");
        SoundManagerAudex::Config config;
        config.descriptionPath = pack;
        sound = std::make_unique<SoundManagerAudex>(config);
        SoundManager::s_instance = sound.get();
    }
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        sound.reset();
        settings.reset();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }
    // Upward zero crossings per second of the left channel over the next quarter second, once
    // the tone sounds through all of it: a window the onset falls into (part silence) counts
    // too few crossings, so it is passed over for the next.
    double Frequency()
    {
        int64_t const window = kRate / 4, chunk = kRate / 100;
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        while (std::chrono::steady_clock::now() < until) {
            int64_t const at = sink.FrameCount() + kRate / 10;
            if (!sink.WaitForFrames(at + window, kGenerousMs))
                break;
            std::vector<int16_t> const s = sink.Samples();
            int crossings = 0;
            bool sounding = true;
            for (int64_t c = at; c < at + window; c += chunk) {
                double sum = 0;
                for (int64_t i = c; i < c + chunk; ++i) {
                    int16_t const b = s[std::size_t(2 * i)];
                    sum += double(b) * double(b);
                    if (i > at)
                        crossings += s[std::size_t(2 * (i - 1))] < 0 && b >= 0;
                }
                sounding = sounding && std::sqrt(sum / double(chunk)) > kAmplitude * 0.2;
            }
            if (sounding)
                return crossings * 4.0;
        }
        return -1;
    }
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

    gametest::GameDataFolder data;
    vntest::TempDir saves;
    audex::CaptureSink sink;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<SoundManagerAudex> sound;
};

TEST_F(VehicleSound, EngineLoopClimbsAnOctaveAtTopSpeedAndFadesOut)
{
    auto* v = new Vehicle(GameObject::kTypeVehicle, nullptr, &world, &context);
    manager.Add(v, false);
    v->m_engineSound = 0;
    v->m_soundRange = 50;
    v->m_moveSpeed = 1.0f;
    v->m_maxSpeedFactor = 1.0f;
    // Made while the game's sound manager runs: its emitters play through it.

    v->UpdateSound(33);
    ASSERT_TRUE(v->m_engineEmitter.IsPlaying());
    EXPECT_NEAR(Frequency(), kToneHz, kToneHz * 0.05);

    // Top speed going straight: the pitch reaches 2 after a second of updates.
    v->m_actualSpeed = 1.0f;
    for (int i = 0; i < 10; ++i)
        v->UpdateSound(100);
    EXPECT_NEAR(v->m_enginePitch, 2.0f, 1e-5f);
    EXPECT_NEAR(Frequency(), 2 * kToneHz, kToneHz * 0.1);

    v->StopSound();
    // A two-second fade: still sounding at first, silent once it is over.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    double level = Level(kRate / 10);
    while (level > kAmplitude * 0.01 && std::chrono::steady_clock::now() < until)
        level = Level(kRate / 10);
    EXPECT_GE(level, 0.0);
    EXPECT_LE(level, kAmplitude * 0.01);
    EXPECT_FALSE(v->m_engineEmitter.IsPlaying());
}

} // namespace
