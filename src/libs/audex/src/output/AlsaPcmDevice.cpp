/*
 * Plays 16-bit little-endian stereo through an ALSA PCM handle, translating between the engine's
 * byte-based fragments and ALSA's frame-based periods. The expected order is Open, Params, Prepare
 * and then Write, with Setup reading back what the device granted. Calls that need the handle
 * return -EBADF before Open, and ALSA failures come back as negative error codes. One frame is 4
 * bytes throughout, which is where the factors of 4 come from.
 */
#include "audex/output/AlsaPcmDevice.h"

#include <alsa/asoundlib.h>

#include <cstring>

namespace audex {

namespace {

// ALSA's library prints its own lines on standard error for every failed step of an open (a
// machine without a sound card gets nine); the engine reports the failure itself, once.
void QuietAlsaError(char const*, int, char const*, int, char const*, ...) {}

} // namespace

AlsaPcmDevice::AlsaPcmDevice(char const* name)
{
    std::strncpy(mName, name ? name : "default", sizeof mName - 1);
    // strncpy does not terminate a name that fills the buffer, so the last byte is set by hand.
    mName[sizeof mName - 1] = '\0';
}

AlsaPcmDevice::~AlsaPcmDevice() { Close(); }

int AlsaPcmDevice::Open()
{
    if (mPcm)
        return 0;
    // The handler applies to the whole process, and has to be in place before the open that might
    // print.
    snd_lib_error_set_handler(&QuietAlsaError);
    // Mode 0 opens the device in blocking mode, so Write waits for room in the buffer.
    return snd_pcm_open(&mPcm, mName, SND_PCM_STREAM_PLAYBACK, 0);
}

int AlsaPcmDevice::Info(PcmChannelInfo& info)
{
    if (!mPcm)
        return -EBADF;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // Loads the full range the device supports; the tests below query it without fixing a rate.
    int err = snd_pcm_hw_params_any(mPcm, hw);
    if (err < 0)
        return err;
    info = PcmChannelInfo{};
    if (snd_pcm_hw_params_test_rate(mPcm, hw, 48000, 0) == 0)
        info.rates |= k_nPcmRate48000;
    if (snd_pcm_hw_params_test_rate(mPcm, hw, 32000, 0) == 0)
        info.rates |= k_nPcmRate32000;
    if (snd_pcm_hw_params_test_rate(mPcm, hw, 44100, 0) == 0)
        info.rates |= k_nPcmRate44100;
    unsigned rate = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_rate_min(hw, &rate, &dir) == 0)
        info.minRate = static_cast<int>(rate);
    info.maxVoices = 2;
    // 1024 frames a fragment: about 21 ms at 48 kHz.
    info.minFragmentSize = 1024 * 4;
    return 0;
}

int AlsaPcmDevice::Params(PcmChannelParams const& params)
{
    if (!mPcm)
        return -EBADF;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // Each setter narrows the remaining configurations, and the first error skips the rest.
    // Access, format and channel count must match exactly, while rate, period size and period
    // count may settle on near values.
    int err = snd_pcm_hw_params_any(mPcm, hw);
    if (err >= 0)
        err = snd_pcm_hw_params_set_access(mPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0)
        err = snd_pcm_hw_params_set_format(mPcm, hw, SND_PCM_FORMAT_S16_LE);
    if (err >= 0)
        err = snd_pcm_hw_params_set_channels(mPcm, hw, 2);
    unsigned rate = static_cast<unsigned>(params.rate > 0 ? params.rate : 48000);
    if (err >= 0)
        err = snd_pcm_hw_params_set_rate_near(mPcm, hw, &rate, nullptr);
    // Converts bytes to frames: a fragment of 4096 bytes becomes a period of 1024 frames.
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(params.fragSize > 0 ? params.fragSize / 4 : 1024);
    if (err >= 0)
        err = snd_pcm_hw_params_set_period_size_near(mPcm, hw, &period, nullptr);
    unsigned periods = static_cast<unsigned>(params.fragsMax > 0 ? params.fragsMax : 2);
    if (err >= 0)
        err = snd_pcm_hw_params_set_periods_near(mPcm, hw, &periods, nullptr);
    // Commits the configuration; only after this are the buffer size and pause ability settled.
    if (err >= 0)
        err = snd_pcm_hw_params(mPcm, hw);
    if (err < 0)
        return err;
    mCanPause = snd_pcm_hw_params_can_pause(hw) != 0;
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    err = snd_pcm_sw_params_current(mPcm, sw);
    // Playback starts by itself once the buffer is full, and the stop threshold below reports an
    // underrun once it has run empty. With two periods of 1024 frames both thresholds are 2048.
    if (err >= 0)
        err = snd_pcm_sw_params_set_start_threshold(mPcm, sw, buffer);
    if (err >= 0)
        err = snd_pcm_sw_params_set_stop_threshold(mPcm, sw, buffer);
    if (err >= 0)
        err = snd_pcm_sw_params(mPcm, sw);
    return err < 0 ? err : 0;
}

