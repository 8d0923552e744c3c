#pragma once
// Moving and resizing the HUD's customisable controls, saved per layout: the positions and
// scales of the controls of the custom HUD file's fixed list that the live layout holds. Saving
// replaces the file whole (a temporary file renamed over it), so a crash never leaves the
// player's arrangement half written; a missing, stale or damaged file keeps the layout's own
// positions.
#include <string>
#include <vector>

class HUDControl;
class HUDEngine;

class HudCustomLayout {
public:
    // The controls of the file's fixed list that the live layout holds, in the file's order.
    static std::vector<HUDControl*> PresentControls(HUDEngine const& engine);
    static bool Save(HUDEngine const& engine, std::string const& path, int resource);
    static bool Load(HUDEngine const& engine, std::string const& path, int resource);
    static void Reset(HUDEngine const& engine);
};
