#pragma once
// A weapon part's level record (object type 21): the head, then its ten values in stream order.
// Each value left as it stands changes nothing on the weapon it is mounted on.
#include "vntools/LevelFile.h"

namespace vntools::gamedata {

struct WeaponAttachmentValues {
    std::int32_t accuracyBonusPercent = -1;  // multiplies a soldier's accuracy when 0 or more
    bool flashHider = false;
    bool infra = false;                      // thermal overlay and vision in the sight
    std::int32_t ironSightFovPercent = -1;   // the sight's field of view when positive
    std::int32_t ironSightRecoilPercent = -1;
    bool sightAnimVariant = false;
    std::int32_t damagePercent = -1;         // the player's damage when positive
    std::int32_t magazinePercent = -1;       // the magazine's size when positive
    std::int32_t recoilPercent = -1;
    std::int32_t silencerSound = -1;         // 0 or more silences the weapon
};

ObjectRecord WeaponAttachmentRecord(std::string const& name, WeaponAttachmentValues const& values);

} // namespace vntools::gamedata
