#pragma once
// The script Color: reads and replaces the colour transform of one display object, which it
// holds weakly; a change gives the object its own transform in place of the timeline's.
#include "vecta/core/RefCounted.h"
#include "vecta/script/object/ASObject.h"

namespace vecta {

class Character;
struct FunctionCall;

class ASColor : public ASObject {
public:
    static constexpr int kClassId = 17;

    ASColor(Player* player, Character* target);
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    // Null once the display object is gone.
    Character* getTarget();

    // "Color": a new Color for one display object argument; undefined otherwise.
    static void ctor(FunctionCall const& call);
    // Publishes "Color" on the global object.
    static void registerClass(ASObject* global);

private:
    static void getRGB(FunctionCall const& call);
    static void setRGB(FunctionCall const& call);
    static void getTransform(FunctionCall const& call);
    static void setTransform(FunctionCall const& call);

    weak_ptr<Character> mTarget;
};

} // namespace vecta
