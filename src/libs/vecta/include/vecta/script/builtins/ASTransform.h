#pragma once
// The script Transform of flash.geom, bound weakly to one display object. Its members are
// snapshots of the object's matrices and colour transforms; assigning a Matrix to "matrix" or
// a ColorTransform to "colorTransform" applies it to the object. "concatenatedColorTransform"
// shows the present world colour transform on every read; the concatenated members are
// read-only.
#include "vecta/core/RefCounted.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

class Character;
struct FunctionCall;

class ASTransform : public ASObject {
public:
    static constexpr int kClassId = 27;

    ASTransform(Player* player, Character* target);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    bool getOwnMember(String const& name, ASValue* out) override;
    bool setMember(String const& name, ASValue const& value) override;
    // Rebuilds the member objects from the target's present state; nothing once it is gone.
    void init();

    // "Transform": a Transform of one display object; null for another single argument.
    static void ctor(FunctionCall const& call);

private:
    weak_ptr<Character> mTarget;
};

} // namespace vecta
