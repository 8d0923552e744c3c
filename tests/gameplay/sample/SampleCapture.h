#pragma once
// The sound engine's output into a capture sink instead of a sound device, as the sample's
// sound tests hear the program: 32 kHz, paced like a device; and the level of a stretch of it.
#include "audex/core/AudexNew.h"
#include "audex/output/CapturePcmDevice.h"

#include <cmath>
#include <cstdint>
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

} // namespace sampletest
