#pragma once
// The game's side of the store: configures the exchange, and turns its catalogue into a price
// and a promotion mark for every item of the thirteen store categories, so the menus never
// touch the catalogue. Items priced 0 are handed to the game's unlock function.
#include <cstdint>
#include <string>
#include <vector>

#include "vnwebtools/tracking/ItemsTrackingIds.h"

namespace vnex {
class VantacorExchange;
}

class LocalStoreMP {
public:
    struct StoreItem {
        int32_t price = -1;
        bool promo = false;
    };

    // What the game supplies: catalogue locations, the two store seeds of the saved copy's key
    // and the client identity.
    struct Config {
        std::string savedCatalogPath;
        std::string shippedCatalogPath;
        uint32_t keySeedA = 0;
        uint32_t keySeedB = 0;
        int pid = 0;
        int vgi = 0;
        std::string version;
        std::string caFile;     // authorities the asset client trusts; empty for the system's
        std::string orreryUrl;  // discovery address; empty for the discovery client's default
    };

    // Marks one item bought (price 0) in the player's profiles.
    using UnlockFunc = void (*)(ItemsTrackingIds::eItemCategories category, int index, void* user);

    LocalStoreMP();
    ~LocalStoreMP() = default;
    LocalStoreMP(LocalStoreMP const&) = delete;
    LocalStoreMP& operator=(LocalStoreMP const&) = delete;

    bool Initialize(Config const& config);
    void Update();
    bool UpdatePriceList();
    int32_t GetPrice(ItemsTrackingIds::eItemCategories category, int index) const;
    bool IsPromo(ItemsTrackingIds::eItemCategories category, int index) const;
    bool IsSourceTrusted() const { return m_lastDataSource > 2; }
    void SetUnlockFunc(UnlockFunc unlock, void* user);
    void UnlockFreeItems();
    bool ArePricesReady() const { return m_pricesReady; }

    // Category and item of a delivered item id ending in ".<category + 1>.<item + 1>"; false
    // for any other id.
    static bool MapItemId(std::string const& id, int& category, int& index);

private:
    void UpdateLocalStoreItemsPrice();
    StoreItem const* Entry(ItemsTrackingIds::eItemCategories category, int index) const;

    bool m_pricesReady = false;
    vnex::VantacorExchange* m_exchange;
    std::vector<StoreItem> m_items[ItemsTrackingIds::CATEGORY_COUNT];
    int32_t m_lastDataSource = 0;
    uint32_t m_lastRefreshCount = 0;
    UnlockFunc m_unlock = nullptr;
    void* m_unlockUser = nullptr;
};
