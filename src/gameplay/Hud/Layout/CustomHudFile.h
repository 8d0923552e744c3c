#pragma once
// The player's arrangement of one HUD layout, kept in the save folder: a version (3), the
// layout's resource id, then x, y and scale of each present control of a fixed list, in that
// list's order. A control the layout lacks has no record, so a file only fits the layout that
// wrote it, which the resource id checks. The file is outside input: a wrong version, another
// layout, a short file or a value that is not a finite number is refused whole, before any
// control is touched. Little-endian throughout.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CustomHudFile {
public:
    static constexpr int kVersion = 3;
    static constexpr std::size_t kHeaderSize = 8;
    static constexpr std::size_t kRecordSize = 12;
    static constexpr std::array<char const*, 18> kControlOrder = {
        "PauseButton", "radar_control", "crouch", "iron_sight", "Fire", "weapon_selector",
        "weapon_selector_AC130", "AC130_InvertColor", "grenade_sel", "sprint", "Thumbstick_move",
        "Thumbstick_camera", "airstrike_selector", "ClickableObject", "perk", "killchain",
        "show_mp_stats", "MeleeBack"};

    struct Record {
        float x = 0.0f;
        float y = 0.0f;
        // The control's width over its default width.
        float scale = 1.0f;
    };

    // saveFolder ends with a separator; layoutIndex counts the left-handed half.
    static std::string FileName(std::string const& saveFolder, bool dualScreen, int layoutIndex);
    static std::string Write(int resource, std::vector<Record> const& records);
    // The records of `count` present controls of the layout `resource`; false (logged) when the
    // bytes do not hold them.
    static bool Read(std::string_view bytes, int resource, std::size_t count, std::vector<Record>& records);
};
