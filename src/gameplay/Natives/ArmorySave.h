#pragma once
// What the armory, preset, kill-signature and store natives share: the player's profile and
// multiplayer rank, and the saving of the armory (the saved game offline, the profile parts
// online).
#include <cstdint>

#include "Profiles/RanksMP.h"

class PlayerProfileBase;

// One of the rank record's unlock masks (weapons, skills, grenades, attachments).
using UnlockMask = std::uint32_t RanksMP::Rank::*;
// Whether the rank unlocks the item: bit id & 0xff of the mask, bit 31 beyond.
bool UnlockedAtRank(int rank, UnlockMask mask, int id);

// Null while no settings exist.
PlayerProfileBase* NativeProfile();
// The multiplayer rank, 1 to 90, of the profile's experience.
int NativePlayerRank();
void SaveArmory(bool withStore);
