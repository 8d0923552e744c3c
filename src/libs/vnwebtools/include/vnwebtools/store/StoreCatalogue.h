#pragma once
// The store catalogue: items, the offers that sell products for items, the products, and the
// purchase record. Built from the catalogue's JSON by StoreCatalogue::ParseJson, which checks
// the type of every member it reads and refuses a catalogue whose obsolescence links form a
// cycle; a refused text leaves the catalogue as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vnwebtools/Managed.h"
#include "vnwebtools/ObjectArray.h"

namespace vnex {

class Product;

class Item {
public:
    explicit Item(char const* id = nullptr) : m_id(id ? id : "") {}
    std::string const& GetId() const { return m_id; }

private:
    std::string m_id;
};

class ProductItem {
public:
    ProductItem() = default;
    ProductItem(Item const* item, uint32_t quantity) : m_item(item), m_quantity(quantity) {}
    Item const* GetItem() const { return m_item; }
    uint32_t GetQuantity() const { return m_quantity; }

private:
    Item const* m_item = nullptr;
    uint32_t m_quantity = 0;
};

class Time {
public:
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
    // "YYYY-MM-DDTHH:MM:SSZ" (exactly 20 characters) to seconds since 1970 UTC; kInvalid otherwise.
    static uint32_t ConvertISOTimeUTCToTimestamp(char const* text);
    static uint32_t GetCurrentTimestamp();
    // Tests replace the clock; null restores the system's.
    using ClockFunc = uint32_t (*)();
    static void SetClock(ClockFunc clock);
};

class Offer : public vnwt::NonCopyable {
public:
    Offer();
    Offer(char const* id, char const* obsoleteId, char const* name, char const* description,
          char const* start, char const* end, int32_t quantity);

    std::string const& GetId() const { return m_id; }
    std::string const& GetObsoleteId() const { return m_obsoleteId; }
    std::string const& GetName() const { return m_name; }
    std::string const& GetDescription() const { return m_description; }
    std::string const& GetStartTimeStr() const { return m_startText; }
    std::string const& GetEndTimeStr() const { return m_endText; }
    uint32_t GetStartTime() const { return m_startTime; }
    uint32_t GetEndTime() const { return m_endTime; }
    int32_t GetQuantity() const { return m_quantity; }
    Product const* GetProduct() const { return m_product; }
    void SetProduct(Product const* product) { m_product = product; }

    bool AddCostElement(ProductItem const& element);
    unsigned GetCostCount() const { return static_cast<unsigned>(m_cost.size()); }
    ProductItem const* GetCostElement(unsigned index) const;
    vnwt::ObjectArrayRef<ProductItem> GetCost() const;

    bool AddChild(Offer const* offer);
    std::vector<Offer const*> const& GetChildren() const { return m_children; }
    bool AddCustomParameter(char const* name, char const* value);
    char const* GetCustomParam(char const* name) const;

    bool IsValid() const;

private:
    std::string m_id;
    std::string m_obsoleteId;
    std::string m_name;
    std::string m_description;
    std::string m_startText;
    std::string m_endText;
    uint32_t m_startTime = 0;
    uint32_t m_endTime = Time::kInvalid;
    int32_t m_quantity = 0;
    Product const* m_product = nullptr;
    std::vector<ProductItem> m_cost;
    std::vector<Offer const*> m_children;
    std::map<std::string, std::string> m_custom;
};

class Product : public vnwt::NonCopyable {
public:
    Product(char const* id = nullptr, char const* name = nullptr)
        : m_id(id ? id : ""), m_name(name ? name : "") {}

    std::string const& GetId() const { return m_id; }
    std::string const& GetName() const { return m_name; }
    bool AddOffer(Offer const* offer);
    bool AddContent(ProductItem const& element);
    unsigned GetOffersCount() const { return static_cast<unsigned>(m_offers.size()); }
    Offer const* GetOffer(unsigned index) const;
    unsigned GetItemsToDeliverCount() const { return static_cast<unsigned>(m_contents.size()); }
    ProductItem const* GetItemToDeliver(unsigned index) const;
    vnwt::ObjectArrayRef<Offer> GetOffers(bool validOnly) const;
    vnwt::ObjectArrayRef<ProductItem> GetItemsToDeliver() const;

private:
    std::vector<Offer const*> m_offers;
    std::string m_id;
    std::string m_name;
    std::vector<ProductItem> m_contents;
};

enum VantacorExchangeTransactionState : int32_t {
    TRANSACTION_STATE_NEW = 0,
};

class Transaction : public vnwt::NonCopyable {
public:
    Transaction(Offer const* offer = nullptr, uint32_t quantity = 0) : m_offer(offer), m_quantity(quantity) {}
    Offer const* GetOffer() const { return m_offer; }
    uint32_t GetQuantity() const { return m_quantity; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }

private:
    Offer const* m_offer;
    uint32_t m_quantity;
    int32_t m_state = TRANSACTION_STATE_NEW;
};

// Owns every item, offer and product of one catalogue, with the indexes by id.
class StoreCatalogue {
public:
    StoreCatalogue() = default;
    StoreCatalogue(StoreCatalogue const&) = delete;
    StoreCatalogue& operator=(StoreCatalogue const&) = delete;

    // False (catalogue unchanged) for text that is not JSON, a root that is not an array, or
    // obsolescence links that form a cycle. Offers with a member of the wrong type are dropped.
    bool ParseJson(std::string const& text);
    void Clear();

    Item const* FindItem(std::string const& id) const;
    Offer const* FindOffer(std::string const& id) const;
    Product const* FindProduct(std::string const& id) const;
    std::size_t GetItemCount() const { return m_items.size(); }
    std::size_t GetOfferCount() const { return m_allOffers.size(); }
    // In ascending byte order of their ids.
    std::vector<Product const*> GetProducts() const;

private:
    friend struct CatalogueBuilder;
    std::map<std::string, std::unique_ptr<Item>> m_items;
    std::vector<std::unique_ptr<Offer>> m_allOffers;
    std::map<std::string, Offer*> m_offers;
    std::vector<std::unique_ptr<Product>> m_allProducts;
    std::map<std::string, Product*> m_products;
};

} // namespace vnex
