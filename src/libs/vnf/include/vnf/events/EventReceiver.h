#pragma once
#include "vnf/events/CoreEvent.h"

namespace vnf {

class EventReceiver {
public:
    virtual ~EventReceiver() = default;
    virtual bool OnEvent(CoreEvent const& event) = 0;
    bool enabled = true;
};

} // namespace vnf
