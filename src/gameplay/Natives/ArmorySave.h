#pragma once
// What the armory, preset, kill-signature and store natives share: the player's profile and
// multiplayer rank, and the saving of the armory (the saved game offline, the profile parts
// online).
class PlayerProfileBase;

// Null while no settings exist.
PlayerProfileBase* NativeProfile();
// The multiplayer rank, 1 to 90, of the profile's experience.
int NativePlayerRank();
void SaveArmory(bool withStore);
