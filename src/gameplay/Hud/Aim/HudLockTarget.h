#pragma once
// A target as aiming sees it on the screen: its object, up to four aim points (torso or lock
// point, the two knees, the head; one centre point for other objects), its screen box in
// viewport pixels and the scale of its pick zone (percent; 0 makes it unpickable). The
// detection zones are ellipses around the box: wide enough to pick a small target from the
// hip or in iron sight, wider still to keep a lock, or the body and upper body alone.
#include "Hud/Controls/HUDControl.h"

class GameObject;

struct HudLockTarget {
    using Vec = HUDControl::Vec;
    static constexpr int kMaxPoints = 4;

    GameObject* object = nullptr;
    Vec points[kMaxPoints] = {};
    // The body part of each point: 0 the torso (or the centre), 1 and 2 the knees, 3 the head.
    // A point that does not project leaves no hole, so a part is not known by its index.
    enum Part { kTorso = 0, kFirstKnee = 1, kSecondKnee = 2, kHead = 3 };
    int parts[kMaxPoints] = {kTorso, kFirstKnee, kSecondKnee, kHead};
    HudBox rect;
    int zoneScale = 100;
    int pointCount = 0;
    int chosenPoint = 0;

    enum ZoneMode { kZonePick = 0, kZoneKeepLock = 1, kZoneBody = 2, kZoneUpperBody = 3 };
    // The point lies in the zone of the mode around the box, and inside the viewport.
    static bool IsPointInDetectionZone(HudBox const& rect, Vec const& point, int mode, int zoneScale, bool ironSight,
                                       float viewportWidth, float viewportHeight);
};
