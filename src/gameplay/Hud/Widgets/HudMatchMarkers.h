#pragma once
// The markers a match puts over its objects (generic tags of the name-tag overlay): the bomb to
// defuse, the pickable bomb or the sites it goes to once carried, each team's flag or the hill's
// flag, the sabotage device and the conquest zones. Each marker has a tag number, a type the
// movie draws it by (zones: one type range per zone) and a text id saying what to do there,
// seen from the player's side. A flag carried by a character, or put away, gets no marker; the
// overlay is told whether the player carries the bomb or a flag.
#include <vector>

class GameObject;

class HudMatchMarkers {
public:
    static constexpr int kMaxMarkers = 5;

    struct Zone {
        GameObject* object = nullptr;
        bool contested = false;
        int owner = -1; // team, -1 none
    };
    // What the match holds now, as the HUD sees it.
    struct Situation {
        int mode = -1;
        bool hostAlone = false;
        int team = -1; // the player's team
        GameObject const* player = nullptr;
        GameObject* bomb = nullptr;         // the bomb to defuse (timed defuse)
        GameObject* pickableBomb = nullptr; // the bomb the attackers carry
        std::vector<GameObject*> bombSites;
        GameObject* flags[2] = {nullptr, nullptr}; // capture the flag: team 0's and team 1's
        GameObject* hillFlag = nullptr;            // king of the hill
        GameObject* device = nullptr;              // the current sabotage device
        std::vector<Zone> zones;
    };

    struct Marker {
        int tag = 0;
        GameObject* target = nullptr;
        int type = -1;
        int textId = 0;
        bool shown = true;
        bool operator==(Marker const&) const = default;
    };
    struct Plan {
        std::vector<Marker> markers;
        bool active = false;      // false: every marker cleared and the overlay left alone
        bool bombCarried = false; // the player carries the bomb
        bool flagMode = false;    // the flag indicator applies
        bool flagCarried = false; // the player carries a flag
        bool operator==(Plan const&) const = default;
    };

    static Plan Build(Situation const& s);

    // A flag's marker shows while the flag is active and no character holds it.
    static bool FlagMarkerShown(GameObject const* flag);
    static bool CarriedBy(GameObject const* object, GameObject const* player);
};
