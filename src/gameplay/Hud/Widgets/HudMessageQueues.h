#pragma once
// The match messages' three queues (0 kills, 1 game events, 2 rewards and announcements), each
// driving one line of the multi-message overlay. A queued message is shown as soon as its queue
// is ready and its line is free; the overlay frees a shown line, or it frees itself 15 s after
// it was shown, and once one line has run out every line visited after it in the same update
// goes too. Messages carry their texts ready to show; the overlay's movie is reached through a
// small interface.
#include <array>
#include <deque>
#include <string>

struct InGameMessage {
    enum Type { kExperience = 0, kChallenge = 1, kKillChain = 2, kNewRank = 3, kKill = 4, kGameEvent = 5 };
    int type = -1;
    int image = -1;
    int sound = -1;
    int customEvent = -1;
    int music = -1;
    std::array<std::string, 3> parts;

    // Names are kept in 16 bytes: 15 characters at most.
    static std::string CutName(std::string const& name);
    // In the text languages 5, 6, 7 and 9 a name longer than 10 characters shows its first 9 and
    // "...".
    static std::string ShortName(std::string const& name, int language);
    // "<font color='c'>name</font>".
    static std::string Coloured(char const* colour, std::string const& name);
    // A kill's message: killer and victim in their colours, the icon of the death cause (-1: no
    // message, for a killer without a weapon).
    static InGameMessage Kill(std::string const& killer, char const* killerColour, std::string const& victim,
                              char const* victimColour, int icon, int language);
    // The kill feed's icon: causes 2-5 and 9-13 have their own, 7, 14 and 15 too; any other
    // cause shows the killer's weapon (-1 without one).
    static int KillIcon(int deathCause, int killerWeaponId);
};

class HudMessageQueues {
public:
    enum Queue : int { kKillsQueue = 0, kEventsQueue = 1, kRewardsQueue = 2 };
    static constexpr int kQueues = 3;
    static constexpr int kLineLife = 15000;

    // What the overlay's movie is told.
    class Movie {
    public:
        virtual ~Movie() = default;
        virtual void ShowMessage(int queue, InGameMessage const& message) = 0;
    };

    explicit HudMessageQueues(Movie& movie) : m_movie(movie) {}

    // Immediate: to the front and shown at once, whatever the line's state.
    void AddMessage(InGameMessage message, int queue, bool immediate);
    void ShowNextMessage(int queue);
    void SetMessageReady(int queue);
    void SetMessageAvailable(int queue);
    void Update(int dt);
    void ClearMessages();

    std::size_t Queued(int queue) const { return Valid(queue) ? m_queues[static_cast<std::size_t>(queue)].size() : 0; }
    int LinesInUse(int queue) const { return Valid(queue) ? m_linesInUse[static_cast<std::size_t>(queue)] : 0; }
    bool IsReady(int queue) const { return Valid(queue) && m_ready[static_cast<std::size_t>(queue)]; }
    int LineTimer(int queue) const { return Valid(queue) ? m_timers[static_cast<std::size_t>(queue)] : -1; }

private:
    static bool Valid(int queue) { return queue >= 0 && queue < kQueues; }

    Movie& m_movie;
    // One line per queue.
    std::array<std::deque<InGameMessage>, kQueues> m_queues;
    std::array<int, kQueues> m_linesInUse{};
    std::array<bool, kQueues> m_ready{true, true, true};
    std::array<int, kQueues> m_timers{-1, -1, -1};
};
