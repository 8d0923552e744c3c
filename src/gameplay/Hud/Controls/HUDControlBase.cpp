/*
 * Decodes a control's base record and the tail that follows it into plain structs. Lists share one
 * layout, a count and then that many elements, so the helpers check the count before they size a
 * vector and fill it. The base record has to be read first, because its type decides how many ints
 * the tail holds and whether it has a text. Both readers take the stream strictly in order and
 * return false on bad input, leaving the struct partly filled, so a failed one should be
 * discarded.
 */
#include "Hud/Controls/HUDControlBase.h"

#include "Hud/Controls/HUDControlIds.h"
#include "Data/DataStream.h"

namespace Structs {

namespace {

// Counts come from the file: bounded by what could possibly remain.
bool ReadCount(DataStream& stream, int limit, std::int32_t& count, char const* what, std::string& error)
{
    count = stream.ReadInt();
    if (stream.Failed() || count < 0 || count > limit) {
        error = std::string("impossible count of ") + what;
        return false;
    }
    // Assumes at least four bytes per element: a count of 8 needs 32 bytes, so with 31 left it is
    // refused before anything is allocated. The product is taken in 64 bits so it cannot overflow,
    // and a negative remainder skips the test.
    std::int64_t const remaining = stream.Remaining();
    if (remaining >= 0 && static_cast<std::int64_t>(count) * 4 > remaining) {
        error = std::string("truncated list of ") + what;
        return false;
    }
    return true;
}

bool ReadInts(DataStream& stream, std::vector<std::int32_t>& out, int limit, char const* what, std::string& error)
{
    std::int32_t count = 0;
    if (!ReadCount(stream, limit, count, what, error))
        return false;
    out.resize(static_cast<std::size_t>(count));
    // The elements are not checked one by one; the single Failed test after the loop covers them
    // all. A count of 0 gives an empty list and succeeds.
    for (std::int32_t& v : out)
        v = stream.ReadInt();
    return !stream.Failed();
}

bool ReadText(DataStream& stream, std::string& out, char const* what, std::string& error)
{
    if (!stream.ReadString(out)) {
        error = std::string("damaged text: ") + what;
        return false;
    }
    return true;
}

bool ReadTexts(DataStream& stream, std::vector<std::string>& out, int limit, char const* what, std::string& error)
{
    std::int32_t count = 0;
    if (!ReadCount(stream, limit, count, what, error))
        return false;
    out.resize(static_cast<std::size_t>(count));
    for (std::string& s : out)
        if (!ReadText(stream, s, what, error))
            return false;
    return true;
}

// A flag takes a whole int in the stream, and any nonzero value means true.
bool Flag(DataStream& stream)
{
    return stream.ReadInt() != 0;
}

} // namespace

bool HUDControlBase::Read(DataStream& stream, std::string& error)
{
    int const kMax = kMaxInteractions;
    type = stream.ReadInt();
    if (stream.Failed()) {
        error = "truncated record";
        return false;
    }
    if (type < 1 || type > 11) {
        error = "unknown control type " + std::to_string(type);
        return false;
    }
    // The chain stops at the first list that fails, so the error text names that list. The order
    // of the calls is the order in the stream: second-control names come before first-control
    // names.
    if (!ReadTexts(stream, secondControlNames, kMax, "second-control names", error) ||
        !ReadTexts(stream, firstControlNames, kMax, "first-control names", error) ||
        !ReadInts(stream, interactionDistances, kMax, "interaction distances", error) ||
        !ReadInts(stream, interactionSpeeds, kMax, "interaction speeds", error) ||
        !ReadInts(stream, interactionExtras, kMax, "interaction values", error) ||
        !ReadInts(stream, interactionKinds, kMax, "interaction kinds", error) ||
        !ReadText(stream, linkedControlName, "linked control", error))
        return false;
    // These reads are the format itself, so they must not be sorted or grouped: conditionC, for
    // example, comes before longPressTime, then B and A. Their failures are left for the Failed
    // test near the end.
    activeAtStart = Flag(stream);
    alpha = stream.ReadInt();
    returnHomeOnRelease = Flag(stream);
    autoTouchMapping = Flag(stream);
    blinkAlpha = stream.ReadInt();
    blinkPeriod = stream.ReadInt();
    blinkScale = stream.ReadInt();
    activatable = Flag(stream);
    visibilityChangeable = Flag(stream);
    autoMappingChangeable = Flag(stream);
    defaultAnim = stream.ReadInt();
    defaultAnimParam = stream.ReadInt();
    reserved = stream.ReadInt();
    moveThreshold = stream.ReadInt();
    conditionC = stream.ReadInt();
    longPressTime = stream.ReadInt();
    conditionB = stream.ReadInt();
    conditionA = stream.ReadInt();
    dualWidth = stream.ReadInt();
    dualHeight = stream.ReadInt();
    dualX = stream.ReadInt();
    dualY = stream.ReadInt();
    followTouch = Flag(stream);
    keepGrabOffset = Flag(stream);
    width = stream.ReadInt();
    height = stream.ReadInt();
    customisable = Flag(stream);
    hasAppearAnims = Flag(stream);
    snapOnMove = Flag(stream);
    shake = stream.ReadInt();
    keepScaleRatio = Flag(stream);
    stateMachine = stream.ReadInt();
    if (!ReadText(stream, name, "name", error) ||
        !ReadInts(stream, scriptParams, kMaxScripts, "script parameters", error) ||
        !ReadInts(stream, scriptIds, kMaxScripts, "script instructions", error))
        return false;
    zoneKind = stream.ReadInt();
    boxWidth = stream.ReadInt();
    boxHeight = stream.ReadInt();
    takesMappedTouches = Flag(stream);
    zoneWidth = stream.ReadInt();
    zoneHeight = stream.ReadInt();
    if (!ReadText(stream, touchSourceName, "touch source", error))
        return false;
    touchPriority = stream.ReadInt();
    zoneGrowsWithBox = Flag(stream);
    visibleAtStart = Flag(stream);
    visibleOnlyWhileTouched = Flag(stream);
    x = stream.ReadInt();
    y = stream.ReadInt();
    if (stream.Failed()) {
        error = "truncated record";
        return false;
    }
    // The lists are compared only when the first name exists and is not empty. The kinds set the
    // required length: with 3 kinds, 2 speeds are refused, while 4 speeds pass.
    if (!firstControlNames.empty() && !firstControlNames[0].empty()) {
        std::size_t const n = interactionKinds.size();
        if (firstControlNames.size() < n || secondControlNames.size() < n || interactionDistances.size() < n ||
            interactionSpeeds.size() < n) {
            error = "interaction lists shorter than the interaction kinds";
            return false;
        }
    }
    if (scriptParams.size() < scriptIds.size()) {
        error = "fewer script parameters than scripts";
        return false;
    }
    return true;
}

// Zero and -1 differ: 0 is a known type that adds no ints, -1 is a type the reader must refuse.
int HUDControlTypeFields::IntCount(int type)
{
    switch (type) {
    case HudControlType::SWF: case HudControlType::SWF_3: case HudControlType::SWF_4: case HudControlType::THUMBSTICK: case HudControlType::THUMBSTICK_TIP: case HudControlType::CLICKABLE: return 0;
    case HudControlType::RANDOM_ICONS: return 2;
    case HudControlType::THUMBSTICK_BASE: return 10;
    case HudControlType::TOUCH_PAD: return 7;
    case HudControlType::RETICLE_TARGETTER: return 1;
    case HudControlType::DRAGGABLE: return 3;
    default: return -1;
    }
}

// These are THUMBSTICK_BASE, THUMBSTICK_TIP and TOUCH_PAD.
bool HUDControlTypeFields::HasText(int type)
{
    return type == 6 || type == 7 || type == 8;
}

bool HUDControlTypeFields::Read(DataStream& stream, int type, std::string& error)
{
    // Checked before any read, as a negative count would otherwise become a huge size in the
    // resize below.
    int const count = IntCount(type);
    if (count < 0) {
        error = "unknown control type " + std::to_string(type);
        return false;
    }
    if (!ReadText(stream, clipPath, "clip path", error))
        return false;
    // The text is in the stream only for types that have one. Type 8 thus reads path, text and 7
    // ints, while type 1 reads the path alone.
    if (HasText(type) && !ReadText(stream, text, "type text", error))
        return false;
    ints.resize(static_cast<std::size_t>(count));
    for (std::int32_t& v : ints)
        v = stream.ReadInt();
    if (stream.Failed()) {
        error = "truncated type fields";
        return false;
    }
    return true;
}

} // namespace Structs
