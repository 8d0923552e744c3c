#pragma once
// A StartSound frame record: starts or stops a defined sound through the installed handler.
// Replaying a frame's state does not start sounds.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/script/ExecuteTag.h"

namespace vecta {

struct SoundEnvelopePoint {
    std::uint32_t position = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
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
