/*
 * Plays the mixer's output on a PCM device as 16-bit stereo, so one frame is four bytes. Init
 * opens and configures the device, fills its whole buffer and starts a thread; that thread calls
 * DoCallback, which writes one fragment per turn and hands any failure to Recover. When the device
 * rate differs from the mix rate, FillBuffer converts between them. The driver mutex serialises
 * the thread with the suspend, resume and source calls, while mActive tells whether Init got far
 * enough for them to act.
 */
#include "audex/output/DriverPCM.h"

#include <unistd.h>

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/mixer/MiniBus.h"

namespace audex {

// Init runs inside the constructor and reports nothing back, so a non-null driver may still be
// inactive.
DriverInterface* CreateDriver()
{
    PcmDevice* device = CreatePcmDevice();
    if (!device)
        return nullptr;
    return New<DriverPCM>(device);
}

DriverPCM::DriverPCM(PcmDevice* device) : mDevice(device) { Init(nullptr); }

// Shutdown uses mDevice, so it has to finish before the owned device is deleted.
DriverPCM::~DriverPCM()
{
    Shutdown();
    Delete(mDevice);
}

// The order of the tests is the preference: a device offering both 32000 and 44100 gets 32000.
// Returns 0 when none of the three is offered.
int DriverPCM::GetChannelRate(PcmChannelInfo const& info)
{
    if (info.rates & k_nPcmRate48000)
        return 48000;
    if (info.rates & k_nPcmRate32000)
        return 32000;
    if (info.rates & k_nPcmRate44100)
        return 44100;
    return 0;
}

void DriverPCM::LogError(char const* operation, int step, int error)
{
    Log(1, "%s:%d : Error in driver : %d : %s\n", operation, step, error,
        mDevice ? mDevice->StrError(error) : "");
}

void DriverPCM::Init(void* config)
{
    MutexLock lock(mMutex);
    DriverCallbackInterface::Init(config);
    if (!mDevice)
        return;
    int err = mDevice->Open();
    if (err < 0) {
        // Nothing later can work on a channel that did not open: stop here, inactive. A machine
        // without a sound card is common: one plain line says what it means for the player.
        LogPlain("no sound device: playing without sound\n");
        return;
    }
    // Set before the remaining steps so that Shutdown closes the device even when one of them
    // fails.
    mOpen = true;
    PcmChannelInfo info;
    if ((err = mDevice->Info(info)) < 0)
        LogError("Init", 80, err);
    PcmChannelParams params;
    params.rate = GetChannelRate(info);
    params.voices = info.maxVoices;
    params.fragSize = info.minFragmentSize;
    params.fragsMin = 1;
    params.fragsMax = 2;
    if ((err = mDevice->Params(params)) < 0)
        LogError("Init", 102, err);
    if ((err = mDevice->Prepare()) < 0)
        LogError("Init", 106, err);
    PcmChannelSetup setup;
    int setupResult = mDevice->Setup(setup);
    if (setupResult < 0)
        LogError("Init", 113, setupResult);
    mDeviceRate = setup.rate;
    mFragmentSize = setup.fragSize;
    mFragmentCount = setup.frags;
    mResampling = mDeviceRate != k_nMixSampleRate;
    if (mFragmentSize > 0)
        mPeriodBuffer = static_cast<short*>(AudexAlloc(static_cast<size_t>(mFragmentSize)));
    if (!mPeriodBuffer || mDeviceRate <= 0) {
        LogError("Init", 126, -1);
        AudexFree(mPeriodBuffer);
        mPeriodBuffer = nullptr;
        return;
    }
    float period = static_cast<float>(mFragmentSize / 4) / static_cast<float>(mDeviceRate);
    if (mResampling)
        period *= static_cast<float>(mDeviceRate) / static_cast<float>(k_nMixSampleRate);
    // The period is in seconds scaled by 16384. Without resampling, a 4096-byte fragment at 48000
    // is 1024 frames, about 0.02133 s, stored as 349.
    MinibusDataGeneratorInterface::s_driverCallbackPeriod = static_cast<int32_t>(period * 16384.0f);
    MinibusDataGeneratorInterface::s_driverSampleRate = k_nMixSampleRate;
    if (MiniBusManager::GetInstance())
        MiniBusManager::SetDriverSampleRate(k_nMixSampleRate);
    SetDefaultParameter();
    // Prime the whole device buffer.
    for (int i = 0; i < mFragmentCount; ++i) {
        if (mResampling)
            FillBuffer(mPeriodBuffer, mFragmentSize / 4);
        else
            _FillBuffer(mPeriodBuffer, mFragmentSize / 4);
        int written = mDevice->Write(mPeriodBuffer, mFragmentSize);
        if (written != mFragmentSize) {
            if (written < 0)
                LogError("Init", 160, written);
            AudexFree(mPeriodBuffer);
            mPeriodBuffer = nullptr;
            return;
        }
    }
    // Must be true before the thread starts, since Run leaves its loop as soon as it reads false.
    mThreadRunning.store(true);
    if (!mThread.Start(mRunnable, vnf::Thread::PRIORITY_NORM)) {
        mThreadRunning.store(false);
        LogError("Init", 172, -1);
        AudexFree(mPeriodBuffer);
        mPeriodBuffer = nullptr;
        return;
    }
    mThreadStarted = true;
    // The thread may already be running, but DoCallback waits for the mutex held here and so sees
    // the final mActive.
    if (setupResult == 0)
        mActive = true;
}

void DriverPCM::OutputRunnable::Run()
{
    while (mDriver->mThreadRunning.load(std::memory_order_acquire)) {
        mDriver->DoCallback();
        // Sleeps with the mutex released, which gives other callers a chance to take it between
        // turns.
        usleep(1000);
    }
}

// Stops and joins the thread before closing the device and freeing the buffers it uses. A second
// call returns at once because mOpen is false.
void DriverPCM::Shutdown()
{
    if (!mOpen)
        return;
    // Not under the driver mutex: the thread's next turn takes it.
    mThreadRunning.store(false);
    if (mThreadStarted) {
        mThread.Join();
        mThreadStarted = false;
    }
    MutexLock lock(mMutex);
    mActive = false;
    int err = mDevice->Close();
    if (err < 0)
        LogError("Shutdown", 251, err);
    mOpen = false;
    AudexFree(mPeriodBuffer);
    mPeriodBuffer = nullptr;
    // A size of -1 marks a failed allocation, which leaves no buffer to free.
    if (mResampleSize > 0)
        AudexFree(mResampleBuffer);
    mResampleBuffer = nullptr;
    mResampleSize = 0;
}

void DriverPCM::Suspend()
{
    MutexLock lock(mMutex);
    if (!mActive)
        return;
    int err = mDevice->Pause();
    if (err < 0)
        LogError("Suspend", 277, err);
    // Set even if the pause failed; DoCallback then writes nothing until Resume.
    mSuspended.store(true);
}

void DriverPCM::Resume()
{
    MutexLock lock(mMutex);
    if (!mActive)
        return;
    int err = mDevice->Resume();
    if (err < 0)
        LogError("Resume", 291, err);
    mSuspended.store(false);
    mFadeIn = true;
}

DriverSourceInterface* DriverPCM::CreateDriverSource(void* trackParams, void* sourceConfig, int)
{
    MutexLock lock(mMutex);
    if (!mActive)
        return nullptr;
    DriverPCMSource* voice =
        New<DriverPCMSource>(trackParams, sourceConfig, static_cast<unsigned>(mNextSourceId));
    if (!voice)
        return nullptr;
    ++mNextSourceId;
    MiniBusManager* m = MiniBusManager::GetInstance();
    if (!m) {
        // The voice is not on a bus yet, so it can be deleted without detaching.
        Delete(voice);
        return nullptr;
    }
    m->AttachDataGeneratorToBus(0, voice);
    return voice;
}

// The source must come from CreateDriverSource, as the cast is unchecked. It leaves its bus before
// it is deleted, so the mixer keeps no pointer to it.
void DriverPCM::DestroyDriverSource(DriverSourceInterface* source)
{
    if (!source)
        return;
    MutexLock lock(mMutex);
    DriverPCMSource* voice = static_cast<DriverPCMSource*>(source);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->DetachDataGeneratorFromBus(voice);
    Delete(voice);
}

// Needs the mutex held and mPeriodBuffer allocated. A partial write counts as failure, just like
// an error code.
bool DriverPCM::FillAndWrite()
{
    if (mResampling)
        FillBuffer(mPeriodBuffer, mFragmentSize / 4);
    else
        _FillBuffer(mPeriodBuffer, mFragmentSize / 4);
    return mDevice->Write(mPeriodBuffer, mFragmentSize) == mFragmentSize;
}

void DriverPCM::DoCallback()
{
    MutexLock lock(mMutex);
    if (mSuspended.load() || !mPeriodBuffer || !mActive)
        return;
    int status = 0;
    if (mDevice->Status(status) < 0 || status != k_nPcmStatusRunning) {
        Recover();
        return;
    }
    if (!FillAndWrite())
        Recover();
}

// Prepares the channel again if it is ready or underrun, then refills up to the whole device
// buffer. It stops at the first failed write; the next DoCallback turn checks the status again.
void DriverPCM::Recover()
{
    int status = 0;
    if (mDevice->Status(status) < 0)
        return;
    if (status == k_nPcmStatusReady || status == k_nPcmStatusUnderrun) {
        Log(1, "Trying to repair QSA channel\n");
        if (mDevice->Prepare() < 0) {
            Log(1, "Could not repair QSA channel\n");
            return;
        }
    }
    for (int i = 0; i < mFragmentCount; ++i)
        if (!FillAndWrite())
            break;
}

void DriverPCM::FillBuffer(short* out, int frames)
{
    // The driver mutex is recursive: Init, DoCallback and Recover already hold it.
    MutexLock lock(mMutex);
    if (!mResampling) {
        DriverCallbackInterface::FillBuffer(out, frames);
    } else {
        if (mResampleSize == 0) {
            mResampleBuffer = static_cast<short*>(AudexAlloc(static_cast<size_t>(frames) * 4));
            if (!mResampleBuffer) {
                // Keeps later calls from retrying the allocation; they output silence instead.
                mResampleSize = -1;
                Log(2, "Could not create QSA resample buffer\n");
            } else {
                mResampleSize = frames * 4;
                mResamplePosition = 0;
                _FillBuffer(mResampleBuffer, frames);
            }
        }
        if (mResampleSize <= 0) {
            std::memset(out, 0, static_cast<size_t>(frames) * 4);
            return;
        }
        int64_t const increment = ResampleIncrement(mDeviceRate);
        // The first call fixes the size of the source buffer, so n may differ from frames later.
        int const n = mResampleSize / 4;
        int64_t x = mResamplePosition;
        for (int j = 0; j < frames; ++j) {
            if (x >= static_cast<int64_t>(n) * 16384) {
                _FillBuffer(mResampleBuffer, n);
                // Keeps only the fraction, so the phase carries over into the new buffer: with n =
                // 256, x = 4194804 becomes 500.
                x &= 16383;
            }
            // x is a frame position with 14 fraction bits: 20480 gives k = 1 and f = 4096, a
            // quarter of the way. From a previous sample of 100 to 500 that yields 200.
            int k = static_cast<int>(x >> 14);
            int f = static_cast<int>(x & 16383);
            short const* s = mResampleBuffer + 2 * k;
            out[2 * j] = static_cast<short>(mPreviousLeft + ((f * (s[0] - mPreviousLeft)) >> 14));
            out[2 * j + 1] = static_cast<short>(mPreviousRight + ((f * (s[1] - mPreviousRight)) >> 14));
            x += increment;
            // Several outputs may fall in one source frame, so the previous pair changes only when
            // x leaves it. This also carries the last frame across a refill.
            if ((x >> 14) != k) {
                mPreviousLeft = s[0];
                mPreviousRight = s[1];
            }
        }
        mResamplePosition = x;
    }
    if (mFadeIn) {
        mFadeIn = false;
        // Ramps linearly from silence over this one buffer: with 256 frames, frame 64 plays at a
        // quarter of its level.
        for (int j = 0; j < frames; ++j) {
            out[2 * j] = static_cast<short>(out[2 * j] * j / frames);
            out[2 * j + 1] = static_cast<short>(out[2 * j + 1] * j / frames);
        }
    }
}

} // namespace audex
