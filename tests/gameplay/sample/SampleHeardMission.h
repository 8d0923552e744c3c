#pragma once
// The sample mission with the sound engine's output in a capture sink, for the tests that hear
// the game: the sink is the device from before the game starts until after it stops.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "support/AudexTestSupport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sampletest {

class HeardSampleMission : public SampleMission {
protected:
    void SetUp() override
    {
        audex::SetPcmDeviceFactory(CaptureDevice, &mSink);
        SampleMission::SetUp();
    }
    void TearDown() override
    {
        SampleMission::TearDown();
        audex::SetPcmDeviceFactory(nullptr, nullptr);
    }

    // Game frames, each after `each` and followed by some output, until the capture is `frames`
    // frames longer, `until` holds or generousMs have passed: the capture so far.
    template <typename Each, typename Until>
    std::vector<int16_t> PlayHeard(std::size_t frames, Each const& each, Until const& until, unsigned generousMs)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
        std::size_t const end = mSink.Samples().size() / 2 + frames;
        while (std::chrono::steady_clock::now() < deadline && mSink.Samples().size() / 2 < end && !until()) {
            each();
            mGame->Frame();
            mSink.WaitForFrames(mSink.FrameCount() + 256, generousMs);
        }
        return mSink.Samples();
    }

    // Made before the game starts: the sound engine's start-up lines are heard.
    audex::test::LogCapture mLog;
    audex::CaptureSink mSink;
};

} // namespace sampletest
