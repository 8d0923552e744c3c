#pragma once
// A frame's DoAction or DoInitAction record: the action buffer that runs when the frame plays.
#include "vecta/core/RefCounted.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/ExecuteTag.h"

namespace vecta {

class DoAction : public ExecuteTag {
public:
    explicit DoAction(ActionBuffer* buffer) : mBuffer(buffer) {}
    // Queues the block on the clip; it runs with the clip's other frame actions.
    void execute(Character* character) override;
    bool isActionTag() const override { return true; }
    int getActionOffset() const override { return mBuffer ? mBuffer->getActionOffset() : -1; }
    ActionBuffer* getBuffer() const { return mBuffer.get_ptr(); }

private:
    smart_ptr<ActionBuffer> mBuffer;
};

} // namespace vecta
