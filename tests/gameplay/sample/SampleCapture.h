#pragma once
// The sound engine's output into a capture sink instead of a sound device, as the sample's
// sound tests hear the program: 32 kHz, paced like a device; and the level of a stretch of it.
#include "audex/core/AudexNew.h"
#include "audex/output/CapturePcmDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sampletest {

// The device factory the sound engine is given (the sink as its argument).
inline audex::PcmDevice* CaptureDevice(void* sink)
{
    audex::CaptureConfig config;
    config.rates = audex::k_nPcmRate32000;
    config.paced = true;
    return audex::New<audex::CapturePcmDevice>(static_cast<audex::CaptureSink*>(sink), config);
}

// Level of the left channel over frames from first, or of its frame-to-frame change: the
// music's low notes change little from one frame to the next, noise (a shot) changes a lot.
inline double CaptureRms(std::vector<int16_t> const& s, std::size_t first, std::size_t frames, bool change)
{
    double sum = 0;
    for (std::size_t i = first + 1; i < first + frames; ++i) {
        double const v = change ? double(s[2 * i]) - double(s[2 * (i - 1)]) : double(s[2 * i]);
        sum += v * v;
    }
    return std::sqrt(sum / double(frames - 1));
}

// The power of the first channel at a frequency over frames from first (Goertzel's filter), of
// interleaved samples of that many channels at that rate.
inline double TonePower(std::vector<int16_t> const& s, std::size_t first, std::size_t frames, double hz,
                        double rate = 32000.0, std::size_t channels = 2)
{
    double const k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / rate);
    double a = 0.0, b = 0.0;
    for (std::size_t i = first; i < first + frames; ++i) {
        double const c = double(s[channels * i]) + k * a - b;
        b = a;
        a = c;
    }
    return (a * a + b * b - k * a * b) / double(frames * frames);
}

// A tone heard in a window of the 32 kHz capture: strong, and far above the frequencies beside
// it (factors of hz chosen away from the other sounds).
inline bool ToneHeard(std::vector<int16_t> const& s, std::size_t first, std::size_t frames, double hz,
                      std::initializer_list<double> beside)
{
    double const tone = TonePower(s, first, frames, hz);
    double most = 0.0;
    for (double f : beside)
        most = std::max(most, TonePower(s, first, frames, hz * f));
    return tone > 1.0e4 && tone > 10.0 * most;
}

} // namespace sampletest
