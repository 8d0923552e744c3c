/*
 * Keeps the table of event types, the ordered list of receivers and the queue, and carries events
 * to the receivers. PostEvent copies an event into a cell for a later DispatchEvents, while
 * SendEvent delivers a copy at once. Both paths end in RaiseEvent, which lets PreSendEvent veto
 * the event and then offers it to receivers until one returns true. mLock guards the tables and
 * the queue but is not held while a receiver runs, since receivers may post or register. Types
 * must be registered before a receiver or serializer names them, as unknown ids are skipped.
 */
#include "vnf/events/EventManager.h"

#include "vnf/app/App.h"
#include "vnf/events/EventSerializer.h"
#include "vnf/input/InputDevice.h"
#include "vnf/text/Format.h"

#include <algorithm>
#include <cstring>

namespace vnf {

EventManager::EventManager()
{
    RegisterFixedEventType<OrientationEvent>(AET_ORIENTATION, "vnf::AET_ORIENTATION");
    RegisterFixedEventType<SystemEvent>(AET_SYSTEM, "vnf::AET_SYSTEM");
    RegisterFixedEventType<DisplayEvent>(AET_DISPLAY, "vnf::AET_DISPLAY");
    RegisterFixedEventType<MouseEvent>(IET_MOUSE_BTN_DOWN, "vnf::IET_MOUSE_BTN_DOWN");
    RegisterFixedEventType<MouseEvent>(IET_MOUSE_BTN_UP, "vnf::IET_MOUSE_BTN_UP");
    RegisterFixedEventType<MouseEvent>(IET_MOUSE_MOVED, "vnf::IET_MOUSE_MOVED");
    RegisterFixedEventType<MouseEvent>(IET_MOUSE_WHEEL, "vnf::IET_MOUSE_WHEEL");
    RegisterFixedEventType<KeyboardEvent>(IET_KEY_PRESSED, "vnf::IET_KEY_PRESSED");
    RegisterFixedEventType<KeyboardEvent>(IET_KEY_RELEASED, "vnf::IET_KEY_RELEASED");
    RegisterFixedEventType<GamepadButtonEvent>(IET_GAMEPAD_BUTTON_PRESSED,
                                               "vnf::IET_GAMEPAD_BUTTON_PRESSED");
    RegisterFixedEventType<GamepadButtonEvent>(IET_GAMEPAD_BUTTON_RELEASED,
                                               "vnf::IET_GAMEPAD_BUTTON_RELEASED");
    RegisterFixedEventType<GamepadCursorEvent>(IET_GAMEPAD_CURSOR_IN, "vnf::IET_GAMEPAD_CURSOR_IN");
    RegisterFixedEventType<GamepadCursorEvent>(IET_GAMEPAD_CURSOR_MOVED,
                                               "vnf::IET_GAMEPAD_CURSOR_MOVED");
    RegisterFixedEventType<GamepadCursorEvent>(IET_GAMEPAD_CURSOR_OUT,
                                               "vnf::IET_GAMEPAD_CURSOR_OUT");
    RegisterFixedEventType<GamepadSensorEvent>(IET_GAMEPAD_SENSOR_STICK_CHANGED,
                                               "vnf::IET_GAMEPAD_SENSOR_STICK_CHANGED");
    RegisterFixedEventType<GamepadSensorEvent>(IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED,
                                               "vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED");
    RegisterFixedEventType<GamepadSensorEvent>(IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED,
                                               "vnf::IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED");
    RegisterFixedEventType<TouchPadEvent>(IET_TOUCHPAD_BEGAN, "vnf::IET_TOUCHPAD_BEGAN");
    RegisterFixedEventType<TouchPadEvent>(IET_TOUCHPAD_MOVED, "vnf::IET_TOUCHPAD_MOVED");
    RegisterFixedEventType<TouchPadEvent>(IET_TOUCHPAD_ENDED, "vnf::IET_TOUCHPAD_ENDED");

    // Comes after the types, because RegisterEventSerializer only fills entries that exist.
    // Display, gamepad button and gamepad cursor events are not in the list and get no serializer
    // here.
    mSerializer = std::make_unique<AppEventSerializer>();
    RegisterEventSerializer({AET_ORIENTATION, AET_SYSTEM, IET_MOUSE_BTN_DOWN, IET_MOUSE_BTN_UP,
                             IET_MOUSE_MOVED, IET_MOUSE_WHEEL, IET_KEY_PRESSED, IET_KEY_RELEASED,
                             IET_TOUCHPAD_BEGAN, IET_TOUCHPAD_MOVED, IET_TOUCHPAD_ENDED,
                             IET_GAMEPAD_SENSOR_STICK_CHANGED,
                             IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED,
                             IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED},
                            mSerializer.get());
}

EventManager::~EventManager() = default;

void EventManager::RegisterFixedEventType(int id, uint32_t size, char const* name)
{
    // A larger record could not be queued without overrunning its cell.
    if (size > sizeof(CoreEvent::DataType))
        return;
    char stored[256];
    Snprintf(stored, sizeof(stored), "%s#%d", name ? name : "vnf::CoreEvent", id);
    LockGuard<SpinLock> guard(mLock);
    auto [it, added] = mTypes.try_emplace(id);
    TypeInfo& info = it->second;
    info.name = stored;
    info.size = size;
    // A type registered again keeps its index: a fresh one would be the last type's, and
    // receivers filtering on either type would then be offered both.
    if (added)
        info.index = static_cast<int32_t>(mTypes.size()) - 1;
}

// The first success stores the new id in the caller's variable, and a later call with that
// variable returns it at once, so the variable should outlive the call. On failure id is left
// alone and -1 comes back.
int EventManager::RegisterUserEventType(int& id, char const* name, uint32_t size)
{
    if (id >= kFirstUserType)
        return id;
    if (size > sizeof(CoreEvent::DataType) || !name)
        return -1;
    LockGuard<SpinLock> guard(mLock);
    int const newId = mNextUserType++;
    mUserTypes[name] = newId;
    TypeInfo& info = mTypes[newId];
    info.name = name;
    info.size = size;
    // Taken after the insertion, so the index is the number of entries before it: the 22nd type
    // gets 21. Fixed and user types share one run of indices.
    info.index = static_cast<int32_t>(mTypes.size()) - 1;
    id = newId;
    return newId;
}

int EventManager::GetEventType(char const* name)
{
    if (!name)
        return -1;
    LockGuard<SpinLock> guard(mLock);
    auto it = mUserTypes.find(name);
    return it == mUserTypes.end() ? -1 : it->second;
}

std::string EventManager::GetEventName(int id)
{
    LockGuard<SpinLock> guard(mLock);
    auto it = mTypes.find(id);
    return it == mTypes.end() ? std::string() : it->second.name;
}

uint32_t EventManager::GetEventSize(int id)
{
    LockGuard<SpinLock> guard(mLock);
    auto it = mTypes.find(id);
    return it == mTypes.end() ? 0 : it->second.size;
}

EventSerializer* EventManager::GetEventSerializer(int id)
{
    LockGuard<SpinLock> guard(mLock);
    auto it = mTypes.find(id);
    return it == mTypes.end() ? nullptr : it->second.serializer;
}

// Stores the plain pointer without owning it, so the serializer must live as long as the entries
// that name it. Passing null takes it off again.
void EventManager::RegisterEventSerializer(std::vector<int> const& ids, EventSerializer* serializer)
{
    LockGuard<SpinLock> guard(mLock);
    for (int id : ids) {
        auto it = mTypes.find(id);
        if (it != mTypes.end())
            it->second.serializer = serializer;
    }
}

int EventManager::TypeIndex(int id)
{
    // Under the lock: another thread may be registering a user type.
    LockGuard<SpinLock> guard(mLock);
    auto it = mTypes.find(id);
    return it == mTypes.end() ? -1 : it->second.index;
}

// Adding a known receiver again replaces its priority and types, and its new order number moves it
// behind others of equal priority. The type list becomes a bitmap by type index: a single type
// with index 2 gives false, false, true. An empty bitmap means every type.
void EventManager::AddEventReceiver(EventReceiver* receiver, int priority, std::vector<int> types)
{
    if (!receiver)
        return;
    LockGuard<SpinLock> guard(mLock);
    auto it = std::find_if(mReceivers.begin(), mReceivers.end(),
                           [receiver](EventReceiverData const& d) { return d.receiver == receiver; });
    if (it == mReceivers.end()) {
        mReceivers.emplace_back();
        it = mReceivers.end() - 1;
        // Counted only for a new entry, so that the single decrement on removal balances it.
        mReceiverCount.fetch_add(1, std::memory_order_relaxed);
    }
    it->receiver = receiver;
    it->order = mOrder++;
    it->priority = priority;
    it->types.clear();
    for (int id : types) {
        auto t = mTypes.find(id);
        if (t == mTypes.end() || t->second.index < 0)
            continue;
        std::size_t bit = static_cast<std::size_t>(t->second.index);
        if (it->types.size() <= bit)
            it->types.resize(bit + 1, false);
        it->types[bit] = true;
    }
    // Higher priority first, then the one added earlier: RaiseEvent walks the list from the front,
    // so this is the order of delivery.
    std::sort(mReceivers.begin(), mReceivers.end(),
              [](EventReceiverData const& a, EventReceiverData const& b) {
                  if (a.priority != b.priority)
                      return a.priority > b.priority;
                  return a.order < b.order;
              });
}

void EventManager::RemoveEventReceiver(EventReceiver* receiver)
{
    LockGuard<SpinLock> guard(mLock);
    auto it = std::find_if(mReceivers.begin(), mReceivers.end(),
                           [receiver](EventReceiverData const& d) { return d.receiver == receiver; });
    if (it == mReceivers.end())
        return;
    mReceivers.erase(it);
    mReceiverCount.fetch_sub(1, std::memory_order_relaxed);
}

// Unknown types are dropped, and so are those registered with less than a CoreEvent, since the
// cell is later read as one. The event passed must really have the registered size, because that
// many bytes are copied from it.
void EventManager::PostEvent(CoreEvent const& event)
{
    LockGuard<SpinLock> guard(mLock);
    auto it = mTypes.find(event.type);
    if (it == mTypes.end() || it->second.size < sizeof(CoreEvent))
        return;
    CoreEvent::DataType& cell = mQueue.emplace_back();
    std::memset(cell.bytes, 0, sizeof(cell.bytes));
    std::memcpy(cell.bytes, &event, it->second.size);
    reinterpret_cast<CoreEvent*>(cell.bytes)->flags |= CoreEvent::kFlagQueued;
}

bool EventManager::SendEvent(CoreEvent const& event)
{
    // Delivery may fill fields of the event (positions, modifiers), so it works on a copy.
    uint32_t size = GetEventSize(event.type);
    // An unknown type has size 0 and, unlike in PostEvent, still goes on, but only its CoreEvent
    // part is copied.
    if (size < sizeof(CoreEvent))
        size = sizeof(CoreEvent);
    CoreEvent::DataType cell;
    std::memset(cell.bytes, 0, sizeof(cell.bytes));
    std::memcpy(cell.bytes, &event, size);
    return RaiseEvent(*reinterpret_cast<CoreEvent*>(cell.bytes));
}

bool EventManager::RaiseEvent(CoreEvent& event)
{
    if (!PreSendEvent(event))
        return false;
    // Asked after PreSendEvent, which has to take effect even when nobody listens: an orientation
    // event still reaches the app.
    if (!HasEventReceiver())
        return false;
    // An unregistered type gives -1, and then only receivers without a filter are offered the
    // event.
    int const index = TypeIndex(event.type);
    // Walked by position: a receiver that adds another during delivery may move the list's
    // storage, and a held reference into it would dangle.
    for (std::size_t i = 0; i < mReceivers.size(); ++i) {
        EventReceiver* receiver = mReceivers[i].receiver;
        if (!receiver || !receiver->enabled)
            continue;
        std::vector<bool> const& types = mReceivers[i].types;
        // An index past the end of the bitmap counts as not wanted: a filter on index 2 alone has
        // size 3, so index 5 is refused.
        bool offered = types.empty() ||
                       (index >= 0 && static_cast<std::size_t>(index) < types.size() &&
                        types[static_cast<std::size_t>(index)]);
        if (offered && receiver->OnEvent(event))
            return true;
    }
    return false;
}

// Runs until the queue is empty, so events that receivers post meanwhile are delivered in the same
// call.
void EventManager::DispatchEvents()
{
    for (;;) {
        CoreEvent::DataType cell;
        {
            LockGuard<SpinLock> guard(mLock);
            if (mQueue.empty())
                return;
            // Copied out and removed under the lock, because RaiseEvent runs without it and takes
            // it again in TypeIndex.
            cell = mQueue.front();
            mQueue.pop_front();
        }
        RaiseEvent(*reinterpret_cast<CoreEvent*>(cell.bytes));
    }
}

bool EventManager::PreSendEvent(CoreEvent& event)
{
    if (event.type == AET_ORIENTATION) {
        int32_t value = static_cast<OrientationEvent&>(event).value;
        // Values 0 to 3 become the single bits 1, 2, 4 and 8 for the app, whose answer decides on
        // delivery; other values skip the app and go on to the receivers.
        if (value < 0 || value > 3)
            return true;
        App* app = App::GetInstance();
        return app ? app->SetOrientation(1 << value) : true;
    }
    // Relies on the input ids forming one unbroken range whose events all derive from InputEvent;
    // an unrelated id placed between them would be cast to the wrong type.
    if (event.type >= IET_MOUSE_BTN_DOWN && event.type <= IET_TOUCHPAD_ENDED) {
        InputDevice* source = static_cast<InputEvent&>(event).source;
        return source ? source->PreSendEvent(event) : true;
    }
    return true;
}

} // namespace vnf
