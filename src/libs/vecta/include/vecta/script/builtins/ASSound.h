#pragma once
// The script Sound: attaches a sound exported by a movie and starts, stops and sets the volume
// of it through the process's sound handler. Without a handler (the game installs none) the
// methods check their arguments and do nothing, so scripts that use sounds keep running.
#include "vecta/core/RefCounted.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

class Character;
struct FunctionCall;

class ASSound : public ASObject {
public:
    static constexpr int kClassId = 18;

    explicit ASSound(Player* player);
    ~ASSound() override;
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    int getSoundId() const { return mSoundId; }
    // Releases a sound this object loaded itself; the object then has no sound.
    void clear();

    // "Sound": a Sound bound to the display object the first argument names, if any.
    static void ctor(FunctionCall const& call);

private:
    static void attach(FunctionCall const& call);
    static void start(FunctionCall const& call);
    static void stop(FunctionCall const& call);
    static void volume(FunctionCall const& call);
    static void load(FunctionCall const& call);
    static void getPosition(FunctionCall const& call);

    int mSoundId = -1;
    bool mOwned = false;
    weak_ptr<Character> mTarget;
};

} // namespace vecta
