#pragma once
// The playback device as the output driver sees it: channel information, parameters, prepare,
// setup, blocking writes of whole fragments, status, pause and resume. ALSA stands in for the
// tablet's sound architecture; tests use a capture sink that records what is written.
namespace audex {

// Rate bits of PcmChannelInfo::rates.
constexpr unsigned k_nPcmRate32000 = 0x20;
constexpr unsigned k_nPcmRate44100 = 0x40;
constexpr unsigned k_nPcmRate48000 = 0x80;

// Channel states reported by Status.
constexpr int k_nPcmStatusReady = 1;
constexpr int k_nPcmStatusRunning = 3;
constexpr int k_nPcmStatusUnderrun = 4;
constexpr int k_nPcmStatusPaused = 5;

struct PcmChannelInfo {
    unsigned rates = 0;
    int minRate = 0;
    int maxVoices = 2;
    int minFragmentSize = 0;
};

struct PcmChannelParams {
    int rate = 0;
    int voices = 2;
    int fragSize = 0;
    int fragsMin = 1;
    int fragsMax = 2;
};

struct PcmChannelSetup {
    int rate = 0;
    int fragSize = 0;
    int frags = 0;
};

class PcmDevice {
public:
    virtual ~PcmDevice() = default;
    // Each returns 0 (or a byte count for Write) on success and a negative error code otherwise.
    virtual int Open() = 0;
    virtual int Info(PcmChannelInfo& info) = 0;
    virtual int Params(PcmChannelParams const& params) = 0;
    virtual int Prepare() = 0;
    virtual int Setup(PcmChannelSetup& setup) = 0;
    // Interleaved signed 16-bit stereo; waits while the device's buffer is full.
    virtual int Write(void const* data, int bytes) = 0;
    virtual int Status(int& status) = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int Close() = 0;
    virtual char const* StrError(int error);
};

// The device the platform driver opens; tests and tools may put their own in its place.
using PcmDeviceFactory = PcmDevice* (*)(void* user);
// Null restores the ALSA device named by SetOutputDeviceName.
void SetPcmDeviceFactory(PcmDeviceFactory factory, void* user);
PcmDevice* CreatePcmDevice();

// The ALSA playback device to open; "default" unless set.
void SetOutputDeviceName(char const* name);
char const* GetOutputDeviceName();

} // namespace audex
