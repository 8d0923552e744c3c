#pragma once
// The object's answers to the leaves of its state machine's transition expressions, as a table:
// one row per condition id (or run of ids) with its name and its value. Rows whose value belongs
// to characters, the HUD or the match layer give their value for an absent object until those
// layers answer them through their own classes. An id with no row is logged and gives 0.
class GameObject;
class GameObjectState;

class ObjectConditionSet {
public:
    using Handler = int (*)(GameObject& self, GameObjectState const& state, int condition);
    struct Row {
        int first;
        int last;
        char const* name;
        Handler value;  // null: the value for an absent object (see Absent)
    };

    // The conditions other code names: those whose value for an absent object is not 0 and
    // those the arms pass on to the object.
    enum : int {
        STATE_DONE = -1,
        ANIM_FINISHED = 20,
        ANIM_BLEND_DONE = 21,
        WARP_DONE = 22,
        TARGET_PLAYING_ANIM = 26,
        ALWAYS = 27,
        TRIGGERED_ANY = 45,
        TRIGGERED_FIRST = 46,
        TRIGGERED_LAST = 61,
        TARGET_WEAPON_KIND = 314,
        TARGET_WEAPON_VALUE = 316,
    };

    static int Evaluate(GameObject& self, GameObjectState const& state, int condition);
    static Row const* Find(int condition);
    // What a condition gives when the object it asks about is absent.
    static int Absent(int condition);
};