int AlsaPcmDevice::Prepare() { return mPcm ? snd_pcm_prepare(mPcm) : -EBADF; }

int AlsaPcmDevice::Setup(PcmChannelSetup& setup)
{
    if (!mPcm)
        return -EBADF;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    // Reads the installed configuration, so Params must have succeeded first. The values can
    // differ from those requested.
    int err = snd_pcm_hw_params_current(mPcm, hw);
    if (err < 0)
        return err;
    unsigned rate = 0;
    unsigned periods = 0;
    snd_pcm_uframes_t period = 0;
    snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_periods(hw, &periods, nullptr);
    setup.rate = static_cast<int>(rate);
    setup.fragSize = static_cast<int>(period) * 4;
    setup.frags = static_cast<int>(periods);
    return 0;
}

int AlsaPcmDevice::Write(void const* data, int bytes)
{
    if (!mPcm)
        return -EBADF;
    // ALSA counts in frames, so trailing bytes short of a whole frame are not written: 4098 bytes
    // send 1024 frames and return 4096. The result can be less than requested, and an underrun
    // comes back as -EPIPE.
    snd_pcm_sframes_t n = snd_pcm_writei(mPcm, data, static_cast<snd_pcm_uframes_t>(bytes / 4));
    return n < 0 ? static_cast<int>(n) : static_cast<int>(n) * 4;
}

int AlsaPcmDevice::Status(int& status)
{
    if (!mPcm)
        return -EBADF;
    switch (snd_pcm_state(mPcm)) {
    case SND_PCM_STATE_RUNNING:
        status = k_nPcmStatusRunning;
        break;
    case SND_PCM_STATE_PREPARED:
        status = k_nPcmStatusReady;
        break;
    case SND_PCM_STATE_XRUN:
        status = k_nPcmStatusUnderrun;
        break;
    case SND_PCM_STATE_PAUSED:
        status = k_nPcmStatusPaused;
        break;
    default:
        status = 0;
        break;
    }
    return 0;
}

int AlsaPcmDevice::Pause()
{
    if (!mPcm)
        return -EBADF;
    // Hardware without pause support is stopped instead, which discards the queued frames.
    int err = mCanPause ? snd_pcm_pause(mPcm, 1) : snd_pcm_drop(mPcm);
    if (err >= 0)
        mPaused = true;
    return err;
}

int AlsaPcmDevice::Resume()
{
    if (!mPcm)
        return -EBADF;
    int err = 0;
    // Only a real hardware pause can be released. After a drop or an underrun the stream has to be
    // prepared again, and it restarts once writes have refilled the buffer to the start threshold.
    if (mPaused && mCanPause)
        err = snd_pcm_pause(mPcm, 0);
    else
        err = snd_pcm_prepare(mPcm);
    mPaused = false;
    return err;
}

int AlsaPcmDevice::Close()
{
    if (!mPcm)
        return 0;
    int err = snd_pcm_close(mPcm);
    // Clearing the handle makes a second Close harmless and lets Open work again.
    mPcm = nullptr;
    return err;
}

char const* AlsaPcmDevice::StrError(int error) { return snd_strerror(error); }

} // namespace audex
