/*
 * Packs attachment values into a type 21 object record, turning the boolean ones into 0 or 1.
 */
#include "vntools/WeaponAttachmentRecordFile.h"

namespace vntools::gamedata {

ObjectRecord WeaponAttachmentRecord(std::string const& name, WeaponAttachmentValues const& v)
{
    ObjectRecord r;
    r.head.type = 21;
    r.head.name = name;
    std::int32_t const fields[10] = {v.accuracyBonusPercent, v.flashHider ? 1 : 0,   v.infra ? 1 : 0,
                                     v.ironSightFovPercent,  v.ironSightRecoilPercent, v.sightAnimVariant ? 1 : 0,
                                     v.damagePercent,        v.magazinePercent,        v.recoilPercent,
                                     v.silencerSound};
    // Record fields are numbered from 1, the array from 0: accuracyBonusPercent lands in ints[1]
    // and silencerSound in ints[10].
    for (int n = 1; n <= 10; ++n)
        r.ints[n] = fields[n - 1];
    return r;
}

} // namespace vntools::gamedata
