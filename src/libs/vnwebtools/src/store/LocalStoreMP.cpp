/*
 * Keeps a price and a promo flag for each game item, by category and index, taken from the
 * catalogue of VantacorExchange. Initialize configures the exchange, sizes the table and asks for
 * a first refresh. Update must be called regularly: it drives the exchange and, after each
 * finished refresh, reprices the table and reports the free items through the unlock callback.
 */
#include "vnwebtools/store/LocalStoreMP.h"

#include <algorithm>
#include <charconv>

#include "vnwebtools/Codec.h"
#include "vnwebtools/store/VantacorExchange.h"

LocalStoreMP::LocalStoreMP() : m_exchange(vnex::VantacorExchange::GetInstance()) {}

bool LocalStoreMP::Initialize(Config const& config)
{
    vnex::VantacorExchange::CreationSettings settings(false);
    settings.savedCatalogPath = config.savedCatalogPath;
    settings.shippedCatalogPath = config.shippedCatalogPath;
    char key[64];
    vnwt::Codec::GenerateBase64CustomKey(key, config.keySeedA, config.keySeedB);
    // Assigned by length, so the 64 characters need no terminator.
    settings.savedCatalogKey.assign(key, 64);
    settings.assetName = "VM3Store";
    settings.productId = std::to_string(config.pid);
    settings.gameIdentifier = std::to_string(config.vgi);
    settings.buildId = config.version;
    settings.platformId = "android";
    settings.caFile = config.caFile;
    settings.orreryUrl = config.orreryUrl;
    bool initialized = m_exchange->Initialize(settings);
    // UpdateLocalStoreItemsPrice writes into these rows without a bounds check. It relies on the
    // sizes coming from the same ItemCount that MapItemId checks against.
    for (int c = 0; c < ItemsTrackingIds::CATEGORY_COUNT; ++c)
        m_items[c].assign(static_cast<std::size_t>(ItemsTrackingIds::ItemCount(ItemsTrackingIds::eItemCategories(c))),
                          StoreItem{});
    m_exchange->RefreshProductList();
    return initialized;
}

void LocalStoreMP::Update()
{
    m_exchange->Update();
    // Waits until the exchange is idle and its refresh count has moved on from the one priced
    // last.
    if (m_exchange->GetState() != vnex::VES_IDLE || m_exchange->GetRefreshCount() == m_lastRefreshCount)
        return;
    // Every finished refresh is priced, also one from the same source as the last: a new
    // download after login must not leave the old prices.
    UpdateLocalStoreItemsPrice();
    // Comes after pricing, because it looks for prices of 0 in the new table.
    UnlockFreeItems();
    m_lastDataSource = m_exchange->GetDataSource();
    // Without this the next Update would price the table and call the unlock callback again.
    m_lastRefreshCount = m_exchange->GetRefreshCount();
}

bool LocalStoreMP::UpdatePriceList()
{
    return m_exchange->RefreshProductList();
}

// Reads the last two dotted parts of an id as category and item, both counted from 1:
// "shop.item.2.5" gives category 1 and index 4. The outputs are written only on success.
bool LocalStoreMP::MapItemId(std::string const& id, int& category, int& index)
{
    std::size_t last = id.rfind('.');
    // A dot at position 0 is refused here, as last - 1 below would wrap round.
    if (last == std::string::npos || last == 0)
        return false;
    std::size_t before = id.rfind('.', last - 1);
    if (before == std::string::npos || before == 0)
        return false;
    int c = 0;
    int n = 0;
    char const* text = id.data();
    auto cr = std::from_chars(text + before + 1, text + last, c);
    auto nr = std::from_chars(text + last + 1, text + id.size(), n);
    // Both numbers must fill their part entirely: "2x" stops before the dot and is refused, and an
    // empty part gives an error code.
    if (cr.ec != std::errc() || nr.ec != std::errc() || cr.ptr != text + last || nr.ptr != text + id.size())
        return false;
    // The category is tested first, so ItemCount is asked only about one that exists.
    if (c < 1 || c - 1 >= ItemsTrackingIds::CATEGORY_COUNT || n < 1
        || n - 1 >= ItemsTrackingIds::ItemCount(ItemsTrackingIds::eItemCategories(c - 1)))
        return false;
    category = c - 1;
    index = n - 1;
    return true;
}

void LocalStoreMP::UpdateLocalStoreItemsPrice()
{
    m_pricesReady = true;
    auto products = m_exchange->GetProducts();
    for (std::size_t p = 0; p < products.Count(); ++p) {
        vnex::Product const* product = products.At(p);
        // A product delivering several things has no single row in the table, so it is passed
        // over.
        if (product->GetItemsToDeliverCount() != 1)
            continue;
        vnex::Item const* item = product->GetItemToDeliver(0)->GetItem();
        int category = 0;
        int index = 0;
        if (!item || !MapItemId(item->GetId(), category, index))
            continue;
        StoreItem entry;
        for (unsigned o = 0; o < product->GetOffersCount(); ++o) {
            vnex::Offer const* offer = product->GetOffer(o);
            char const* promo = offer->GetCustomParam("isPromo");
            if (promo && std::string(promo) == "true")
                entry.promo = true;
            vnex::ProductItem const* cost = offer->GetCostElement(0);
            // An offer without a cost says nothing about the price.
            if (!cost)
                continue;
            int32_t price = static_cast<int32_t>(cost->GetQuantity());
            // The first offer with a cost sets the price, and a lower one replaces it only once a
            // promo offer has been seen. Costs of 100 and then a promo at 80 give 80; 100 and 80
            // without a promo stay at 100.
            if (entry.price == -1)
                entry.price = price;
            else if (entry.promo)
                entry.price = std::min(entry.price, price);
        }
        m_items[category][static_cast<std::size_t>(index)] = entry;
    }
}

LocalStoreMP::StoreItem const* LocalStoreMP::Entry(ItemsTrackingIds::eItemCategories category, int index) const
{
    if (category < 0 || category >= ItemsTrackingIds::CATEGORY_COUNT || index < 0
        || static_cast<std::size_t>(index) >= m_items[category].size())
        return nullptr;
    return &m_items[category][static_cast<std::size_t>(index)];
}

int32_t LocalStoreMP::GetPrice(ItemsTrackingIds::eItemCategories category, int index) const
{
    StoreItem const* entry = Entry(category, index);
    // -1 means no known price: nothing priced yet, an item outside the table, or no offer with a
    // cost. It differs from 0, which means free.
    return m_pricesReady && entry ? entry->price : -1;
}

bool LocalStoreMP::IsPromo(ItemsTrackingIds::eItemCategories category, int index) const
{
    StoreItem const* entry = Entry(category, index);
    return m_pricesReady && entry && entry->promo;
}

void LocalStoreMP::SetUnlockFunc(UnlockFunc unlock, void* user)
{
    m_unlock = unlock;
    m_unlockUser = user;
}

void LocalStoreMP::UnlockFreeItems()
{
    if (!m_unlock)
        return;
    // Runs after each finished refresh, so the callback must accept the same item more than once.
    for (int c = 0; c < ItemsTrackingIds::CATEGORY_COUNT; ++c)
        for (std::size_t i = 0; i < m_items[c].size(); ++i)
            if (m_items[c][i].price == 0)
                m_unlock(ItemsTrackingIds::eItemCategories(c), static_cast<int>(i), m_unlockUser);
}
