#pragma once
// A list of objects that want to hear about something, held weakly: being a listener never
// keeps an object alive. Slots keep their positions (removal empties a slot, adding refills
// the last empty one), and every notification walks a snapshot, so listeners that are added,
// removed or die while it runs never disturb it.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/interpreter/EventId.h"

namespace vecta {

class ASEnvironment;
class ASObject;
struct FunctionCall;

class Listener {
public:
    void add(ASObject* object);
    void remove(ASObject* object);
    int size();
    // The i-th live listener, or null.
    ASObject* operator[](int i);
    // The listener at the index the name's leading digits give (0 without digits).
    ASObject* operator[](String const& name);
    // Pushes 0, 1, 2, ... for the live listeners.
    void enumerate(ASEnvironment* env);
    void notify(EventId const& id);
    // Calls the named member of every listener that has one, with the call's arguments
    // (already on its environment's stack).
    void notify(String const& methodName, FunctionCall const& call);
    void advance(float dt);
    void alive();

private:
    array<weak_ptr<ASObject>> mListeners;
};

} // namespace vecta
