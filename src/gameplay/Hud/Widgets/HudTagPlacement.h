#pragma once
// Where the name-tag overlay places a tag on the working screen (W x H with side margins mX and
// mY): in front of the camera at the target's projection, kept off the top and bottom and bent
// toward the middle near the side edges with an arrow frame; at a side edge when the projection
// falls outside; or, for a target behind the camera, along the screen's edges by its heading.
// Also the tag's alpha by distance, its distance in metres, and the three lock-on markers.
#include <array>

class GameObject;

class HudTagPlacement {
public:
    struct Screen {
        float width = 960, height = 640;
        float marginX = 0, marginY = 0;
    };
    struct Place {
        float x = 0, y = 0;
        int frame = 0;
    };

    explicit HudTagPlacement(Screen const& screen) : m_s(screen) {}

    Place Front(float sx, float sy, float ox, float oy) const;
    Place Side(float sx) const;
    // w: the target's heading from the camera less the camera's, in degrees within [-180, 180].
    Place Behind(float w) const;

    // 1 within 1500 units, 0.5 beyond 3500, in proportion between (squared distances).
    static float Alpha(float distanceSq);
    // Rounded metres of a distance in world units (100 to the metre).
    static int Metres(float distance) { return static_cast<int>(distance / 100.0f + 0.5f); }
    // Heading of a horizontal vector in degrees within [0, 360).
    static float Heading(float a, float b);
    // The difference of two headings by one turn at most into [-180, 180].
    static float Wrap(float degrees);

private:
    Screen m_s;
};

// The three lock-on markers: a new target takes the first free one; a fourth is ignored.
class HudLockOnTags {
public:
    static constexpr int kTags = 3;
    // The marker used, -1 when all three are taken.
    int Set(GameObject const* target);
    void Clear() { m_targets.fill(nullptr); }

private:
    std::array<GameObject const*, kTags> m_targets{};
};
