#pragma once
// Maps a multiplayer store item (category, index) to the id the tracking service knows.
#include <cstdint>
#include <vector>

class ItemsTrackingIds {
public:
    enum eItemCategories : int {
        WEAPONS = 0,
        ATTACHMENT_SLOTS,
        PRESET_SLOTS,
        GRENADES,
        PERKS,
        PERKS_UPGRADE,
        KILL_STREAKS,
        KILL_SIGNATURE_STRINGS,
        KILL_SIGNATURE_PICTURES,
        KILL_SIGNATURE_BACKGROUNDS,
        KILL_SIGNATURE_SOUNDS,
        ATTACHMENTS,
        SINGLE_PLAYER_ITEMS,
        CATEGORY_COUNT,
    };

    // 0 for a category or index outside the table.
    static int32_t Get(eItemCategories category, int index);
    static void BindIdsToItems();
    static int ItemCount(eItemCategories category);

private:
    static std::vector<int32_t> s_items[CATEGORY_COUNT];
    static bool s_binded;
};
