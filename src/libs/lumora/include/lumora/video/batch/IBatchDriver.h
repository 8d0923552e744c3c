#pragma once
// A video driver that draws nothing but merges what it is given into batches, reporting to the
// batch compiler's callbacks. CBatchDriver is the implementation.
#include "lumora/video/batch/IBatchCompiler.h"
#include "lumora/video/driver/CNullDriver.h"

namespace lumora::video {

class IBatchDriver : public CNullDriver {
public:
    explicit IBatchDriver(IVideoDriver* driver) : CNullDriver(driver) {}

    // The callbacks are not owned; null switches one off.
    virtual void setStartOfBatchCallback(scene::IStartOfBatchCallback* callback) = 0;
    virtual void setEndOfBatchCallback(scene::IEndOfBatchCallback* callback) = 0;
    virtual void setSegmentCompileCallback(scene::ISegmentCompileCallback* callback) = 0;
    virtual void setSplitSegmentChoiceCallback(scene::ISplitSegmentChoiceCallback* callback) = 0;
    // A draw with the node it belongs to.
    virtual bool drawInfo(const scene::SDrawInfo& info) = 0;
};

} // namespace lumora::video
