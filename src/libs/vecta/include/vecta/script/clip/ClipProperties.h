#pragma once
// The clip properties scripts reach by number (GetProperty and SetProperty): position in
// pixels, scale and alpha in percent, frames counted from 1, visibility, names and paths.
#include "vecta/script/object/ASValue.h"

namespace vecta {

class Character;

enum ClipProperty {
    kPropX = 0, kPropY = 1, kPropXScale = 2, kPropYScale = 3, kPropCurrentFrame = 4, kPropTotalFrames = 5,
    kPropAlpha = 6, kPropVisible = 7, kPropWidth = 8, kPropHeight = 9, kPropRotation = 10, kPropTarget = 11,
    kPropFramesLoaded = 12, kPropName = 13, kPropDropTarget = 14, kPropUrl = 15, kPropHighQuality = 16,
    kPropFocusRect = 17, kPropSoundBufTime = 18, kPropXMouse = 19, kPropYMouse = 20,
};

// Whether setting the property is the character's own business; the others are stored as
// ordinary members.
bool isSettableClipProperty(int property);

// Undefined for a number the clip does not answer.
ASValue getClipProperty(Character* c, int property);
void setClipProperty(Character* c, int property, ASValue const& value);

} // namespace vecta
