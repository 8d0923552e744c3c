#include "vnf/input/SimpleButton.h"

namespace vnf {

void SimpleButton::UpdateFrame(bool down)
{
    if (down == IsDown())
        return;
    if (down) {
        // The count saturates rather than carry into the was-down bit.
        uint16_t count = mState & kCountMask;
        if (count < kCountMask)
            ++count;
        mState = static_cast<uint16_t>((mState & kWasDown) | kDown | count);
    } else {
        mState = static_cast<uint16_t>(mState & ~kDown);
    }
}

} // namespace vnf
