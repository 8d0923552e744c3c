/*
 * Stands in for a sound card by recording what would be played. CapturePcmDevice imitates a
 * playback channel's states, fragment buffer and, if configured, its real-time pace, and passes
 * the samples to a CaptureSink. The sink keeps them in memory or streams them to a file, and lets
 * other threads wait for progress. Device and sink each have their own mutex, and Write releases
 * the device's before entering the sink. Underruns, short writes and status failures can be
 * injected to exercise the caller's error handling.
 */
#include "audex/output/CapturePcmDevice.h"

#include <cerrno>
#include <ctime>

#include "audex/core/AudexNew.h"
#include "vnf/thread/Thread.h"

namespace audex {
namespace {
double Now()
{
    timespec ts{};
    // The monotonic clock does not jump when the system time is changed, which would upset
    // deadlines and pacing.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace

CaptureSink::CaptureSink() : mGrown(mMutex) {}

CaptureSink::~CaptureSink()
{
    if (mFile)
        std::fclose(mFile);
}

bool CaptureSink::StreamTo(char const* path)
{
    // The new file is opened before the old one is closed, so a failure leaves the current
    // destination in use. Any existing contents are truncated.
    std::FILE* file = path && *path ? std::fopen(path, "wb") : nullptr;
    if (!file)
        return false;
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    if (mFile)
        std::fclose(mFile);
    mFile = file;
    return true;
}

std::vector<int16_t> CaptureSink::Samples()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    // Returns a copy, so the caller can read it while recording goes on. Samples streamed to a
    // file are not in it.
    return mSamples;
}

int64_t CaptureSink::FrameCount()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    return mFrames;
}

bool CaptureSink::WaitForFrames(int64_t frames, unsigned timeoutMs)
{
    // A fixed deadline keeps repeated wake-ups from extending the total wait.
    double deadline = Now() + timeoutMs / 1000.0;
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    while (mFrames < frames) {
        double left = deadline - Now();
        if (left <= 0)
            return false;
        // The extra millisecond makes up for truncation: 0.4 ms left would otherwise become a wait
        // of 0.
        mGrown.Wait(static_cast<unsigned>(left * 1000.0) + 1);
    }
    return true;
}

int CaptureSink::WriteCount()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    return mWrites;
}

// The count is in samples, not frames: 2048 samples add 1024 frames. Flushing on each call keeps
// the file current, and the broadcast wakes WaitForFrames to check the total again.
void CaptureSink::Append(int16_t const* samples, int count)
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    if (mFile) {
        // The samples are host order; this platform's is little-endian, as the file's is. A
        // short write (a full disk) loses that stretch of the recording, nothing else.
        std::size_t const written = std::fwrite(samples, sizeof *samples, static_cast<std::size_t>(count), mFile);
        (void)written;
        std::fflush(mFile);
    } else {
        mSamples.insert(mSamples.end(), samples, samples + count);
    }
    mFrames += count / 2;
    ++mWrites;
    mGrown.Broadcast();
}

// Resets the totals even while streaming, but leaves the file as it is.
void CaptureSink::Clear()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mSamples.clear();
    mFrames = 0;
    mWrites = 0;
}

namespace {
PcmDevice* FileCapture(void* sink)
{
    CaptureConfig config;
    config.rates = k_nPcmRate32000;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}
} // namespace

bool CaptureOutputToFile(char const* path)
{
    // Lives as long as the process: the output thread writes into it until the engine stops.
    static CaptureSink* sink = new CaptureSink;
    // The factory is installed only once the file is open, so a bad path leaves the output
    // unchanged. Later calls redirect the same sink.
    if (!sink->StreamTo(path))
        return false;
    SetPcmDeviceFactory(&FileCapture, sink);
    return true;
}

// The device keeps a plain pointer to the sink, which must outlive it.
CapturePcmDevice::CapturePcmDevice(CaptureSink* sink, CaptureConfig const& config)
    : mSink(sink), mConfig(config)
{
}

// Only negative codes count as a simulated failure.
int CapturePcmDevice::Open() { return mConfig.openError < 0 ? mConfig.openError : 0; }

int CapturePcmDevice::Info(PcmChannelInfo& info)
{
    info = PcmChannelInfo{};
    info.rates = mConfig.rates;
    info.minRate = 8000;
    info.maxVoices = 2;
    info.minFragmentSize = mConfig.fragmentFrames * 4;
    return 0;
}

