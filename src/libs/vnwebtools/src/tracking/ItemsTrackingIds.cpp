/*
 * Maps an item's category and index to a tracking id through tables that the first Get builds,
 * with kCounts setting both their sizes and the accepted index range.
 */
#include "vnwebtools/tracking/ItemsTrackingIds.h"

std::vector<int32_t> ItemsTrackingIds::s_items[CATEGORY_COUNT];
bool ItemsTrackingIds::s_binded = false;

namespace {
// Listed by enum value, so reordering the categories means reordering this list.
constexpr int kCounts[ItemsTrackingIds::CATEGORY_COUNT] = {26, 3, 6, 7, 16, 16, 6, 64, 64, 10, 11, 10, 12};
}

int ItemsTrackingIds::ItemCount(eItemCategories category)
{
    return category >= 0 && category < CATEGORY_COUNT ? kCounts[category] : 0;
}

void ItemsTrackingIds::BindIdsToItems()
{
    if (s_binded)
        return;
    auto fill = [](eItemCategories category, int32_t base) {
        for (int i = 0; i < kCounts[category]; ++i)
            s_items[category][static_cast<std::size_t>(i)] = base + i;
    };
    // Sizes the tables before fill writes by index; entries not filled later stay 0.
    for (int c = 0; c < CATEGORY_COUNT; ++c)
        s_items[c].assign(static_cast<std::size_t>(kCounts[c]), 0);
    fill(WEAPONS, 10195);
    fill(ATTACHMENT_SLOTS, 10410);
    fill(PRESET_SLOTS, 10413);
    fill(GRENADES, 10217);
    fill(PERKS, 10234);
    // The run from 10234 would give 10248 here, which is already the first PERKS_UPGRADE id.
    s_items[PERKS][14] = 21251;
    s_items[PERKS][15] = 21250;
    fill(PERKS_UPGRADE, 10248);
    s_items[PERKS_UPGRADE][14] = 21253;
    s_items[PERKS_UPGRADE][15] = 21252;
    fill(KILL_STREAKS, 10262);
    fill(KILL_SIGNATURE_STRINGS, 10268);
    fill(KILL_SIGNATURE_PICTURES, 10332);
    for (int i = 0; i < 10; ++i)
        s_items[KILL_SIGNATURE_BACKGROUNDS][static_cast<std::size_t>(i)] = i < 4 ? 10396 + i : 12263 + i;
    // Index 0 keeps 0; 1 to 10 become 10400 to 10409.
    for (int i = 1; i < 11; ++i)
        s_items[KILL_SIGNATURE_SOUNDS][static_cast<std::size_t>(i)] = 10399 + i;
    fill(ATTACHMENTS, 10224);
    s_binded = true;
}

int32_t ItemsTrackingIds::Get(eItemCategories category, int index)
{
    BindIdsToItems();
    if (index < 0 || index >= ItemCount(category))
        return 0;
    return s_items[category][static_cast<std::size_t>(index)];
}
