#pragma once
// The HUD's layouts: the resource ids of the right-handed layouts followed by as many
// left-handed ones, read from the layout list resource (int n, n ids, int m, m ids;
// little-endian). A layout index counts both halves: index n + k is layout k, left-handed.
// The list is data: an empty list, a negative or over-long count, a left-handed half shorter
// than the right-handed one or a truncated resource is refused (logged) and leaves it empty.
#include <string_view>
#include <vector>

class HudLayoutList {
public:
    static constexpr int kMaxLayouts = 64;

    bool Parse(std::string_view bytes);
    // The number of layouts of one hand.
    int GetCount() const { return static_cast<int>(m_ids.size() / 2); }
    // The resource of a layout index, wrapped into both halves; -1 while the list is empty.
    int GetResource(int index) const;
    // The layout index of a control scheme (wrapped into one half), in the left-handed half when
    // asked; -1 while the list is empty.
    int IndexOf(int scheme, bool leftHanded) const;
    // An index wrapped into both halves (ChangeHUD's modulo).
    int Wrap(int index) const;

private:
    std::vector<int> m_ids;
};
