/*
 * Picks a respawn point by filtering the points, scoring the rest by the squared distances to the
 * other players, and drawing one at random in proportion to its score. A strict pass runs first
 * and falls back to a relaxed one when it leaves nothing to weigh. Start points are separate: a
 * bit mask per team tracks which are free. Both halves share the last point given, which SetPoints
 * and ResetStartPoints clear, so points must be set before choosing.
 */
#include "Multiplayer/Match/SpawnPointChooserMP.h"

#include "World/Zones/SpawnPointMP.h"

#include <algorithm>
#include <bit>

namespace {

constexpr float kThreatRangeSq = 1000000.0f; // 1000 units
constexpr float kDistanceCapSq = 400000000.0f;
// Limits are squared because the distances are: 500 units here, 100 below.
constexpr float kTeamMateFarSq = 250000.0f;
constexpr float kTeamMateCloseSq = 10000.0f;

float DistanceSq(MatchPosition const& a, MatchPosition const& b)
{
    float const dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

bool SpawnPointChooserMP::CanBeUsedWithGameMode(std::uint32_t mask, int mode)
{
    return SpawnPointMP::CanBeUseWithGameMode(mask, mode);
}

void SpawnPointChooserMP::SetPoints(std::vector<Point> points)
{
    if (points.size() > std::size_t(kMaxPoints))
        points.resize(kMaxPoints);
    m_points = std::move(points);
    // The old index would name a different point in the new list.
    m_lastPoint = -1;
}

int SpawnPointChooserMP::ChooseSpawnPoint(Request const& request, bool relaxed, int* lastOwnPoint)
{
    int const n = PointCount();
    if (n == 0)
        return -1;
    bool const teamMode = IsTeamMode(request.gameMode);
    struct Candidate {
        int index;
        float score;
        float nearest; // -1 unset
    };
    std::vector<Candidate> candidates;
    for (int k = 0; k < n; ++k) {
        Point const& p = m_points[std::size_t(k)];
        if (k == m_lastPoint || k == request.lastOwnPoint || !CanBeUsedWithGameMode(p.modeMask, request.gameMode))
            continue;
        // The relaxed pass keeps this filter too; only the uniform fallbacks can return a
        // threatened point.
        bool const threatened = std::any_of(request.threats.begin(), request.threats.end(),
                                            [&](MatchPosition const& t) { return DistanceSq(t, p.at) < kThreatRangeSq; });
        if (threatened)
            continue;
        if (teamMode) {
            // Neutral points (-1) are left out only for a hidden character in the strict pass.
            bool const ownOnly = request.hidden && !relaxed;
            if (ownOnly ? p.team != request.team : p.team != request.team && p.team != -1)
                continue;
        }
        Candidate c{k, 0.0f, -1.0f};
        for (Other const& other : request.players) {
            float const d = std::min(DistanceSq(other.at, p.at), kDistanceCapSq);
            float const inverse = d > 0.0f ? 1.0f / d : 1.0f;
            if (teamMode && other.team == request.team) {
                // A mate 1000 units off adds 0.000001, while one between 100 and 500 units
                // subtracts. Closer than 100, nearest becomes 0, which the strict pass rejects.
                if (d > kTeamMateFarSq)
                    c.score += inverse;
                else if (d < kTeamMateCloseSq)
                    c.nearest = 0.0f;
                else
                    c.score -= inverse;
            } else {
                c.nearest = c.nearest < 0.0f ? d : std::min(c.nearest, d);
                c.score -= inverse;
            }
        }
        candidates.push_back(c);
    }
    // Alone in the match: any point of his team (or any point) will do, and nobody remembers it.
    if (!candidates.empty() && request.players.empty()) {
        std::vector<int> own;
        for (int k = 0; k < n && teamMode; ++k)
            if (m_points[std::size_t(k)].team == request.team)
                own.push_back(k);
        return own.empty() ? Uniform(n) : own[std::size_t(Uniform(int(own.size())))];
    }
    // Keeps points whose nearest opponent is over 1000 units away, or that have none (still -1).
    if (!relaxed)
        std::erase_if(candidates, [](Candidate const& c) { return !(c.nearest > kThreatRangeSq || c.nearest < 0.0f); });
    float range = 0.0f;
    float low = 0.0f;
    if (!candidates.empty()) {
        float sum = 0.0f;
        for (Candidate const& c : candidates)
            sum += c.score;
        float const average = sum / float(candidates.size());
        // Scores -3, 1, 2 and 4 average 1, so -3 goes; low is then 1 and range 0 + 1 + 3 = 4.
        std::erase_if(candidates, [average](Candidate const& c) { return c.score < average; });
        low = candidates.front().score;
        for (Candidate const& c : candidates)
            low = std::min(low, c.score);
        for (Candidate const& c : candidates)
            range += c.score - low;
    }
    // A zero range means a single candidate or equal scores, and would divide by zero below. The
    // retry passes relaxed as true, so it recurses once at most.
    if (candidates.empty() || range == 0.0f) {
        if (!relaxed)
            return ChooseSpawnPoint(request, true, lastOwnPoint);
        return candidates.empty() ? Uniform(n) : candidates[std::size_t(Uniform(int(candidates.size())))].index;
    }
    float const r = float(Next() % 100) / 100.0f;
    float sum = 0.0f;
    int chosen = -1;
    for (Candidate const& c : candidates) {
        // With the scores above the shares are 0, 0.25 and 0.75: r below 0.25 takes the second,
        // otherwise the third. The lowest is never drawn.
        sum += c.score == 0.0f ? 0.0f : (c.score - low) / range;
        if (sum > r) {
            chosen = c.index;
            break;
        }
    }
    // The shares can add up to no more than r, as a score of exactly 0 gets none; this pick is not
    // remembered.
    if (chosen < 0)
        return Uniform(n);
    m_lastPoint = chosen;
    if (lastOwnPoint)
        *lastOwnPoint = chosen;
    return chosen;
}

void SpawnPointChooserMP::SetStartPoints(int team, std::vector<MatchPosition> points)
{
    if (team != 0 && team != 1)
        return;
    if (points.size() > 32)
        points.resize(32);
    m_startPoints[team] = std::move(points);
    // Frees the other team's points as well.
    ResetStartPoints();
}

void SpawnPointChooserMP::ResetStartPoints()
{
    for (int team = 0; team < 2; ++team) {
        std::size_t const c = m_startPoints[team].size();
        // Three points give binary 111; 32 is handled apart because shifting a 32-bit value by 32
        // is undefined.
        m_freeStart[team] = c >= 32 ? 0xFFFFFFFFu : (1u << c) - 1u;
    }
    m_lastPoint = -1;
}

int SpawnPointChooserMP::TakeStartPoint(int slot, int team)
{
    if (team != 0 && team != 1)
        return -1;
    int const c = static_cast<int>(m_startPoints[team].size());
    if (c == 0)
        return -1;
    std::uint32_t const free = m_freeStart[team];
    if (free != 0) {
        // j counts down over the free bits: with mask 1011 and j = 2, bits 0 and 1 are passed and
        // bit 3 is taken.
        int j = Uniform(std::popcount(free));
        for (int bit = 0; bit < c; ++bit) {
            if (!(free >> bit & 1u))
                continue;
            if (j-- == 0) {
                m_freeStart[team] &= ~(1u << bit);
                return bit;
            }
        }
    }
    // All taken, so points are shared: with four points, slot 3 gets 3 and slot 5 gets 0.
    return slot >= 0 && slot <= 5 && slot < c ? slot : 0;
}

MatchPosition SpawnPointChooserMP::StartPoint(int team, int index) const
{
    if ((team != 0 && team != 1) || index < 0 || index >= int(m_startPoints[team].size()))
        return {};
    return m_startPoints[team][std::size_t(index)];
}
