/*
 * Exercises the mixing graph without a sound device: generators feed a master bus and two
 * auxiliary buses, and a driver turns the integer mix into 16-bit samples. MiniBusManager is a
 * singleton that the fixture obtains and destroys around each test, while generators and effects
 * live on the stack of the test body. They therefore have to be detached before the body ends,
 * since the manager outlives them. The tests check saturation, send volumes, fades, refused
 * parameters and the moving of voices between buses by name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audex/mixer/DriverCallbackInterface.h"
#include "audex/mixer/DriverCallbackSourceInterface.h"
#include "audex/mixer/MiniBus.h"
#include "support/AudexTestSupport.h"

using namespace audex;

namespace {
// Adds a constant to every value it is asked for.
class ConstantGenerator : public MinibusDataGeneratorInterface {
public:
    // Separate values for the two channels let a test notice swapped or merged channels.
    explicit ConstantGenerator(int left, int right) : mLeft(left), mRight(right) {}
    void GetData(int* mix, int frames, int) override
    {
        for (int i = 0; i < frames; ++i) {
            mix[2 * i] += mLeft;
            mix[2 * i + 1] += mRight;
        }
    }

private:
    int mLeft, mRight;
};

class Doubler : public CustomDSP {
public:
    // The buffers are interleaved stereo, so there are two values to a frame.
    void Process(int* in, int* out, int frames) override
    {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = 2 * in[i];
    }
    bool Configure(float, int channels, int) override { return channels == 2; }
    void Release() override { ++released; }
    bool IsActive(bool) override { return true; }
    // Counts the Release calls, which shows that a removed effect is let go exactly once.
    int released = 0;
};

class TestDriver : public DriverCallbackInterface {
public:
    // Stands in for a driver that opened its device: the defaults are set and the active flag is
    // raised by hand, because FillBuffer writes nothing while it is down.
    TestDriver()
    {
        DriverCallbackInterface::Init(nullptr);
        SetDefaultParameter();
        mActive = true;
    }
    void Shutdown() override {}
    void Suspend() override {}
    void Resume() override {}
    void PrintDebug() override {}
    DriverSourceInterface* CreateDriverSource(void*, void*, int) override { return nullptr; }
    void DestroyDriverSource(DriverSourceInterface*) override {}
    void SetActive(bool a) { mActive = a; }
};

struct Mix : ::testing::Test {
    Mix() { manager = MiniBusManager::GetInstance(); }
    ~Mix() override { MiniBusManager::DestroyInstance(); }
    MiniBusManager* manager;
};
} // namespace

TEST_F(Mix, SaturationTable)
{
    struct Case {
        int in;
        short out;
    };
    // Covers both limits of the 16-bit range, one step beyond each and far beyond, so wrapping
    // instead of clamping would show: 32768 has to give 32767, not -32768.
    Case const cases[] = {{32767, 32767}, {-32768, -32768}, {32768, 32767}, {-32769, -32768},
                          {100000, 32767}, {-100000, -32768}, {0, 0}, {-5, -5}};
    TestDriver driver;
    for (Case const& c : cases) {
        // The right channel gets half the value with the opposite sign, so 100000 on the left
        // comes with -50000 on the right and the channels clamp at opposite ends.
        ConstantGenerator g(c.in, -c.in / 2);
        manager->AttachDataGeneratorToBus(0, &g);
        short out[8] = {};
        driver.FillBuffer(out, 4);
        EXPECT_EQ(out[0], c.out) << c.in;
        // Index 6 is the left sample of the fourth and last frame.
        EXPECT_EQ(out[6], c.out) << c.in;
        EXPECT_EQ(out[1], SaturateSample(-c.in / 2));
        // The generator dies at the end of each pass, so it must leave the bus first.
        manager->DetachDataGeneratorFromBus(&g);
    }
    // An inactive driver leaves the output untouched.
    driver.SetActive(false);
    short out[2] = {7, 7};
    driver.FillBuffer(out, 1);
    EXPECT_EQ(out[0], 7);
}

TEST_F(Mix, MasterSumsItsGeneratorsAndBothSendsOfTheAuxiliaryBuses)
{
    ConstantGenerator master(100, 200), aux1(1000, 2000), aux2(10, 20);
    manager->AttachDataGeneratorToBus(0, &master);
    manager->AttachDataGeneratorToBus(1, &aux1);
    manager->AttachDataGeneratorToBus(2, &aux2);
    Doubler effect;
    AudexDSPGeneralParameters p;
    p.aux1Dsp = &effect;
    p.aux1DryVolume = 0.5f;
    p.aux1WetVolume = 0.25f;
    p.aux2DryVolume = 1.0f;
    p.aux2WetVolume = 1.0f;  // no effect on AUX2: its wet send stays silent
    manager->SetDSPGeneralParameter(p);
    manager->Update(0.1f);
    std::vector<int> mix(8, 0);
    manager->GetMasterBus()->FillBuffer(mix.data(), 4);
    // master + aux1 dry (x0.5) + aux1 wet (x2 x0.25) + aux2 dry
    EXPECT_EQ(mix[0], 100 + 500 + 500 + 10);
    // The right channel follows the same sum: 2000 x 0.5 dry, 2000 x 2 x 0.25 wet, and 20 from
    // AUX2.
    EXPECT_EQ(mix[1], 200 + 1000 + 1000 + 20);

    // Attaching again moves a generator; it is never on two buses.
    manager->AttachDataGeneratorToBus(2, &aux1);
    // GetAuxBus counts from 0 while bus numbers reserve 0 for the master, so GetAuxBus(0) is bus
    // 1.
    EXPECT_EQ(manager->GetAuxBus(0)->GeneratorCount(), 0);
    EXPECT_EQ(manager->GetAuxBus(1)->GeneratorCount(), 2);

    // Takes the effect off AUX1 while it still exists. The release is checked only after another
    // mix, and the samples of that mix are not compared.
    manager->SetDSPGeneralParameteri("aux1", 0, 0);
    manager->GetMasterBus()->FillBuffer(mix.data(), 4);
    int present = -1;
    manager->GetDSPGeneralParameteri("AUX1", 0, present);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(effect.released, 1);
    manager->DetachDataGeneratorFromBus(&master);
    manager->DetachDataGeneratorFromBus(&aux1);
    manager->DetachDataGeneratorFromBus(&aux2);
}

TEST_F(Mix, RoutingChangesFadeByUpdatesAndRejectUnknownBusesAndTypes)
{
    test::LogCapture log;
    BusRoutingChange change;
    char name[] = "aux2";
    change.busName = name;
    change.routingType = 0;
    change.dryVolume = 0.0f;
    change.fadeTime = 1.0f;
    manager->SetBusRoutingVolumeChange(&change);
    MiniAuxBus* aux2 = manager->GetAuxBus(1);
    // The fade lasts one second and each update advances it by 0.1, so the dry volume stands at
    // 0.5 after five updates and reaches 0 at the tenth.
    for (int i = 1; i <= 10; ++i) {
        manager->Update(0.1f);
        if (i == 5) {
            EXPECT_NEAR(aux2->GetVolume(0), 0.5f, 0.01f);
        }
    }
    EXPECT_NEAR(aux2->GetVolume(0), 0.0f, 0.001f);

    change.busName = nullptr;  // an empty name was queued as null: matches neither bus
    manager->SetBusRoutingVolumeChange(&change);
    EXPECT_TRUE(log.Contains("Trying to set routing volume to invalid or unused bus"));
    // The valid name is put back so that the refusal can only come from the routing type.
    change.busName = name;
    change.routingType = 3;
    manager->SetBusRoutingVolumeChange(&change);
    EXPECT_TRUE(log.Contains("Minibus system doesn't support property 3"));
    EXPECT_EQ(MiniBusManager::BusIndexForName("Aux2"), 2);
    // An unknown name maps to 0, the master bus, and is not an error here.
    EXPECT_EQ(MiniBusManager::BusIndexForName("reverb"), 0);
}

TEST_F(Mix, DriverParametersAndTheirRefusals)
{
    test::LogCapture log;
    TestDriver driver;
    float v = 1.0f;
    driver.Set3DParameter(25, &v);
    EXPECT_TRUE(log.Contains("Driver doesn't support property 25"));
    driver.SetDSPParameter(1, nullptr);
    EXPECT_TRUE(log.Contains("doesn't support dsp property 1"));
    EXPECT_EQ(driver.GetOutputMode(), 1);
    // Neither refused call may disturb the defaults: the listener looks along negative z with y
    // up.
    ListenerParameters const& l = driver.GetListenerParameters();
    EXPECT_EQ(l.lookAt[2], -1.0f);
    EXPECT_EQ(l.up[1], 1.0f);
    EXPECT_FLOAT_EQ(driver.GetGeneralParameters().tweak[16], 1500.0f);
}

TEST_F(Mix, VoicesMoveBetweenBusesByName)
{
    test::LogCapture log;
    // No driver has run in this test, so the static rate and period that voices share are set by
    // hand, before the voice is built.
    MinibusDataGeneratorInterface::s_driverSampleRate = 32000;
    MinibusDataGeneratorInterface::s_driverCallbackPeriod = 524;
    TrackParams t{2, 32000, 16, 0};
    DriverCallbackSourceInterface voice(&t, nullptr, 3);
    voice.Init();
    manager->AttachDataGeneratorToBus(0, &voice);
    EXPECT_EQ(manager->GetMasterBus()->GeneratorCount(), 1);
    voice.SetDSPParameter(0, const_cast<char*>("Aux1"));
    EXPECT_EQ(manager->GetMasterBus()->GeneratorCount(), 0);
    EXPECT_EQ(manager->GetAuxBus(0)->GeneratorCount(), 1);
    // A name that belongs to no auxiliary bus sends the voice back to the master.
    voice.SetDSPParameter(0, const_cast<char*>("stage"));
    EXPECT_EQ(manager->GetMasterBus()->GeneratorCount(), 1);
    voice.SetDSPParameter(2, nullptr);
    EXPECT_TRUE(log.Contains("DriverCallback source doesn't support property 2"));
    manager->DetachDataGeneratorFromBus(&voice);
}
