#pragma once
// The output driver: plays the software mix through a PCM device from an output thread of its
// own. It prefers 48000, 32000 or 44100 Hz in that order, mixes at 32000 Hz and converts each
// period by linear interpolation when the device runs at another rate. One fragment is mixed
// and written per turn; the blocking write paces the thread.
#include <atomic>
#include <cstdint>

#include "audex/mixer/DriverCallbackInterface.h"
#include "audex/mixer/DriverCallbackSourceInterface.h"
#include "audex/output/PcmDevice.h"
#include "vnf/thread/Runnable.h"
#include "vnf/thread/Thread.h"

namespace audex {

class DriverPCMSource : public DriverCallbackSourceInterface {
public:
    DriverPCMSource(void* trackParams, void* sourceConfig, unsigned sourceId)
        : DriverCallbackSourceInterface(trackParams, sourceConfig, sourceId)
    {
        Init();
    }
    void PrintDebug() override {}
};

class DriverPCM : public DriverCallbackInterface {
public:
    // Takes the device over; Init runs at once.
    explicit DriverPCM(PcmDevice* device);
    ~DriverPCM() override;

    void Init(void* config) override;
    void Shutdown() override;
    void Suspend() override;
    void Resume() override;
    void PrintDebug() override {}
    DriverSourceInterface* CreateDriverSource(void* trackParams, void* sourceConfig,
                                              int priority) override;
    void DestroyDriverSource(DriverSourceInterface* source) override;
    void FillBuffer(short* out, int frames) override;

    // The rate asked of a channel offering these rate bits (0: none of the three).
    static int GetChannelRate(PcmChannelInfo const& info);
    // Source frames advanced per device frame, Q14.
    static int ResampleIncrement(int deviceRate) { return (32000 * 16384) / deviceRate; }

    bool IsSuspended() const { return mSuspended.load(); }
    int GetDeviceRate() const { return mDeviceRate; }
    int GetFragmentSize() const { return mFragmentSize; }
    int GetFragmentCount() const { return mFragmentCount; }
    bool IsResampling() const { return mResampling; }
    // One turn of the output thread (tests drive it directly when the thread is not wanted).
    void DoCallback();

private:
    class OutputRunnable : public vnf::Runnable {
    public:
        explicit OutputRunnable(DriverPCM* driver) : mDriver(driver) {}
        void Run() override;

    private:
        DriverPCM* mDriver;
    };

    void Recover();
    // One device period into the period buffer, written; false when the write fell short.
    bool FillAndWrite();
    void LogError(char const* operation, int step, int error);

    PcmDevice* mDevice;
    bool mOpen = false;
    short* mPeriodBuffer = nullptr;
    int mFragmentCount = 0;
    int mFragmentSize = 0;
    std::atomic<bool> mSuspended{false};
    int mDeviceRate = 0;
    bool mResampling = false;
    short* mResampleBuffer = nullptr;
    int mResampleSize = 0;
    int64_t mResamplePosition = 0;
    short mPreviousLeft = 0;
    short mPreviousRight = 0;
    bool mFadeIn = false;
    std::atomic<bool> mThreadRunning{false};
    OutputRunnable mRunnable{this};
    vnf::ThreadT<65536u> mThread;
    bool mThreadStarted = false;
};

} // namespace audex
