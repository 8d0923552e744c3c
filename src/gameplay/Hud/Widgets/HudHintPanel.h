#pragma once
// The single-player overlay's hint and objective panels, apart from their clips: a hint shows
// for 10 s, or waits for the cutscene it was asked for in to end and then shows for its full
// time; the objective's animation replays only when its text changed.
class HudHintPanel {
public:
    static constexpr int kHintDuration = 10000;
    // The overlay screen's show state: never shown, shown, hidden again.
    enum State { kNeverShown = 0, kShown = 1, kHidden = 2 };

    // True when the hint shows now (hints on, outside a cutscene).
    bool ShowHint(bool hintsEnabled, bool inCutscene);
    void HideHint();
    // A checkpoint reload: the hint up goes and one waiting for a cutscene's end is dropped.
    void DropHint();
    // One unpaused frame; true when the hint shows or hides in it.
    bool Update(int dt, bool inCutscene);
    State GetState() const { return m_state; }
    bool IsDeferred() const { return m_deferred; }

    // The objective's description (the same text again is no change).
    void SetObjectiveText(void const* description);
    // True when the objective's animation plays: its text changed since it last played.
    bool StartObjective();
    void StopObjective() { m_lastObjective = nullptr; }

private:
    State m_state = kNeverShown;
    bool m_deferred = false;
    bool m_hintsEnabled = true;
    int m_timer = 0;
    void const* m_lastObjective = nullptr;
    bool m_objectiveChanged = false;
};
