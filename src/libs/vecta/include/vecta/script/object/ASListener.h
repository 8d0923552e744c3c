#pragma once
// A listener list as a script object (the "_listeners" member of a broadcaster). A broadcast
// started while another of the same list runs is queued and runs when the running one ends,
// in the order the broadcasts were started.
#include "vecta/script/object/ASObject.h"
#include "vecta/script/object/Listener.h"

namespace vecta {

struct FunctionCall;

class ASListener : public ASObject {
public:
    static constexpr int kClassId = 31;

    explicit ASListener(Player* player);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    // "length", else the listener at the index the name gives.
    bool getOwnMember(String const& name, ASValue* out) override;
    void enumerate(ASEnvironment* env) override;

    void add(ASObject* object) { mListener.add(object); }
    void remove(ASObject* object) { mListener.remove(object); }
    int size() { return mListener.size(); }
    void broadcast(FunctionCall const& call);

private:
    void deliver(ASEnvironment* env, array<ASValue> const& args);

    Listener mListener;
    bool mBroadcasting = false;
    array<array<ASValue>> mPending;
};

// The global "AsBroadcaster" object of a player.
ASObject* broadcasterInit(Player* player);

} // namespace vecta