int CapturePcmDevice::Params(PcmChannelParams const& params)
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mRate = params.rate > 0 ? params.rate : 48000;
    return 0;
}

// Returns the channel to ready with an empty buffer, which lets Write accept data again after an
// underrun.
int CapturePcmDevice::Prepare()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    ++mPrepares;
    mStatus = k_nPcmStatusReady;
    mFramesInRun = 0;
    return 0;
}

int CapturePcmDevice::Setup(PcmChannelSetup& setup)
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    setup.rate = mRate;
    setup.fragSize = mConfig.fragmentFrames * 4;
    setup.frags = mConfig.fragments;
    return 0;
}

// Takes stereo 16-bit frames of 4 bytes. With two fragments of 1024 frames, the second full write
// reaches 2048 and starts the run, and the frame count restarts at zero. At 32000 Hz each later
// write then adds 32 ms to the due time.
int CapturePcmDevice::Write(void const* data, int bytes)
{
    int frames = bytes / 4;
    double waitUntil = 0.0;
    {
        vnf::LockGuard<vnf::Mutex> lock(mMutex);
        // Accepts half the frames once: 1024 become 512, and the return value of 2048 bytes tells
        // the caller how much was taken.
        if (mShortNext) {
            mShortNext = false;
            frames /= 2;
        }
        // A paused or underrun channel refuses data until Prepare or Resume.
        if (mStatus != k_nPcmStatusRunning && mStatus != k_nPcmStatusReady)
            return -EPIPE;
        if (mStatus == k_nPcmStatusReady && mFramesInRun == 0)
            mRunStart = Now();
        mFramesInRun += frames;
        // Starts when the buffer is full, like the real channel.
        if (mStatus == k_nPcmStatusReady &&
            mFramesInRun >= static_cast<int64_t>(mConfig.fragmentFrames) * mConfig.fragments) {
            mStatus = k_nPcmStatusRunning;
            mRunStart = Now();
            mFramesInRun = 0;
        }
        if (mConfig.paced && mStatus == k_nPcmStatusRunning && mRate > 0)
            waitUntil = mRunStart + static_cast<double>(mFramesInRun) / mRate;
    }
    mSink->Append(static_cast<int16_t const*>(data), frames * 2);
    // Blocks while the device's buffer is full: one fragment ahead of real time at most.
    if (waitUntil > 0.0) {
        double lead = static_cast<double>(mConfig.fragmentFrames) / mRate;
        // The mutex is already released, so status and pause calls are not held up by the sleep.
        double left = waitUntil - lead - Now();
        if (left > 0.0)
            vnf::Thread::Sleep(static_cast<unsigned>(left * 1000.0));
    }
    return frames * 4;
}

int CapturePcmDevice::Status(int& status)
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    // A failing status leaves a pending underrun untouched, to be reported once the failure is
    // switched off.
    if (mStatusFailing)
        return -EIO;
    if (mUnderrunNext) {
        mUnderrunNext = false;
        mStatus = k_nPcmStatusUnderrun;
    }
    status = mStatus;
    return 0;
}

int CapturePcmDevice::Pause()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mPaused = true;
    mStatus = k_nPcmStatusPaused;
    return 0;
}

int CapturePcmDevice::Resume()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mPaused = false;
    mStatus = k_nPcmStatusRunning;
    // Restarting the clock and the frame count keeps the time spent paused out of the pacing;
    // otherwise later writes would rush to catch up.
    mRunStart = Now();
    mFramesInRun = 0;
    return 0;
}

int CapturePcmDevice::Close() { return 0; }

// Takes effect at the next successful Status call, not at once, and fires a single time.
void CapturePcmDevice::InjectUnderrun()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mUnderrunNext = true;
}

void CapturePcmDevice::InjectShortWrite()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mShortNext = true;
}

// Unlike the one-shot injections, this stays in force until it is switched off.
void CapturePcmDevice::SetStatusFailing(bool failing)
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    mStatusFailing = failing;
}

int CapturePcmDevice::PrepareCount()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    return mPrepares;
}

bool CapturePcmDevice::IsPaused()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    return mPaused;
}

int CapturePcmDevice::GrantedRate()
{
    vnf::LockGuard<vnf::Mutex> lock(mMutex);
    return mRate;
}

} // namespace audex
