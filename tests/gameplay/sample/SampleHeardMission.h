#pragma once
// The sample mission with the sound engine's output in a capture sink, for the tests that hear
// the game: the sink is the device from before the game starts until after it stops.
#include "gameplay/sample/SampleCapture.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "support/AudexTestSupport.h"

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

    // Made before the game starts: the sound engine's start-up lines are heard.
    audex::test::LogCapture mLog;
    audex::CaptureSink mSink;
};

} // namespace sampletest
