/*
 * Turns a stream into state records and records into state objects. ReadRecord reads the fields in
 * a fixed order, with a tail that depends on the type, and gives back either a complete record or
 * null. Create then picks the class from the record's type, and ResolveAnims looks up its
 * animations for an object.
 */
#include "World/GameObjectState.h"

#include "Data/DataStream.h"
#include "World/IdleState.h"
#include "World/MoveState.h"

namespace {

// An int32 length and that many bytes; false when the length is impossible.
bool ReadText(DataStream& in, std::string& out)
{
    int const n = in.ReadInt();
    std::int64_t const left = in.Remaining();
    // Tested before the resize, so a negative length, or one above a known remainder, never sizes
    // the string.
    if (in.Failed() || n < 0 || (left >= 0 && n > left))
        return false;
    out.resize(static_cast<std::size_t>(n));
    return n == 0 || in.Read(out.data(), n) == n;
}

// Further animation names of each kind.
int ExtraAnimCount(int type)
{
    switch (type) {
    case GameObjectState::kMove:
    case GameObjectState::kMoveSidestep:
    case GameObjectState::kMoveEvade:
        return 3;
    case GameObjectState::kIdle:
        return 5;
    case GameObjectState::kWeapon:
        return 1;
    default:
        return 0;
    }
}

} // namespace

bool GameObjectState::IsKnownType(int type)
{
    return (type >= kMove && type <= kWeapon) || type == kPlain;
}

Structs::GameObjectState* GameObjectState::ReadRecord(int type, DataStream& stream)
{
    // An unknown type is turned down before anything is read, so the stream stays where it was.
    if (!IsKnownType(type))
        return nullptr;
    auto* record = new Structs::GameObjectState;
    bool ok = StateAutomat::ReadStateRecord(stream, *record) && ReadText(stream, record->anim);
    if (ok) {
        record->speed = stream.ReadInt();
        record->blendTime = stream.ReadInt();
        record->instructionArg = stream.ReadInt();
        record->instruction = stream.ReadInt();
        ok = ReadText(stream, record->secondaryAnim) && ReadText(stream, record->stateTarget);
    }
    int const extra = ExtraAnimCount(type);
    for (int i = 0; ok && i < extra; ++i) {
        record->extraAnims.emplace_back();
        ok = ReadText(stream, record->extraAnims.back());
    }
    // Only the three move kinds have three extra names, so the count also tells whether blendMixes
    // follows.
    if (ok && ExtraAnimCount(type) == 3)
        record->blendMixes = stream.ReadInt();
    if (!ok || stream.Failed()) {
        // The state part is released first, since the record is needed for it. On success the
        // caller receives the allocated record.
        StateAutomat::FreeStateRecord(*record);
        delete record;
        return nullptr;
    }
    return record;
}

GameObjectState* GameObjectState::Create(Structs::GameObjectState const& record)
{
    switch (record.type) {
    case kIdle:
        return new IdleState(record);
    case kMove:
    case kMoveSidestep:
    case kMoveEvade:
        return new MoveState(record);
    default:
        // Weapon and plain states need no class of their own and use the base; unknown types give
        // null.
        return IsKnownType(record.type) ? new GameObjectState(record) : nullptr;
    }
}

void GameObjectState::ResolveAnims(GameObject& object)
{
    m_main.ResolveAnims(m_data.anim.c_str(), object);
    m_secondary.ResolveAnims(m_data.secondaryAnim.c_str(), object);
}
