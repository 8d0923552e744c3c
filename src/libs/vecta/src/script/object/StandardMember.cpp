/*
 * Translates member names to ids and property numbers to names, and reads or writes object members
 * by property number. Name lookups go through a map that ignores ASCII case, built from a constant
 * list on first use and freed on request. Property numbers index a separate array of names, and
 * the access itself goes through the object's ordinary getMember and setMember.
 */
#include "vecta/script/object/StandardMember.h"

#include <memory>

#include "CaseFoldedMap.h"
#include "vecta/core/Log.h"

namespace vecta {
namespace {

struct Pair {
    char const* name;
    StandardMember id;
};

// Two names may share one id, as _rotation and _zrotation do. Names that differ only in case would
// collide in the map, and emplace would keep the first.
Pair const kMembers[] = {
    {"_x", kMemberX}, {"_y", kMemberY}, {"_xscale", kMemberXScale}, {"_yscale", kMemberYScale},
    {"_currentframe", kMemberCurrentFrame}, {"_totalframes", kMemberTotalFrames}, {"_alpha", kMemberAlpha},
    {"_visible", kMemberVisible}, {"_width", kMemberWidth}, {"_height", kMemberHeight},
    {"_rotation", kMemberRotation}, {"_target", kMemberTarget}, {"_framesloaded", kMemberFramesLoaded},
    {"_name", kMemberName}, {"_droptarget", kMemberDropTarget}, {"_url", kMemberUrl},
    {"_highquality", kMemberHighQuality}, {"_focusrect", kMemberFocusRect}, {"_soundbuftime", kMemberSoundBufTime},
    {"_xmouse", kMemberXMouse}, {"_ymouse", kMemberYMouse}, {"_parent", kMemberParent}, {"text", kMemberText},
    {"htmlText", kMemberHtmlText}, {"textWidth", kMemberTextWidth}, {"textHeight", kMemberTextHeight},
    {"textColor", kMemberTextColor}, {"border", kMemberBorder}, {"multiline", kMemberMultiline},
    {"wordWrap", kMemberWordWrap}, {"type", kMemberType}, {"backgroundColor", kMemberBackgroundColor},
    {"_this", kMemberThisUnderscore}, {"this", kMemberThis}, {"_root", kMemberRoot}, {".", kMemberDot},
    {"..", kMemberDotDot}, {"_level0", kMemberLevel0}, {"_global", kMemberGlobal}, {"Stage", kMemberStage},
    {"enabled", kMemberEnabled}, {"transform", kMemberTransform}, {"matrix", kMemberMatrix},
    {"concatenatedMatrix", kMemberConcatenatedMatrix}, {"colorTransform", kMemberColorTransform},
    {"concatenatedColorTransform", kMemberConcatenatedColorTransform}, {"_z", kMemberZ},
    {"_xrotation", kMemberXRotation}, {"_yrotation", kMemberYRotation},
    // Rotation about the z axis is plain rotation.
    {"_zrotation", kMemberRotation}, {"_fov", kMemberFov}, {"_cameraDistanceSort", kMemberCameraDistanceSort},
};

// Number 19 has a placeholder name that is no standard member: it reads an ordinary member.
char const* const kPropertyNames[kPropertyNameCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "@@ mystery", "_xmouse", "_ymouse",
};

// Held by pointer so that the map can be freed before the process ends; the static itself stays
// and can be filled again.
std::unique_ptr<CaseFoldedMap<StandardMember>>& table()
{
    static std::unique_ptr<CaseFoldedMap<StandardMember>> t;
    return t;
}

CaseFoldedMap<StandardMember>& built()
{
    auto& t = table();
    if (!t) {
        t = std::make_unique<CaseFoldedMap<StandardMember>>();
        for (Pair const& p : kMembers)
            t->emplace(p.name, p.id);
    }
    return *t;
}

} // namespace

StandardMember getStandardMember(String const& name)
{
    auto& t = built();
    auto it = t.find(name);
    return it == t.end() ? kMemberInvalid : it->second;
}

int getStandardMemberCount()
{
    // Counts names, not distinct ids, and builds the map if need be.
    return static_cast<int>(built().size());
}

void clearStandardPropertyMap()
{
    // The next lookup rebuilds the map, but a reference obtained from built() before this call
    // dangles.
    table().reset();
}

char const* getPropertyName(int number)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like
    // a number that is too high.
    if (static_cast<unsigned>(number) >= static_cast<unsigned>(kPropertyNameCount))
        return nullptr;
    return kPropertyNames[number];
}

ASValue getProperty(ASObject* obj, int number)
{
    ASValue result;
    char const* name = getPropertyName(number);
    // An unknown number is logged and yields a default ASValue; a null object yields the same
    // without a log line.
    if (!name) {
        logError("error: invalid property query, property number %d\n", number);
        return result;
    }
    if (obj)
        obj->getMember(name, &result);
    return result;
}

void setProperty(ASObject* obj, int number, ASValue const& value)
{
    char const* name = getPropertyName(number);
    if (!name) {
        logError("error: invalid setProperty, property number %d\n", number);
        return;
    }
    if (obj)
        obj->setMember(name, value);
}

} // namespace vecta
