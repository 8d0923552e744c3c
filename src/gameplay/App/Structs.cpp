/*
 * Turns the state machine's data stream into records. ReadApplicationState chooses the record by
 * state type, and ReadRecord allocates it, fills it and either hands it to the caller or discards
 * it.
 */
#include "App/Structs.h"

#include "StateMachine/StateAutomat.h"
#include "Data/DataStream.h"

#include <memory>

namespace Structs {

bool GameState::Read(DataStream& stream) { return StateAutomat::ReadStateRecord(stream, *this); }

bool FlashMenu::Read(DataStream& stream)
{
    if (!GameState::Read(stream))
        return false;
    mainMenuMovieId = stream.ReadInt();
    multiplayerMovieId = stream.ReadInt();
    // One test after both reads is enough to reject a stream that failed at either.
    return !stream.Failed();
}

namespace {

template <typename Record>
SA_State* ReadRecord(DataStream& stream)
{
    auto record = std::make_unique<Record>();
    if (record->Read(stream))
        return record.release();
    // Releases what a partly read record holds; the record itself goes with the unique_ptr.
    StateAutomat::FreeStateRecord(*record);
    return nullptr;
}

} // namespace

SA_State* ReadApplicationState(int type, DataStream& stream)
{
    switch (type) {
    case kPlain:
    case kGameplay:
    case kLoading:
    case kPreloading:
    case kWaitConnection:
    case kDebriefing:
        return ReadRecord<GameState>(stream);
    case kFlashMenu:
        return ReadRecord<FlashMenu>(stream);
    case kBriefing:
        return ReadRecord<BriefingState>(stream);
    default:
        return nullptr;
    }
}

} // namespace Structs
