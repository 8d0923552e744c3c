#pragma once
// Placeholder until framework events land: the receiver list without a queue.
#include "vnf/events/EventReceiver.h"

#include <vector>

namespace vnf {

class EventManager {
public:
    void AddEventReceiver(EventReceiver* receiver, int priority, std::vector<int> types = {})
    {
        mReceivers.push_back(receiver);
    }
    void RemoveEventReceiver(EventReceiver* receiver)
    {
        for (auto it = mReceivers.begin(); it != mReceivers.end(); ++it)
            if (*it == receiver) { mReceivers.erase(it); return; }
    }
    void DispatchEvents() {}
    int GetReceiverCount() const { return static_cast<int>(mReceivers.size()); }

private:
    std::vector<EventReceiver*> mReceivers;
};

} // namespace vnf
