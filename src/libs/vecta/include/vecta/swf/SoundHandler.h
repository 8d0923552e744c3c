#pragma once
// The hook through which movie sounds would play. A host may install one handler for the whole
// process; without one every sound tag is read and dropped. The handler copies what it keeps of
// the data it is given.
#include <cstdint>

namespace vecta {

class SoundHandler {
public:
    // SWF sound formats; ADPCM is decoded before it reaches the handler, and it and 16-bit
    // little-endian data arrive as signed 16-bit samples.
    enum Format { kRaw = 0, kADPCM = 1, kMP3 = 2, kRawLittleEndian = 3, kNellymoser = 6, kNative16 = 7 };

    virtual ~SoundHandler() = default;
    virtual int createSound(void const* data, int byteCount, int sampleCount, int format,
                            int sampleRate, bool stereo) = 0;
    virtual void appendSound(int soundId, void const* data, int byteCount) = 0;
    virtual void playSound(int soundId, int loopCount) = 0;
    virtual void stopSound(int soundId) = 0;
    virtual void deleteSound(int soundId) = 0;
    virtual bool isActive() = 0;
    // The stop-all-sounds action; handlers that keep no playing sounds need not answer it.
    virtual void stopAllSounds() {}
};

void set_sound_handler(SoundHandler* handler);
// The installed handler when it answers isActive, else null.
SoundHandler* getSoundHandler();
// The installed handler whether active or not.
SoundHandler* getInstalledSoundHandler();
// Hz of the SWF 2-bit rate index.
int get_sample_rate(int index);

} // namespace vecta
