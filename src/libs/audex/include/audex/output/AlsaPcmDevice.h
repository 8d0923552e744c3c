#pragma once
// PCM device over ALSA (libasound): signed 16-bit stereo, interleaved, two periods; playback
// starts once the buffer is full and stops on underrun.
#include "audex/output/PcmDevice.h"

typedef struct _snd_pcm snd_pcm_t;

namespace audex {

class AlsaPcmDevice : public PcmDevice {
public:
    explicit AlsaPcmDevice(char const* name);
    ~AlsaPcmDevice() override;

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
    char const* StrError(int error) override;

private:
    char mName[128];
    snd_pcm_t* mPcm = nullptr;
    bool mCanPause = false;
    bool mPaused = false;
};

} // namespace audex
