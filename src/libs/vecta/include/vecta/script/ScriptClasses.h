#pragma once
// Publishes the display, text, geometry, sound and network classes on a player's global
// object, and answers the built-in methods of clips and text fields by name.
namespace vecta {

class ASObject;
class ASValue;
class Character;
class Player;
class String;

void installScriptClasses(Player* player, ASObject* global);
// The built-in method of a clip or text field; false for other characters and names.
bool getDisplayMethod(Character const* ch, String const& name, ASValue* out);

} // namespace vecta
