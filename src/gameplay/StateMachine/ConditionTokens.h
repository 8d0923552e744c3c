#pragma once
// The tokens of a state-machine transition's condition, as the resources store them: the
// operators (NOT takes one operand, the others two), the leaves the machine answers itself, the
// two end-of-animation leaves its owners answer, and the literals (LITERAL + value). Values only,
// so that the data writers name the tokens the machine reads and keep their own writing code.

namespace StateMachineToken {

enum Token : int {
    NOT = 0,
    AND = 1,
    OR = 2,
    XOR = 3,
    LESS = 4,
    LESS_EQUAL = 5,
    GREATER = 6,
    GREATER_EQUAL = 7,
    EQUAL = 8,
    NOT_EQUAL = 9,

    STATE_DONE = -1,
    SUB_AUTOMAT_DONE = 10,
    MS_IN_STATE = 12,
    SECONDS_IN_STATE = 14,
    RANDOM_100 = 16,
    RANDOM_1000 = 17,
    NEVER = 18,
    ANIM_FINISHED = 20,
    WEAPON_ANIMATION_ENDED = 25,
    LITERAL = 392,
};

} // namespace StateMachineToken
