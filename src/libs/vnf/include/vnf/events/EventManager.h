#pragma once
// The event manager: the registry of event types (fixed framework types and user types
// registered at run time), the queue of posted events drained once a frame, and the receivers
// ordered by priority (higher first, ties in the order added).
//
// Any thread may post; dispatch, SendEvent and changes to the receiver list belong to the main
// thread. A receiver is not removed while an event is being delivered to it.
#include "vnf/events/CoreEvent.h"
#include "vnf/events/EventReceiver.h"
#include "vnf/thread/SpinLock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vnf {

class EventSerializer;

class EventManager {
public:
    static constexpr int kFirstUserType = 1000;

    struct TypeInfo {
        std::string name;
        EventSerializer* serializer = nullptr;
        uint32_t size = 0;
        int32_t index = -1;
    };

    EventManager();
    virtual ~EventManager();
    EventManager(EventManager const&) = delete;
    EventManager& operator=(EventManager const&) = delete;

    // Called before an event reaches any receiver; false drops it.
    virtual bool PreSendEvent(CoreEvent& event);

    // Registers (or overwrites) a fixed type; its stored name is "<name>#<id>". A size larger
    // than a queue cell is refused.
    void RegisterFixedEventType(int id, uint32_t size, char const* name);
    template <class T>
    void RegisterFixedEventType(int id, char const* name)
    {
        static_assert(kFitsEventCell<T>, "event record larger than a queue cell");
        RegisterFixedEventType(id, static_cast<uint32_t>(sizeof(T)), name);
    }

    // Gives `name` the next user type id (from 1000) and stores it in `id`, unless `id` already
    // holds a user type id. Returns the id, or -1 when the size does not fit a queue cell.
    int RegisterUserEventType(int& id, char const* name, uint32_t size);
    template <class T>
    int RegisterUserEventType(int& id, char const* name)
    {
        static_assert(kFitsEventCell<T>, "event record larger than a queue cell");
        return RegisterUserEventType(id, name, static_cast<uint32_t>(sizeof(T)));
    }

    int GetEventType(char const* name);      // -1 when unknown
    std::string GetEventName(int id);        // "" when unregistered
    uint32_t GetEventSize(int id);           // 0 when unregistered
    EventSerializer* GetEventSerializer(int id);
    void RegisterEventSerializer(std::vector<int> const& ids, EventSerializer* serializer);

    // Lists the receiver once, for the given types (empty: all). Adding it again moves it
    // behind the others of its priority.
    void AddEventReceiver(EventReceiver* receiver, int priority, std::vector<int> types = {});
    void RemoveEventReceiver(EventReceiver* receiver);
    bool HasEventReceiver() const { return mReceiverCount.load(std::memory_order_relaxed) > 0; }

    // Queues a copy of the event's registered size for the next dispatch. `event` must be a
    // whole record of its type. Events of unregistered types are dropped.
    void PostEvent(CoreEvent const& event);
    // Delivers at once; true when a receiver consumed it.
    bool SendEvent(CoreEvent const& event);
    bool RaiseEvent(CoreEvent& event);
    // Delivers every queued event, including those posted meanwhile, in posting order.
    void DispatchEvents();

private:
    struct EventReceiverData {
        EventReceiver* receiver = nullptr;
        int32_t priority = 0;
        int32_t order = 0;
        std::vector<bool> types; // by type index; empty means all
    };

    int TypeIndex(int id);

    std::unique_ptr<EventSerializer> mSerializer;
    std::deque<CoreEvent::DataType> mQueue;
    std::map<std::string, int> mUserTypes;
    std::map<int, TypeInfo> mTypes;
    std::vector<EventReceiverData> mReceivers;
    SpinLock mLock;
    std::atomic<int32_t> mReceiverCount{0};
    int32_t mOrder = 0;
    int32_t mNextUserType = kFirstUserType;
};

} // namespace vnf
