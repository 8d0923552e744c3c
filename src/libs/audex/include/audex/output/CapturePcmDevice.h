#pragma once
// A PCM device that records what the output driver writes, so tests and benchmarks hear the
// mix without a sound card. Its writes can be paced at the device rate (as a real device
// blocks) or return at once; its channel state can be scripted to show underruns.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audex/output/PcmDevice.h"
#include "vnf/thread/Condition.h"
#include "vnf/thread/Mutex.h"

namespace audex {

// The recording, owned by the test; it outlives the device the driver owns.
class CaptureSink {
public:
    CaptureSink();
    ~CaptureSink();
    CaptureSink(CaptureSink const&) = delete;
    CaptureSink& operator=(CaptureSink const&) = delete;
    // From now on what is written goes to this file (created anew) instead of memory: raw
    // interleaved 16-bit stereo, little-endian, flushed after every write, so that another
    // process can follow it while it grows. False (and nothing changed) when it cannot be made.
    bool StreamTo(char const* path);
    // Interleaved stereo samples written so far (none of those streamed to a file).
    std::vector<int16_t> Samples();
    int64_t FrameCount();
    // Waits (bounded) until at least frames have been written; true when they have.
    bool WaitForFrames(int64_t frames, unsigned timeoutMs);
    int WriteCount();
    void Append(int16_t const* samples, int count);
    void Clear();

private:
    vnf::Mutex mMutex;
    vnf::Condition mGrown;
    std::vector<int16_t> mSamples;
    int64_t mFrames = 0;
    int mWrites = 0;
    std::FILE* mFile = nullptr;
};

struct CaptureConfig {
    unsigned rates = k_nPcmRate32000;
    int fragmentFrames = 1024;
    int fragments = 2;
    // Writes wait as a device playing at the granted rate would.
    bool paced = true;
    // Negative: Open fails with this code.
    int openError = 0;
};

// The process's sound output, paced at 32 kHz, streamed into a file in place of the sound
// device (see CaptureSink::StreamTo): for a program whose output a test outside it listens to.
// Before the sound engine starts; false when the file cannot be made.
bool CaptureOutputToFile(char const* path);

class CapturePcmDevice : public PcmDevice {
public:
    CapturePcmDevice(CaptureSink* sink, CaptureConfig const& config);

    int Open() override;
    int Info(PcmChannelInfo& info) override;
    int Params(PcmChannelParams const& params) override;
    int Prepare() override;
    int Setup(PcmChannelSetup& setup) override;
    int Write(void const* data, int bytes) override;
    int Status(int& status) override;
    int Pause() override;
    int Resume() override;
    int Close() override;

    // Scripted faults: the next status reads as an underrun; the next write takes half a fragment.
    void InjectUnderrun();
    void InjectShortWrite();
    // While set, status queries fail: the output thread then neither mixes nor writes.
    void SetStatusFailing(bool failing);
    int PrepareCount();
    bool IsPaused();
    int GrantedRate();

private:
    CaptureSink* mSink;
    CaptureConfig mConfig;
    vnf::Mutex mMutex;
    int mRate = 0;
    int mStatus = 0;
    bool mUnderrunNext = false;
    bool mShortNext = false;
    bool mStatusFailing = false;
    bool mPaused = false;
    int mPrepares = 0;
    int64_t mFramesInRun = 0;
    double mRunStart = 0.0;
};

} // namespace audex
