#pragma once
// Anything that takes framework events. OnEvent returns true to consume the event, which then
// reaches no later receiver. A disabled receiver is skipped but stays listed. Destroying a
// receiver does not unlist it: its owner calls EventManager::RemoveEventReceiver first.
#include "vnf/events/CoreEvent.h"

namespace vnf {

class EventReceiver {
public:
    virtual ~EventReceiver() = default;
    virtual bool OnEvent(CoreEvent const& event) = 0;
    bool enabled = true;
};

} // namespace vnf
