#pragma once
// The world's rules of kill streaks in a match. A player asks for one of his kill streaks
// (events 20 to 25); the host decides: a character that lived long enough, is alive and whose
// call succeeds gets it announced to every device, which applies it. A refused one goes back to
// the requester: the host's own player sees the warning at once, another player's device is
// told by message. Clients apply only what the host announced.
#include <functional>

class Character;
class WorldMatchWorld;
class WorldSynchronizer;

class MatchKillStreaks {
public:
    static constexpr int kFirstEvent = 20; // the satellite scan
    static constexpr int kLastEvent = 25;  // the nuke
    // Failure codes: 3 not now (too young, dead, the match's first seconds); 5 not a kill streak.
    static constexpr int kNotNow = 3;
    static constexpr int kNotAKillStreak = 5;

    MatchKillStreaks(WorldSynchronizer& sync, WorldMatchWorld& world);

    // The kill streak's event for the slot's character: true when it was taken (host) or
    // applied (client).
    bool KillStreak(int slot, int event);
    // The match's gameplay events as the synchronizer hands them to the world: kill-streak
    // messages run KillStreak; other events are left to the other rules (true).
    bool OnGameplayEvent(int message, int networkId, int arg);

    // The character's call of the kind (events 21 to 25): 0 done or a failure code. The default
    // runs the character's own action.
    std::function<int(Character& character, int event)> perform;
    // Every device announces an applied kill streak: friendly when it is its own player's or a
    // team mate's.
    std::function<void(Character const& character, int event, bool friendly)> onApplied;

    static int PerformAction(Character& character, int event);

private:
    void Apply(Character& character, int slot, int event);

    WorldSynchronizer& m_sync;
    WorldMatchWorld& m_world;
};
