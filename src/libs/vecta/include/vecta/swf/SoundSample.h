#pragma once
// A DefineSound in the dictionary: the sound handler's id of its data.
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class SoundSample : public CharacterDef {
public:
    static constexpr int kClassId = 13;

    SoundSample(Player* player, int soundId) : CharacterDef(player), mSoundId(soundId) {}
    ~SoundSample() override;

    bool is(int classId) const override { return classId == kClassId || CharacterDef::is(classId); }
    int getSoundId() const { return mSoundId; }

private:
    int mSoundId;
};

} // namespace vecta
