#pragma once
// The bomb modes' rules: in the bomb mode the attackers (team 1) carry the bomb to a plant zone
// and plant it in 10 s, the defenders (team 0) defuse it in 15 s before its 120 s run out; in
// the timed-defuse mode the bomb is planted from the start and the defenders have a tenth of
// the match to defuse it. Events travel as requests; completions are the host's to decide.
#include <functional>

class WorldSynchronizer;

class MatchBombRules {
public:
    static constexpr int kPlantMs = 10000;
    static constexpr int kDefuseMs = 15000;
    static constexpr int kBombMs = 120000;

    // A HUD progress bar's timing: value and duration in ms.
    struct Bar {
        int duration = 0;
        int value = 0;
        bool running = false;
        void Start(int total, int from)
        {
            duration = total;
            value = from;
            running = true;
        }
        void Stop()
        {
            running = false;
            value = 0;
        }
        void Pause() { running = false; }
        void Advance(int dt);
        int Percent() const;
    };

    explicit MatchBombRules(WorldSynchronizer& sync) : m_sync(sync) {}

    // On the host, a defuse just completed (the match's statistics count it).
    std::function<void()> onDefuseCompleted;

    bool PickBomb(int player);
    bool StartPlantBomb(int player, int plantZone);
    bool CancelPlantBomb(int player);
    bool BombPlanted(int player, int plantZone);
    bool StartDefuseBomb(int player);
    bool CancelDefuseBomb(int player);
    bool DropBomb(int player);

    // A match starts on the level: the beeps from the start; a lone host runs no bomb timer.
    void StartMatch();
    // Every frame after the synchronizer's update; sound: the beep to play this frame (-1 none).
    void Update(int dt, int* sound = nullptr);

    // The beep the last update asked for (-1 none).
    int LastBeep() const { return m_lastBeep; }
    Bar const& GetActionBar() const { return m_action; }
    Bar const& GetBombTimer() const { return m_timer; }
    int GetPlantTarget() const { return m_plantTarget; }
    // The defuse time: 15 s, or in the timed-defuse mode a tenth of the match.
    int DefuseMs() const;

    // The beeps of a bomb near its end: the interval to the next (150 to 3000 ms).
    static int BeepInterval(int value, int duration);
    static int TimedBeepInterval(int value, int duration);

private:
    bool Allowed(int mode6Only) const;
    int Carrier() const;
    bool CanPlant(int player, int plantZone) const;
    void Beep(int dt, int sound, int interval, int* out);

    WorldSynchronizer& m_sync;
    Bar m_action;
    Bar m_timer;
    int m_plantTarget = -1;
    int m_beepTimer = -1;
    int m_lastBeep = -1;
};
