#pragma once
// The layout record every HUD control is read from, and the fields each control type adds
// after it. A layout resource is one record tree: a record, its type's fields, a child count
// and the children, recursively, all little-endian. Layouts are outside input: the reader
// refuses impossible counts (more than 8 scripts or interactions, lists that disagree) and
// types outside 1 to 11 before anything is built from them.
#include <cstdint>
#include <string>
#include <vector>

class DataStream;

namespace Structs {

// The record's fields in resource order; the data writers fill the same fields and write them
// with their own code.
struct HUDControlFields {
    std::int32_t type = 0;
    std::vector<std::string> secondControlNames;
    std::vector<std::string> firstControlNames;
    std::vector<std::int32_t> interactionDistances;
    std::vector<std::int32_t> interactionSpeeds;
    std::vector<std::int32_t> interactionExtras;
    std::vector<std::int32_t> interactionKinds;
    std::string linkedControlName;
    bool activeAtStart = true;
    std::int32_t alpha = 255;
    bool returnHomeOnRelease = false;
    bool autoTouchMapping = true;
    std::int32_t blinkAlpha = 100;
    std::int32_t blinkPeriod = 1000;
    std::int32_t blinkScale = 50;
    bool activatable = true;
    bool visibilityChangeable = true;
    bool autoMappingChangeable = true;
    std::int32_t defaultAnim = 1;
    std::int32_t defaultAnimParam = 0;
    std::int32_t reserved = 0;
    std::int32_t moveThreshold = 0;
    std::int32_t conditionC = 0;
    std::int32_t longPressTime = 0;
    std::int32_t conditionB = 0;
    std::int32_t conditionA = 0;
    std::int32_t dualWidth = -1;
    std::int32_t dualHeight = -1;
    std::int32_t dualX = -1;
    std::int32_t dualY = -1;
    bool followTouch = false;
    bool keepGrabOffset = false;
    std::int32_t width = 100;
    std::int32_t height = 100;
    bool customisable = false;
    bool hasAppearAnims = false;
    bool snapOnMove = false;
    std::int32_t shake = 0;
    bool keepScaleRatio = false;
    std::int32_t stateMachine = -1;
    std::string name;
    std::vector<std::int32_t> scriptParams;
    std::vector<std::int32_t> scriptIds;
    std::int32_t zoneKind = 0;
    std::int32_t boxWidth = -1;
    std::int32_t boxHeight = -1;
    bool takesMappedTouches = false;
    std::int32_t zoneWidth = -1;
    std::int32_t zoneHeight = -1;
    std::string touchSourceName;
    std::int32_t touchPriority = 0;
    bool zoneGrowsWithBox = false;
    bool visibleAtStart = true;
    bool visibleOnlyWhileTouched = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct HUDControlBase : HUDControlFields {
    static constexpr int kMaxScripts = 8;
    static constexpr int kMaxInteractions = 8;

    // False (with the reason in error) when the stream is short or a count is impossible.
    bool Read(DataStream& stream, std::string& error);
};

// What follows the base record, by type: the clip path, then the type's strings and ints.
struct HUDControlTypeFields {
    std::string clipPath;
    std::string text;  // tip name (6), tip text (7), finger name (8)
    std::vector<std::int32_t> ints;

    // The count of ints that type carries, and whether it has a text; -1 for an unknown type.
    static int IntCount(int type);
    static bool HasText(int type);
    bool Read(DataStream& stream, int type, std::string& error);
};

} // namespace Structs
