#include "vntools/SampleLowWall.h"

#include "World/LevelData/RecordFields.h"

namespace vntools::sample {

gamedata::ObjectRecord LowWallCover()
{
    gamedata::ObjectRecord r;
    r.head.type = 5;
    r.head.name = kLowWallCoverName;
    r.head.posX = kLowWallCoverPosition[0];
    r.head.posZ = kLowWallCoverPosition[1];
    r.head.flags = 0x1;  // active
    r.head.rotY = kLowWallCoverHeading;
    r.head.scaleX = kLowWallCoverScale;
    r.head.scaleZ = kLowWallCoverScale;
    r.ints[CoverZoneField::coverUnused] = 0;
    r.ints[CoverZoneField::coverKind] = 1;  // no vault over its front
    r.ints[CoverZoneField::sideMask] = 1;   // the player's side only
    r.ints[CoverZoneField::playerRestriction] = 1;  // the player only
    r.ints[CoverZoneField::triggerSwitched] = 0;
    return r;
}

} // namespace vntools::sample
