#pragma once
// A StartSound frame record: starts or stops a defined sound through the installed handler.
// Replaying a frame's state does not start sounds.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/script/interpreter/ExecuteTag.h"

namespace vecta {

struct SoundEnvelopePoint {
    std::uint32_t position = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
};

class Stream;

// A SOUNDINFO record: how a defined sound starts (StartSound, button sounds).
struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    bool hasEnvelope = false;
    bool hasLoops = false;
    bool hasOutPoint = false;
    bool hasInPoint = false;
    std::uint32_t inPoint = 0;
    std::uint32_t outPoint = 0;
    std::uint16_t loopCount = 0;
    array<SoundEnvelopePoint> envelope;

    // Envelope points stop at the end of the open tag.
    void read(Stream* in);
};

class StartSoundTag : public ExecuteTag {
public:
    void execute(Character*) override;

    std::uint16_t mSoundId = 0;
    int mLoopCount = 0;
    bool mStop = false;
    array<SoundEnvelopePoint> mEnvelope;
};

} // namespace vecta
