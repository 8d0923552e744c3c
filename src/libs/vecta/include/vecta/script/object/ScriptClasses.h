#pragma once
// Publishes the display, text, geometry, sound and network classes on a player's global
// object (their methods are in the built-in method maps).
namespace vecta {

class ASObject;
class Player;

void installScriptClasses(Player* player, ASObject* global);

} // namespace vecta
