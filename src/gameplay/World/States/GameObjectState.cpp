/*
 * Reads state records from a stream, makes the state object that fits each record's type, and
 * later resolves its animations and sound against a level object. ReadRecord and Create both go by
 * IsKnownType, so a type whose record can be read also makes a state. A state holds a reference to
 * its record, not a copy, so the record must outlive it.
 */
#include "World/States/GameObjectState.h"

#include "Data/DataStream.h"
#include "Sound/SoundManager.h"
#include "World/Objects/GameObject.h"
#include "World/States/CharacterWeaponState.h"
#include "World/States/IdleState.h"
#include "World/States/InteractionState.h"
#include "World/States/MoveState.h"

namespace {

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
    if (!IsKnownType(type))
        return nullptr;
    auto* record = new Structs::GameObjectState;
    bool ok = StateAutomat::ReadStateRecord(stream, *record) && stream.ReadString(record->anim);
    if (ok) {
        record->speed = stream.ReadInt();
        record->blendTime = stream.ReadInt();
        record->instructionArg = stream.ReadInt();
        record->instruction = stream.ReadInt();
        ok = stream.ReadString(record->secondaryAnim) && stream.ReadString(record->stateTarget);
    }
    // The strings follow one another unmarked, so this count must match the type's layout or the
    // later reads shift.
    int const extra = ExtraAnimCount(type);
    for (int i = 0; ok && i < extra; ++i) {
        record->extraAnims.emplace_back();
        ok = stream.ReadString(record->extraAnims.back());
    }
    // Of the known types, those with three extra names, the moves, also carry this number.
    if (ok && ExtraAnimCount(type) == 3)
        record->blendMixes = stream.ReadInt();
    // A record cut short is released whole, so the caller gets a complete record or null.
    if (!ok || stream.Failed()) {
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
    case kInteraction:
        return new InteractionState(record);
    case kWeapon:
        return new CharacterWeaponState(record);
    default:
        // Known types without a class of their own, such as 17 and 18, become plain states.
        return IsKnownType(record.type) ? new GameObjectState(record) : nullptr;
    }
}

void GameObjectState::ResolveAnims(GameObject& object)
{
    m_main.ResolveAnims(m_data.anim.c_str(), object);
    m_secondary.ResolveAnims(m_data.secondaryAnim.c_str(), object);
}

int GameObjectState::ResolveSounds(GameObject const& object) const
{
    if (!IsSoundInstruction(m_data.instruction))
        return -1;
    // With instruction 101 and argument 0, an object whose m_scriptArg is 40 gives sound 40.
    int const id = m_data.instructionArg != 0 ? m_data.instructionArg : object.m_scriptArg;
    if (SoundManager::s_instance)
        SoundManager::s_instance->LoadSound(id, false);
    return id;
}
