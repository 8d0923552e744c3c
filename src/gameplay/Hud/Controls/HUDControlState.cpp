/*
 * Reads a HUD state record: the part shared by all state machines first, then the HUD values in
 * fixed stream order around one text, with a single test at the end for failed int reads.
 */
#include "Hud/Controls/HUDControlState.h"

#include "Data/DataStream.h"

namespace Structs {

bool HUDControlState::Read(DataStream& stream)
{
    if (!StateAutomat::ReadStateRecord(stream, *this))
        return false;
    hudEvent = stream.ReadInt();
    enterAnim = stream.ReadInt();
    enterAnimParam = stream.ReadInt();
    controlEvent = stream.ReadInt();
    reserved = stream.ReadInt();
    enterInstruction = stream.ReadInt();
    enterParam = stream.ReadInt();
    exitInstruction = stream.ReadInt();
    exitParam = stream.ReadInt();
    updateInstruction = stream.ReadInt();
    updateParam = stream.ReadInt();
    if (!stream.ReadString(text))
        return false;
    finalValue = stream.ReadInt();
    return !stream.Failed();
}

} // namespace Structs
