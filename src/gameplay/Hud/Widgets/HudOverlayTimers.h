#pragma once
// The timing of the HUD's small overlays: how long a radio line stays (with its length), the
// trophy pop-up that shows one trophy for 2 s and queues the others, and the ammunition notices
// that wait for a free label.
#include <deque>
#include <utility>

namespace HudDialogTiming {
// 3000 ms under 10 bytes, 11000 ms over 150, in between in proportion (integer arithmetic).
int Duration(int textBytes);
}

// A radio line: timed from its start for its length's time; a checkpoint reload keeps it from
// coming back when the game resumes.
class HudDialogLine {
public:
    void Start(int textId, int textBytes);
    // One unpaused frame; true when the line ends in it.
    bool Update(int dt);
    void Stop() { m_running = false; }
    void Suppress() { m_suppressed = true; }
    // Whether the line shows again when the game resumes.
    bool ShowsOnUnpause() const { return !m_suppressed && m_textId > 0; }
    bool IsRunning() const { return m_running; }
    int GetDuration() const { return m_duration; }

private:
    int m_textId = -1;
    int m_timer = 0;
    int m_duration = 0;
    bool m_running = false;
    bool m_suppressed = false;
};

class HudTrophyPopup {
public:
    static constexpr int kDisplayTime = 2000;
    enum State { kHidden = 0, kShown = 1, kHiding = 2 };

    // A trophy to show: shown at once while the clip is not on screen, else queued by picture.
    // True when it is shown now.
    bool Start(int picture, bool clipVisible);
    // One frame: a shown pop-up hides after 2 s; with the clip gone the next queued trophy
    // (read back as a trophy index) is returned to be shown (-1: none).
    int Update(int dt, bool clipVisible);
    State GetState() const { return m_state; }
    std::size_t Queued() const { return m_queue.size(); }
    // The movie's clip finished hiding.
    void Hidden() { m_state = kHidden; }

private:
    State m_state = kHidden;
    int m_timer = 0;
    std::deque<int> m_queue;
};

class HudAmmoNotices {
public:
    static constexpr int kInterval = 500;
    using Notice = std::pair<int, int>;

    // Straight to a label once the first 500 ms are over and a label is free, else queued. True
    // when it went to a label.
    bool Start(int a, int b, bool labelFree);
    // One frame: at most one queued notice goes to a free label; it is returned through `shown`.
    bool Update(int dt, bool labelFree, Notice& shown);
    std::size_t Queued() const { return m_queue.size(); }

private:
    int m_timer = kInterval;
    std::deque<Notice> m_queue;
};
