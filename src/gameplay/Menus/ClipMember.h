#pragma once
// Script members of a movie's clips read and written from the game: the authored markers of
// the menus ("ID", "glyph", "DualScreen") and clip properties ("_x", "_xscale"). A missing
// clip reads as undefined and ignores writes.
#include "vecta/display/CharacterHandle.h"
#include "vecta/script/object/ASValue.h"

namespace ClipMember {

vecta::ASValue Get(vecta::CharacterHandle const& clip, char const* name);
void Set(vecta::CharacterHandle const& clip, char const* name, vecta::ASValue const& value);
// The member as a number that is not NaN; false (value untouched) otherwise.
bool GetNumber(vecta::CharacterHandle const& clip, char const* name, double& value);
// Calls the clip's script method with the arguments; false when the clip has no script
// environment.
bool Invoke(vecta::CharacterHandle const& clip, char const* method, vecta::ASValue const* args, int count);

} // namespace ClipMember
