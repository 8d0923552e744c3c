#pragma once
// The global "Key": which keys are down, the last key seen, the key-code constants and the
// listener objects told of each press ("onKeyDown") and release ("onKeyUp"). Codes above 222,
// negative ones included, are ignored. Listeners are held weakly.
#include <cstdint>

#include "vecta/script/object/ASFunction.h"
#include "vecta/script/object/Listener.h"

namespace vecta {

class ASKey : public ASObject {
public:
    static constexpr int kClassId = 15;
    static constexpr int kMaxCode = 222;

    explicit ASKey(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    bool isKeyDown(int code) const;
    int getLastKeyPressed() const { return mLastKey; }
    void setKeyDown(int code);
    void setKeyUp(int code);
    Listener& getListeners() { return mListeners; }

    // The key object with its constants and methods.
    static ASObject* keyInit(Player* player);

private:
    int mLastKey = 0;
    Listener mListeners;
    std::uint8_t mState[28] = {};
};

} // namespace vecta
