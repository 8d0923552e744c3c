// A vehicle's engine heard through the game's sound manager and the sound engine's capture sink:
// the loop starts at its recorded pitch, climbs an octave at top speed and fades out when the
// vehicle's sound stops.
#include "VehicleFixture.h"

#include "gameplay/sound/GameSoundCapture.h"

#include "Vehicles/Vehicle.h"
#include "Vehicles/VehicleSoundOutput.h"

#include <chrono>
#include <cmath>

namespace {

using Capture = gametest::GameSoundCapture;
constexpr int kRate = Capture::kRate;
constexpr double kAmplitude = Capture::kAmplitude;
constexpr double kToneHz = 500.0;
constexpr unsigned kGenerousMs = Capture::kGenerousMs;

struct VehicleSound : TurretWorld {
    // One looping engine tone (sound 0, effects group 1).
    void SetUp() override { capture.Start({{"engine", kToneHz, 1000}}); }
    void TearDown() override { capture.Stop(); }
    // Upward zero crossings per second of the left channel over the next quarter second, once
    // the tone sounds through all of it: a window the onset falls into (part silence) counts
    // too few crossings, so it is passed over for the next.
    double Frequency()
    {
        int64_t const window = kRate / 4, chunk = kRate / 100;
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        while (std::chrono::steady_clock::now() < until) {
            int64_t const at = capture.sink.FrameCount() + kRate / 10;
            if (!capture.sink.WaitForFrames(at + window, kGenerousMs))
                break;
            std::vector<int16_t> const s = capture.sink.Samples();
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
    // The frequency once the tone has settled: windows measured one after another until two
    // agree within 1 % (a pitch change reaching the sound thread during a window mixes the
    // old and new tones in it).
    double SettledFrequency()
    {
        auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
        double last = Frequency();
        while (std::chrono::steady_clock::now() < until) {
            double const next = Frequency();
            if (next > 0 && std::abs(next - last) <= next * 0.01)
                return next;
            last = next;
        }
        return last;
    }
    double Level(int64_t frames) { return capture.Level(frames); }

    Capture capture;
};

TEST_F(VehicleSound, EngineLoopClimbsAnOctaveAtTopSpeedAndFadesOut)
{
    auto* v = new Vehicle(GameObject::kTypeVehicle, nullptr, &world, &context);
    manager.Add(v, false);
    v->m_engineSound = 0;
    v->m_soundRange = 50;
    v->SetMoveSpeed(1.0f);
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
    EXPECT_NEAR(SettledFrequency(), 2 * kToneHz, kToneHz * 0.1);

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
