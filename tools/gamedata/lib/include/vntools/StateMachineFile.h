#pragma once
// State-machine resources as the game reads them: a state count, then per state its type,
// sub-machine reference, name (length and bytes) and transitions, each a token count and the
// tokens: a condition in prefix order with the target state index last. All int32 little-endian.
#include "StateMachine/ConditionTokens.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vntools::gamedata {

struct MachineState {
    MachineState(std::int32_t type_, std::int32_t subAutomat_, std::string name_,
                 std::vector<std::vector<std::int32_t>> transitions_, std::vector<std::int32_t> extra_ = {})
        : type(type_), subAutomat(subAutomat_), name(std::move(name_)), transitions(std::move(transitions_)),
          extra(std::move(extra_))
    {
    }
    std::int32_t type = 0;
    std::int32_t subAutomat = -1;
    std::string name;
    std::vector<std::vector<std::int32_t>> transitions;
    // The owner's own fields, after the transitions: ints, then bytes (ObjectStateBytes).
    std::vector<std::int32_t> extra;
    std::string extraBytes;
};

// The fields of a level object's state after the machine's own: main animation, speed in
// percent, blend time, instruction argument and opcode (-1 none), crouched animation and target
// name, then the kind's further animation names (move kinds 13, 15, 16: three and the blend-mixes
// int; idle 14: five; weapon 20: one). Strings are an int32 length and the bytes.
struct ObjectStateFields {
    std::string anim;
    std::int32_t speed = 100;
    std::int32_t blendTime = 0;
    std::int32_t instructionArg = 0;
    std::int32_t instruction = -1;
    std::string secondaryAnim;
    std::string stateTarget;
    std::vector<std::string> extraAnims;
    std::int32_t blendMixes = 0;
};
std::string ObjectStateBytes(std::int32_t type, ObjectStateFields const& fields);
// A state of a level object's machine.
MachineState ObjectState(std::int32_t type, std::vector<std::vector<std::int32_t>> transitions,
                         ObjectStateFields const& fields);

// Condition tokens: operators, the machine's own leaves, and literals, by the game's numbers.
namespace sm {
using Token = StateMachineToken::Token;
inline constexpr std::int32_t Not = Token::NOT, And = Token::AND, Or = Token::OR, Xor = Token::XOR, Less = Token::LESS,
                              LessEqual = Token::LESS_EQUAL, Greater = Token::GREATER,
                              GreaterEqual = Token::GREATER_EQUAL, Equal = Token::EQUAL, NotEqual = Token::NOT_EQUAL;
inline constexpr std::int32_t SubEnded = Token::SUB_AUTOMAT_DONE, TimeMs = Token::MS_IN_STATE,
                              TimeSeconds = Token::SECONDS_IN_STATE, Random100 = Token::RANDOM_100,
                              Random1000 = Token::RANDOM_1000, Never = Token::NEVER;
constexpr std::int32_t Literal(std::int32_t value) { return Token::LITERAL + value; }
} // namespace sm

std::string StateMachineFile(std::vector<MachineState> const& states);

// The application's machine (resource 10853): 0 preloading, 1 the menus (left for loading when
// a world is to be loaded, else for 6 when they pop or a match's settings are known), 2 loading
// (to the briefing when the chapter has one, else to play), 3 briefing, 4 play (to the
// debriefing, loading or the menus by the quit result), 5 debriefing, 6 waiting for the
// connection (to loading the match's level once its settings are known, else out of the
// machine, which starts again). The menus' two movie ids follow their record.
constexpr std::int32_t kApplicationStateMachine = 10853;
std::string ApplicationStateMachine(std::int32_t mainMenuMovie = 4021, std::int32_t multiplayerMovie = 4022);

} // namespace vntools::gamedata
