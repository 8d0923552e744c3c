#pragma once
// The records of the application's state machine: every application state reads the common
// record; the front-end menu adds the ids of its two movies.
#include "StateMachine/SA_State.h"

#include <cstdint>

class DataStream;

namespace Structs {

// The kinds of application state, as the state machine's file numbers them.
enum StateType : int {
    kPlain = 1,
    kGameplay = 2,
    kFlashMenu = 3,
    kLoading = 4,
    kPreloading = 5,
    kWaitConnection = 6,
    kBriefing = 7,
    kDebriefing = 8,
};

// The condition leaves the application's machine asks about, as its file numbers them.
enum Condition : int {
    kConditionStateFinished = -1,  // by the state's type
    kConditionBackToMenu = 346,    // quit result 0 or 4
    kConditionAnotherWorld = 347,  // quit result 1 or 2
    kConditionRestartChapter = 348,
    kConditionNever349 = 349,
    kConditionNever350 = 350,
    kConditionWorldToLoad = 351,
    kConditionBriefingFirst = 352,
    kConditionDebriefing = 353,
};

struct GameState : SA_State {
    // False when the stream is damaged (the record is then to be discarded).
    bool Read(DataStream& stream);
};

struct BriefingState : GameState {};

struct FlashMenu : GameState {
    bool Read(DataStream& stream);
    std::int32_t mainMenuMovieId = -1;
    std::int32_t multiplayerMovieId = -1;
};

// The record of an application state of that type read from the stream; null for a type the
// application does not have or a damaged record.
SA_State* ReadApplicationState(int type, DataStream& stream);

} // namespace Structs
