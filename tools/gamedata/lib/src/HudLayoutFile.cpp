/*
 * Serialises a tree of HUD controls and builds the state machines that drive them. HudLayoutFile
 * hands the root to Write, which calls itself for the children and appends everything to one
 * string. HudControlState packs HUD-specific fields into a general MachineState, and
 * HudButtonMachine joins two such states into a touch button through StateMachineFile.
 */
#include "vntools/HudLayoutFile.h"

namespace vntools::gamedata {

namespace {

void Int(std::string& out, std::int32_t v)
{
    auto const u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void Text(std::string& out, std::string const& s)
{
    Int(out, static_cast<std::int32_t>(s.size()));
    out += s;
}

void Ints(std::string& out, std::vector<std::int32_t> const& v)
{
    Int(out, static_cast<std::int32_t>(v.size()));
    for (std::int32_t x : v)
        Int(out, x);
}

void Texts(std::string& out, std::vector<std::string> const& v)
{
    Int(out, static_cast<std::int32_t>(v.size()));
    for (std::string const& s : v)
        Text(out, s);
}

// Writes a control, then its children, depth first. The order of the calls is the file format, so
// fields cannot be regrouped. Flags are widened to four-byte ints, unlike the one-byte flags of
// LevelWriter.
void Write(std::string& out, HudLayoutControl const& c)
{
    Int(out, c.type);
    Texts(out, c.secondControlNames);
    Texts(out, c.firstControlNames);
    Ints(out, c.interactionDistances);
    Ints(out, c.interactionSpeeds);
    Ints(out, c.interactionExtras);
    Ints(out, c.interactionKinds);
    Text(out, c.linkedControlName);
    for (std::int32_t v : {std::int32_t(c.activeAtStart), c.alpha, std::int32_t(c.returnHomeOnRelease),
                           std::int32_t(c.autoTouchMapping), c.blinkAlpha, c.blinkPeriod, c.blinkScale,
                           std::int32_t(c.activatable), std::int32_t(c.visibilityChangeable),
                           std::int32_t(c.autoMappingChangeable), c.defaultAnim, c.defaultAnimParam, c.reserved,
                           c.moveThreshold, c.conditionC, c.longPressTime, c.conditionB, c.conditionA, c.dualWidth,
                           c.dualHeight, c.dualX, c.dualY, std::int32_t(c.followTouch), std::int32_t(c.keepGrabOffset),
                           c.width, c.height, std::int32_t(c.customisable), std::int32_t(c.hasAppearAnims),
                           std::int32_t(c.snapOnMove), c.shake, std::int32_t(c.keepScaleRatio), c.stateMachine})
        Int(out, v);
    Text(out, c.name);
    Ints(out, c.scriptParams);
    Ints(out, c.scriptIds);
    for (std::int32_t v : {c.zoneKind, c.boxWidth, c.boxHeight, std::int32_t(c.takesMappedTouches), c.zoneWidth,
                           c.zoneHeight})
        Int(out, v);
    Text(out, c.touchSourceName);
    for (std::int32_t v : {c.touchPriority, std::int32_t(c.zoneGrowsWithBox), std::int32_t(c.visibleAtStart),
                           std::int32_t(c.visibleOnlyWhileTouched), c.x, c.y})
        Int(out, v);
    Text(out, c.clipPath);
    // Only these three types have the extra text. For others not even a zero length is written, so
    // a reader must make the same test on the type.
    if (c.type == 6 || c.type == 7 || c.type == 8)
        Text(out, c.typeText);
    for (std::int32_t v : c.typeInts)
        Int(out, v);
    // The count lets a reader rebuild the nesting; a control without children ends in 0.
    Int(out, static_cast<std::int32_t>(c.children.size()));
    for (HudLayoutControl const& child : c.children)
        Write(out, child);
}

} // namespace

MachineState HudControlState(std::string name, std::vector<std::vector<std::int32_t>> transitions,
                             HudStateFields const& f)
{
    // Eleven ints in fixed order; the fifth is 0 and has no field in HudStateFields.
    MachineState state(10, -1, std::move(name), std::move(transitions),
                       {f.hudEvent, f.enterAnim, f.enterAnimParam, f.controlEvent, 0, f.enterInstruction, f.enterParam,
                        f.exitInstruction, f.exitParam, f.updateInstruction, f.updateParam});
    // The text and a closing zero int do not fit the int list, so they travel as extra bytes of
    // the state.
    Text(state.extraBytes, f.text);
    Int(state.extraBytes, 0);
    return state;
}

// Builds a button that enters "pressed" while touched and sends hudEvent on entry. A negative
// exitControlEvent leaves the exit fields at their defaults; 0 counts as a real event.
std::string HudButtonMachine(std::int32_t hudEvent, std::int32_t exitControlEvent)
{
    constexpr std::int32_t kHasTouch = 356;
    HudStateFields idle;
    idle.enterAnim = 1;
    HudStateFields pressed;
    pressed.enterAnim = 2;
    pressed.enterInstruction = 1;
    pressed.enterParam = hudEvent;
    if (exitControlEvent >= 0) {
        pressed.exitInstruction = 0;
        pressed.exitParam = exitControlEvent;
    }
    // Each transition is a condition followed by the index of its target state: idle (0) goes to 1
    // on a touch, and pressed (1) returns to 0 once the touch is gone. Reordering the states would
    // break these indices.
    return StateMachineFile({HudControlState("idle", {{kHasTouch, 1}}, idle),
                             HudControlState("pressed", {{sm::Not, kHasTouch, 0}}, pressed)});
}

std::string HudLayoutFile(HudLayoutControl const& root)
{
    std::string out;
    Write(out, root);
    return out;
}

} // namespace vntools::gamedata
