#pragma once
// A rack's user object: what a script makes a weapon or grenade rack put in place (a refill or
// pick-up). One of its kind is loaded into the pool with the rack; placing one takes a free
// object of the kind, or the oldest, respawns it at the rack, owned by the rack and its user; a
// pick-up user goes with the rack.
class GameObject;

namespace RackUser {

void Preload(GameObject& rack, int metatype);
// Null when the kind is none (-1) or no object of it exists.
GameObject* Place(GameObject& rack, int metatype);
void Release(GameObject& rack);

} // namespace RackUser
