/*
 * Runs DriverPCM with its real output thread, mostly against a capture device that hands the
 * written frames to a sink. The fixture owns the sink, the driver owns the device, and each test
 * deletes its driver before the fixture destroys the bus manager. Because the thread mixes at the
 * same time as the test runs, tests wait on the sink or compare counts taken before and after an
 * event. Covered are the choice of rate, resampling, repair after errors, suspend and resume, ALSA
 * devices and capture to a file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "audex/mixer/DriverInterface.h"
#include "audex/mixer/MiniBus.h"
#include "audex/output/AlsaPcmDevice.h"
#include "audex/output/CapturePcmDevice.h"
#include "audex/output/DriverPCM.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"

using namespace audex;

namespace {
class ConstantGenerator : public MinibusDataGeneratorInterface {
public:
    explicit ConstantGenerator(int value) : mValue(value) {}
    // Adds to the mix instead of overwriting it, with the same value on both channels.
    void GetData(int* mix, int frames, int) override
    {
        for (int i = 0; i < 2 * frames; ++i)
            mix[i] += mValue;
    }

private:
    int mValue;
};

// Waits end as soon as what they wait for happens; the bound only keeps a broken run finite.
constexpr unsigned kGenerousMs = 20000;

struct Output : ::testing::Test {
    ~Output() override { MiniBusManager::DestroyInstance(); }
    // An unpaced device takes data without keeping to the clock. Small fragments make the tests
    // that wait for several of them quicker.
    DriverPCM* Make(unsigned rates, bool paced = false, int fragmentFrames = 1024)
    {
        CaptureConfig config;
        config.rates = rates;
        config.paced = paced;
        config.fragmentFrames = fragmentFrames;
        // The driver owns the device and frees it.
        device = New<CapturePcmDevice>(&sink, config);
        return New<DriverPCM>(device);
    }
    CaptureSink sink;
    CapturePcmDevice* device = nullptr;
};
} // namespace

TEST_F(Output, RateChoiceAndResamplerIncrements)
{
    struct Case {
        unsigned rates;
        int rate;
    };
    // 32000 is the mixer's own rate and needs no resampling, so it is preferred to 44100. Of the
    // other two 48000 is taken first, and 0 means that no usable rate was offered.
    Case const cases[] = {{k_nPcmRate48000 | k_nPcmRate44100, 48000},
                          {k_nPcmRate32000 | k_nPcmRate44100, 32000},
                          {k_nPcmRate44100, 44100},
                          {0, 0}};
    for (Case const& c : cases) {
        PcmChannelInfo info;
        info.rates = c.rates;
        EXPECT_EQ(DriverPCM::GetChannelRate(info), c.rate);
    }
    // The increment is the number of mixer frames for each device frame in 14-bit fixed point:
    // 32000 x 16384 / 48000 = 10922.67, truncated.
    EXPECT_EQ(DriverPCM::ResampleIncrement(48000), 10922);
    EXPECT_EQ(DriverPCM::ResampleIncrement(44100), 11888);
}

TEST_F(Output, InitPrimesTheDeviceAndStartsTheThread)
{
    DriverPCM* driver = Make(k_nPcmRate32000);
    EXPECT_TRUE(driver->IsActive());
    EXPECT_FALSE(driver->IsResampling());
    EXPECT_EQ(MinibusDataGeneratorInterface::s_driverCallbackPeriod, 524);
    EXPECT_EQ(MinibusDataGeneratorInterface::s_driverSampleRate, 32000);
    // Four fragments arrive although the test itself never calls FillBuffer, so they come from the
    // driver's own start and thread.
    EXPECT_TRUE(sink.WaitForFrames(4 * 1024, kGenerousMs));
    // Voice ids start at 1.
    TrackParams t{2, 32000, 16, 0};
    DriverSourceInterface* a = driver->CreateDriverSource(&t, nullptr, 0);
    DriverSourceInterface* b = driver->CreateDriverSource(&t, nullptr, 0);
    EXPECT_EQ(static_cast<DriverPCMSource*>(a)->GetSourceId(), 1);
    EXPECT_EQ(static_cast<DriverPCMSource*>(b)->GetSourceId(), 2);
    driver->DestroyDriverSource(a);
    driver->DestroyDriverSource(b);
    Delete(driver);
}

TEST_F(Output, ResamplingTo48000InterpolatesTheMixAndFadesInAfterResume)
{
    DriverPCM* driver = Make(k_nPcmRate48000, false);
    ASSERT_TRUE(driver->IsResampling());
    ConstantGenerator g(3000);
    MiniBusManager::GetInstance()->AttachDataGeneratorToBus(0, &g);
    device->SetStatusFailing(true);  // the output thread stays out of the way
    driver->Suspend();
    EXPECT_TRUE(device->IsPaused());
    std::vector<short> out(2 * 1024);
    for (int i = 0; i < 3; ++i)  // past what was mixed before the generator came
        driver->FillBuffer(out.data(), 1024);
    // A constant mix stays constant through the interpolation.
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[2 * 1023], 3000);
    driver->Resume();
    EXPECT_FALSE(device->IsPaused());
    driver->FillBuffer(out.data(), 1024);
    EXPECT_EQ(out[0], 0);
    // The fade after Resume is linear over one buffer of 1024 frames: frame 0 is silent, frame 512
    // has half the level, or 1500, and frame 1023 reaches 2997. The next buffer starts at the full
    // 3000.
    EXPECT_EQ(out[2 * 512], 3000 * 512 / 1024);
    EXPECT_EQ(out[2 * 1023 + 1], 3000 * 1023 / 1024);
    driver->FillBuffer(out.data(), 1024);
    EXPECT_EQ(out[0], 3000);
    // The generator lives on the stack and the output thread can still mix, so it is detached
    // before the driver goes.
    MiniBusManager::GetInstance()->DetachDataGeneratorFromBus(&g);
    Delete(driver);
}

TEST_F(Output, UnderrunsAndShortWritesAreRepaired)
{
    test::LogCapture log;
    DriverPCM* driver = Make(k_nPcmRate32000, true, 256);
    ASSERT_TRUE(sink.WaitForFrames(4 * 256, kGenerousMs));
    // Read before the underrun is injected, so that the repair shows as an increase.
    int prepares = device->PrepareCount();
    device->InjectUnderrun();
    // Bounded by a generous time, not by a count of polls that assumes a quick machine.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device->PrepareCount() == prepares && std::chrono::steady_clock::now() < until)
        vnf::Thread::Sleep(2);
    EXPECT_GT(device->PrepareCount(), prepares);
    EXPECT_TRUE(log.Contains("Trying to repair QSA channel"));
    int writes = sink.WriteCount();
    device->InjectShortWrite();
    // The target is computed once, at the call, so this waits for four more fragments after the
    // short write.
    EXPECT_TRUE(sink.WaitForFrames(sink.FrameCount() + 4 * 256, kGenerousMs));
    EXPECT_GT(sink.WriteCount(), writes + 2);
    Delete(driver);
}

TEST_F(Output, ActiveSuspendHoldsTheThreadAndInactiveDriverMakesNoVoices)
{
    DriverPCM* driver = Make(k_nPcmRate32000, true, 256);
    ASSERT_TRUE(sink.WaitForFrames(1024, kGenerousMs));
    driver->Suspend();
    // Leaves time for a write already under way to finish, so that the frozen count is final.
    vnf::Thread::Sleep(20);
    int64_t frozen = sink.FrameCount();
    // In 40 ms a running thread would deliver about 1280 frames at 32 kHz, or five fragments, so
    // an unchanged count means that it is held.
    vnf::Thread::Sleep(40);
    EXPECT_EQ(sink.FrameCount(), frozen);
    driver->Resume();
    EXPECT_TRUE(sink.WaitForFrames(frozen + 512, kGenerousMs));
    Delete(driver);

    CaptureConfig failing;
    failing.openError = -2;
    // Capture begins before the driver is built, because the constructor is what tries to open the
    // device and reports the failure.
    test::LogCapture log;
    DriverPCM* inactive = New<DriverPCM>(New<CapturePcmDevice>(&sink, failing));
    EXPECT_FALSE(inactive->IsActive());
    TrackParams t{1, 32000, 16, 0};
    EXPECT_EQ(inactive->CreateDriverSource(&t, nullptr, 0), nullptr);
    inactive->Resume();  // nothing happens on a driver that never became active
    EXPECT_TRUE(log.Contains("no sound device: playing without sound"));
    // A machine without sound is an expected state: it is reported once in plain words and not as
    // a driver error, even after Resume.
    EXPECT_FALSE(log.Contains("Error in driver"));
    Delete(inactive);
}

TEST_F(Output, AlsaNullDeviceTakesTheMix)
{
    auto* alsa = New<AlsaPcmDevice>("null");
    DriverPCM* driver = New<DriverPCM>(alsa);
    if (!driver->IsActive()) {
        // GTEST_SKIP leaves the function, so the driver has to be deleted first; that frees the
        // ALSA device too.
        Delete(driver);
        GTEST_SKIP() << "ALSA has no null device here";
    }
    EXPECT_GT(driver->GetDeviceRate(), 0);
    EXPECT_GT(driver->GetFragmentSize(), 0);
    // Gives the output thread time to write to the device before the driver is torn down.
    vnf::Thread::Sleep(30);
    Delete(driver);
}

TEST_F(Output, AMissingAlsaDeviceSaysSoInOneLineAndAlsaStaysQuiet)
{
    test::LogCapture log;
    // ALSA prints its own messages to stderr, with "ALSA lib" in front, unless a program installs
    // another handler. Only the construction is captured, and the capture ends before the first
    // expectation can print.
    testing::internal::CaptureStderr();
    DriverPCM* driver = New<DriverPCM>(New<AlsaPcmDevice>("vn_no_such_device"));
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(driver->IsActive());
    Delete(driver);
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_TRUE(log.Contains("no sound device: playing without sound"));
}

TEST_F(Output, ACaptureStreamedToAFileHoldsTheDriversMixAtTheDevicesPace)
{
    vntest::TempDir folder;
    EXPECT_FALSE(sink.StreamTo((folder / "no/such/folder/out.raw").c_str()));
    EXPECT_FALSE(CaptureOutputToFile((folder / "no/such/folder/out.raw").c_str()));
    std::string const path = folder / "out.raw";
    ASSERT_TRUE(CaptureOutputToFile(path.c_str()));
    // The program's device is the capture now: a constant mix goes to the file, not to memory.
    auto const start = std::chrono::steady_clock::now();
    DriverInterface* driver = CreateDriver();
    // The factory is global, so the default is restored as soon as the driver exists, and later
    // tests do not write to this file.
    SetPcmDeviceFactory(nullptr, nullptr);
    ASSERT_NE(driver, nullptr);
    ConstantGenerator g(1234);
    MiniBusManager::GetInstance()->AttachDataGeneratorToBus(0, &g);
    vnf::Thread::Sleep(600);
    std::string const bytes = vntest::ReadFile(path);
    // The clock is read after the file, so the elapsed time can only be too long and the upper
    // bound on the frames still holds.
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    MiniBusManager::GetInstance()->DetachDataGeneratorFromBus(&g);
    Delete(driver);
    // A frame is two 16-bit samples, or four bytes.
    std::size_t const frames = bytes.size() / 4;
    // At 32 kHz: the device's two fragments filled at once, then a fragment ahead of the clock.
    EXPECT_LE(frames, static_cast<std::size_t>(seconds * 32000) + 4 * 1024);
    // 9600 frames are 0.3 s of sound, half of the time slept, which leaves room for a slow
    // machine.
    EXPECT_GE(frames, 32000u * 3 / 10) << "written at the device's pace";
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    int constant = 0;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        constant += s[i] == 1234 && s[i + 1] == 1234 ? 1 : 0;
    // Only half of the frames need to hold the value, since those mixed before the generator was
    // attached are silent.
    EXPECT_GT(constant, static_cast<int>(frames / 2)) << "the mix is in the file";

    // A sink streaming to a file keeps nothing in memory but counts what it was given.
    ASSERT_TRUE(sink.StreamTo(path.c_str()));
    int16_t const four[4] = {1, -2, 3, -4};
    // The count is in samples, so four values make two stereo frames.
    sink.Append(four, 4);
    EXPECT_EQ(sink.FrameCount(), 2);
    EXPECT_TRUE(sink.Samples().empty());
    // The file holds exactly these eight bytes: opening it again discarded the earlier capture,
    // and the samples can be read back while the sink is still streaming.
    EXPECT_EQ(vntest::ReadFile(path), std::string(reinterpret_cast<char const*>(four), sizeof four));
}
