#pragma once
// Member names that display characters, text fields, transforms and the variable lookup give a
// meaning of their own ("_x", "text", "_root" ...), translated once into an id to switch on;
// -1 is an ordinary name. Separately, the 22 clip properties that GetProperty and SetProperty
// address by number. Both tables are process-wide, shared by all players.
#include "vecta/script/object/ASObject.h"

namespace vecta {

enum StandardMember : int {
    kMemberInvalid = -1,
    kMemberX = 0, kMemberY, kMemberXScale, kMemberYScale, kMemberCurrentFrame, kMemberTotalFrames, kMemberAlpha,
    kMemberVisible, kMemberWidth, kMemberHeight, kMemberRotation, kMemberTarget, kMemberFramesLoaded,
    kMemberName, kMemberDropTarget, kMemberUrl, kMemberHighQuality, kMemberFocusRect, kMemberSoundBufTime,
    kMemberXMouse, kMemberYMouse, kMemberParent, kMemberText, kMemberHtmlText, kMemberTextWidth,
    kMemberTextHeight, kMemberTextColor, kMemberBorder, kMemberMultiline, kMemberWordWrap, kMemberType,
    kMemberBackgroundColor, kMemberThisUnderscore, kMemberThis, kMemberRoot, kMemberDot, kMemberDotDot,
    kMemberLevel0, kMemberGlobal, kMemberStage, kMemberEnabled, kMemberTransform, kMemberMatrix,
    kMemberConcatenatedMatrix, kMemberColorTransform, kMemberConcatenatedColorTransform, kMemberZ,
    kMemberXRotation, kMemberYRotation, kMemberFov, kMemberCameraDistanceSort,
};

// The id of the name (any letter case), or -1. The table is built on first use.
StandardMember getStandardMember(String const& name);
int getStandardMemberCount();
void clearStandardPropertyMap();

constexpr int kPropertyNameCount = 22;
// The name of a property number (0 to 21), or null.
char const* getPropertyName(int number);
// The member the number names, through the object's own lookup; out-of-range numbers are
// reported and read as undefined (or change nothing).
ASValue getProperty(ASObject* obj, int number);
void setProperty(ASObject* obj, int number, ASValue const& value);

} // namespace vecta
