#pragma once
// Where a match player (re)spawns: away from enemies, enemy support objects, flags and the bomb,
// near team mates but not on top of them, never on the point he or anyone used last; and which
// free start point a team member takes when a match begins.
#include "Multiplayer/Match/MatchWorld.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

class SpawnPointChooserMP {
public:
    static constexpr int kMaxPoints = 128;

    struct Point {
        MatchPosition at;
        int team = -1; // -1 any team
        std::uint32_t modeMask = 0;
    };
    // Another player, an enemy support object or an objective object near a point.
    struct Other {
        MatchPosition at;
        int team = -1;
    };
    struct Request {
        int gameMode = 0;
        int team = -1;
        bool hidden = false;   // not yet visible: the first pass keeps to his team's points
        int lastOwnPoint = -1; // the character's last spawn point
        std::vector<Other> players;  // the other players with a network id
        std::vector<MatchPosition> threats; // enemy support objects and spawned flags and bombs
    };

    // A bit per game mode in the points' masks.
    static bool CanBeUsedWithGameMode(std::uint32_t mask, int mode);
    static bool IsTeamMode(int mode) { return mode != 0 && mode != 3; }

    void SetPoints(std::vector<Point> points);
    int PointCount() const { return static_cast<int>(m_points.size()); }
    // Pseudo-random integers, 0 and up: the C library's rand(), which the application seeds from
    // the device timer at start-up, so each run starts its players elsewhere (tests give their own).
    void SetRandom(std::function<int()> random) { m_random = std::move(random); }

    // The point for a respawn; -1 without points. lastOwnPoint is updated when the choice is
    // remembered (as is the last point anyone was given).
    int ChooseSpawnPoint(Request const& request, bool relaxed, int* lastOwnPoint = nullptr);
    int GetLastSpawnPoint() const { return m_lastPoint; }

    // Start points per team for the match's start.
    void SetStartPoints(int team, std::vector<MatchPosition> points);
    // All start points free again: a new match.
    void ResetStartPoints();
    // A free start point of the team (-1 none); slot: the player's model within its team, used
    // once every point was taken.
    int TakeStartPoint(int slot, int team);
    MatchPosition StartPoint(int team, int index) const;

private:
    int Next() { return m_random ? m_random() : std::rand(); }
    int Uniform(int count) { return count > 0 ? Next() % count : -1; }

    std::vector<Point> m_points;
    int m_lastPoint = -1;
    std::vector<MatchPosition> m_startPoints[2];
    std::uint32_t m_freeStart[2] = {0, 0};
    std::function<int()> m_random;
};
