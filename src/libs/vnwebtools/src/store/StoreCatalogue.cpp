/*
 * Turns catalogue JSON into linked items, offers and products and decides which offers are valid
 * now. ParseJson fills a fresh catalogue through CatalogueBuilder and takes over its contents only
 * if the whole text was accepted, so a refused one leaves the old data in place. Offers, products
 * and items refer to each other by plain pointers, while the catalogue's own containers hold the
 * objects. Pointers from the Find calls therefore end with the next successful ParseJson or with
 * Clear.
 */
#include "vnwebtools/store/StoreCatalogue.h"

#include <ctime>
#include <exception>
#include <memory>
#include <set>
#include <sstream>

#include <json/json.h>

#include "vnwebtools/Console.h"

namespace vnex {

namespace {

uint32_t SystemClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}
Time::ClockFunc s_clock = &SystemClock;

// Decimal digits from text[at] up to the first non-digit.
int ReadNumber(char const* text, int at, int maxDigits)
{
    int value = 0;
    // Without a leading digit the result is 0. The caller has checked for 20 characters, so its
    // furthest read, two digits at 17, stays inside the text.
    for (int i = 0; i < maxDigits && text[at + i] >= '0' && text[at + i] <= '9'; ++i)
        value = value * 10 + (text[at + i] - '0');
    return value;
}

} // namespace

uint32_t Time::ConvertISOTimeUTCToTimestamp(char const* text)
{
    // Twenty characters is the length of "1970-01-02T00:00:00Z", which converts to 86400. The
    // digits are read at fixed positions.
    if (!text || std::char_traits<char>::length(text) != 20)
        return kInvalid;
    std::tm fields{};
    // tm counts years from 1900 and months from 0, so 2024-01 becomes 124 and 0.
    fields.tm_year = ReadNumber(text, 0, 4) - 1900;
    fields.tm_mon = ReadNumber(text, 5, 2) - 1;
    fields.tm_mday = ReadNumber(text, 8, 2);
    fields.tm_hour = ReadNumber(text, 11, 2);
    fields.tm_min = ReadNumber(text, 14, 2);
    fields.tm_sec = ReadNumber(text, 17, 2);
    fields.tm_isdst = 0;
    // The fields name a UTC instant: converted as UTC directly, whatever the local zone is.
    time_t seconds = timegm(&fields);
    // Instants before 1970, and the -1 that timegm returns on failure, are refused. The upper
    // bound guards the narrowing to 32 bits.
    if (seconds < 0 || seconds > static_cast<time_t>(kInvalid))
        return kInvalid;
    return static_cast<uint32_t>(seconds);
}

uint32_t Time::GetCurrentTimestamp()
{
    return s_clock();
}

void Time::SetClock(ClockFunc clock)
{
    // Null brings the system clock back. A replacement clock also governs Offer::IsValid.
    s_clock = clock ? clock : &SystemClock;
}

Offer::Offer() = default;

Offer::Offer(char const* id, char const* obsoleteId, char const* name, char const* description,
             char const* start, char const* end, int32_t quantity)
    : m_id(id ? id : ""), m_obsoleteId(obsoleteId ? obsoleteId : ""), m_name(name ? name : ""),
      m_description(description ? description : ""), m_startText(start ? start : ""),
      m_endText(end ? end : ""), m_quantity(quantity)
{
    // A missing start or end leaves the member's default time, while a text that cannot be
    // converted becomes kInvalid.
    if (!m_startText.empty())
        m_startTime = Time::ConvertISOTimeUTCToTimestamp(m_startText.c_str());
    if (!m_endText.empty())
        m_endTime = Time::ConvertISOTimeUTCToTimestamp(m_endText.c_str());
}

bool Offer::AddCostElement(ProductItem const& element)
{
    m_cost.push_back(element);
    return true;
}

ProductItem const* Offer::GetCostElement(unsigned index) const
{
    // The pointer goes into the vector, so adding another cost element can invalidate it.
    return index < m_cost.size() ? &m_cost[index] : nullptr;
}

vnwt::ObjectArrayRef<ProductItem> Offer::GetCost() const
{
    std::vector<ProductItem const*> pointers;
    for (ProductItem const& element : m_cost)
        pointers.push_back(&element);
    return vnwt::MakeObjectArray(pointers);
}

bool Offer::AddChild(Offer const* offer)
{
    if (!offer)
        return false;
    m_children.push_back(offer);
    return true;
}

bool Offer::AddCustomParameter(char const* name, char const* value)
{
    if (!name || !value)
        return false;
    // A repeated name replaces the earlier value.
    m_custom[name] = value;
    return true;
}

char const* Offer::GetCustomParam(char const* name) const
{
    if (!name)
        return nullptr;
    auto found = m_custom.find(name);
    return found == m_custom.end() ? nullptr : found->second.c_str();
}

// Children are the offers that named this one as obsolete, and one valid child is enough to retire
// it. If B replaces A, A is invalid while B is valid and can return when B runs out.
bool Offer::IsValid() const
{
    // The catalogue refuses cyclic links, so this walk ends.
    for (Offer const* child : m_children)
        if (child->IsValid())
            return false;
    // Only 0 means none left. The builder's -1 for an absent quantity passes.
    if (m_quantity == 0)
        return false;
    uint32_t now = Time::GetCurrentTimestamp();
    // The start is included and the end is not: from 100 to 200, the offer is valid at 100 and 199
    // but not at 200.
    return now >= m_startTime && now < m_endTime;
}

bool Product::AddOffer(Offer const* offer)
{
    // Stored without ownership and dereferenced by GetOffers, so the offer must not be null and
    // must outlive the product's use of it.
    m_offers.push_back(offer);
    return true;
}

bool Product::AddContent(ProductItem const& element)
{
    m_contents.push_back(element);
    return true;
}

Offer const* Product::GetOffer(unsigned index) const
{
    return index < m_offers.size() ? m_offers[index] : nullptr;
}

ProductItem const* Product::GetItemToDeliver(unsigned index) const
{
    return index < m_contents.size() ? &m_contents[index] : nullptr;
}

vnwt::ObjectArrayRef<Offer> Product::GetOffers(bool validOnly) const
{
    std::vector<Offer const*> pointers;
    // Validity is tested at the moment of the call, so the same product can give a shorter list
    // later.
    for (Offer const* offer : m_offers)
        if (!validOnly || offer->IsValid())
            pointers.push_back(offer);
    return vnwt::MakeObjectArray(pointers);
}

vnwt::ObjectArrayRef<ProductItem> Product::GetItemsToDeliver() const
{
    std::vector<ProductItem const*> pointers;
    for (ProductItem const& element : m_contents)
        pointers.push_back(&element);
    return vnwt::MakeObjectArray(pointers);
}

// Builds one catalogue from JSON into a fresh StoreCatalogue, member by member with type checks.
struct CatalogueBuilder {
    StoreCatalogue& out;

    Item const* GetItem(std::string const& id)
    {
        // One Item exists per id, shared by all costs and contents that name it. Its address stays
        // the same when the owning pointer is moved to another catalogue.
        auto& slot = out.m_items[id];
        if (!slot)
            slot = std::make_unique<Item>(id.c_str());
        return slot.get();
    }

    // "items": [{ "id": string, "amount": integer (1 when absent) }]; false on a wrong type.
    bool ReadItems(Json::Value const& holder, std::vector<std::pair<std::string, int32_t>>& items)
    {
        // Tested first because jsoncpp allows isMember only on an object or null.
        if (!holder.isObject())
            return false;
        // A missing list counts as an empty one, not as an error.
        if (!holder.isMember("items"))
            return true;
        Json::Value const& list = holder["items"];
        if (!list.isArray())
            return false;
        for (Json::Value const& element : list) {
            // On a const value a missing member reads as null, so an element without an id fails
            // the string test.
            if (!element.isObject() || !element["id"].isString())
                return false;
            int32_t amount = 1;
            if (element.isMember("amount")) {
                // isInt also refuses whole numbers beyond 32 bits, such as 3000000000.
                if (!element["amount"].isInt())
                    return false;
                amount = element["amount"].asInt();
            }
            items.emplace_back(element["id"].asString(), amount);
        }
        return true;
    }

    // Everything is read into locals first and the catalogue is touched only after the last check,
    // so a rejected element leaves nothing behind.
    bool ReadOffer(Json::Value const& element)
    {
        if (!element.isObject())
            return false;
        std::map<std::string, std::string> texts;
        std::map<std::string, std::string> custom;
        int32_t quantity = -1;
        std::vector<std::pair<std::string, int32_t>> cost;
        std::vector<std::pair<std::string, int32_t>> contents;
        std::string productId;
        std::string productName;
        static std::set<std::string> const kTextMembers = {"id", "obsoleteid", "name", "description",
                                                           "start", "end"};
        for (std::string const& member : element.getMemberNames()) {
            Json::Value const& value = element[member];
            if (member == "quantity") {
                if (!value.isInt())
                    return false;
                quantity = value.asInt();
            } else if (member == "input") {
                if (!ReadItems(value, cost))
                    return false;
            } else if (member == "output") {
                if (!ReadItems(value, contents))
                    return false;
                // ReadItems has already established that value is an object.
                if (value.isMember("id")) {
                    if (!value["id"].isString())
                        return false;
                    productId = value["id"].asString();
                }
                // A boolean name is turned into its text; a name of another type, or none, leaves
                // the product name empty.
                if (value["name"].isString())
                    productName = value["name"].asString();
                else if (value["name"].isBool())
                    productName = value["name"].asBool() ? "true" : "false";
            } else {
                // Members not listed above must be strings, and unknown ones become custom
                // parameters. LocalStoreMP reads "isPromo" this way, so it has to be the string
                // "true"; a JSON boolean would reject the offer.
                if (!value.isString())
                    return false;
                (kTextMembers.count(member) ? texts : custom)[member] = value.asString();
            }
        }

        auto text = [&](char const* name) -> char const* {
            auto found = texts.find(name);
            return found == texts.end() ? nullptr : found->second.c_str();
        };
        auto offer = std::make_unique<Offer>(text("id"), text("obsoleteid"), text("name"), text("description"),
                                             text("start"), text("end"), quantity);
        // The plain pointer stays good after the move, since only ownership changes hands.
        Offer* raw = offer.get();
        out.m_allOffers.push_back(std::move(offer));
        // With a repeated id the later offer takes the lookup entry. The earlier one stays alive
        // in m_allOffers and remains listed by its product.
        out.m_offers[raw->GetId()] = raw;
        for (auto const& [name, value] : custom)
            raw->AddCustomParameter(name.c_str(), value.c_str());
        for (auto const& [id, amount] : cost)
            raw->AddCostElement(ProductItem(GetItem(id), static_cast<uint32_t>(amount)));
        // Offers with the same output id share one product. The first of them sets its name and
        // contents; later ones only add themselves.
        auto found = out.m_products.find(productId);
        if (found == out.m_products.end()) {
            auto product = std::make_unique<Product>(productId.c_str(), productName.c_str());
            for (auto const& [id, amount] : contents)
                product->AddContent(ProductItem(GetItem(id), static_cast<uint32_t>(amount)));
            product->AddOffer(raw);
            raw->SetProduct(product.get());
            out.m_products[productId] = product.get();
            out.m_allProducts.push_back(std::move(product));
        } else {
            found->second->AddOffer(raw);
            raw->SetProduct(found->second);
        }
        return true;
    }

    // True when `target` can be reached from `from` by following children.
    static bool Reaches(Offer const* from, Offer const* target, std::set<Offer const*>& seen)
    {
        if (from == target)
            return true;
        // An offer already visited is not walked again, which keeps shared branches from being
        // searched twice.
        if (!seen.insert(from).second)
            return false;
        for (Offer const* child : from->GetChildren())
            if (Reaches(child, target, seen))
                return true;
        return false;
    }

    bool LinkObsolescence()
    {
        for (auto const& [id, offer] : out.m_offers) {
            if (offer->GetObsoleteId().empty())
                continue;
            auto parent = out.m_offers.find(offer->GetObsoleteId());
            // An obsolete id that is not in the catalogue is passed over.
            if (parent == out.m_offers.end())
                continue;
            std::set<Offer const*> seen;
            // Checked before the link is made: parent to offer closes a cycle exactly when the
            // parent can already be reached from the offer. If A names B and B names A, the first
            // link is made and the second is refused; an offer naming itself is refused at once.
            if (Reaches(offer, parent->second, seen))
                return false;
            parent->second->AddChild(offer);
        }
        return true;
    }
};

bool StoreCatalogue::ParseJson(std::string const& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Limits how deeply arrays and objects may nest, so that hostile or damaged text cannot
    // exhaust the call stack.
    builder["stackLimit"] = 64;
    std::string errors;
    bool parsed = false;
    try {
        // jsoncpp reports some damage (nesting beyond the limit) by throwing.
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (std::exception const& error) {
        errors = error.what();
        parsed = false;
    }
    if (!parsed) {
        vnwt::Console::Print(vnwt::Console::LEVEL_MAJOR, "Catalogue is not JSON: %s", errors.c_str());
        return false;
    }
    if (!root.isArray()) {
        vnwt::Console::Print(vnwt::Console::LEVEL_MAJOR, "Catalogue root is not an array");
        return false;
    }
    auto fresh = std::make_unique<StoreCatalogue>();
    CatalogueBuilder build{*fresh};
    for (Json::Value const& element : root) {
        // A bad element costs only itself and the rest still load, whereas a cycle below refuses
        // the whole catalogue.
        if (!build.ReadOffer(element))
            vnwt::Console::Print(vnwt::Console::LEVEL_MINOR, "Catalogue offer with a member of the wrong type dropped");
    }
    if (!build.LinkObsolescence()) {
        vnwt::Console::Print(vnwt::Console::LEVEL_MAJOR, "Catalogue refused: obsolescence links form a cycle");
        return false;
    }
    // All five containers move together, because the lookup maps point to objects owned by the
    // others. The moves keep object addresses, so the links built above still hold, while the
    // previous catalogue's objects are destroyed.
    m_items = std::move(fresh->m_items);
    m_allOffers = std::move(fresh->m_allOffers);
    m_offers = std::move(fresh->m_offers);
    m_allProducts = std::move(fresh->m_allProducts);
    m_products = std::move(fresh->m_products);
    return true;
}

void StoreCatalogue::Clear()
{
    // The lookup maps and the objects that refer to others go first, the items they point to last.
    m_products.clear();
    m_allProducts.clear();
    m_offers.clear();
    m_allOffers.clear();
    m_items.clear();
}

Item const* StoreCatalogue::FindItem(std::string const& id) const
{
    auto found = m_items.find(id);
    // The catalogue keeps ownership, and an unknown id gives null.
    return found == m_items.end() ? nullptr : found->second.get();
}

Offer const* StoreCatalogue::FindOffer(std::string const& id) const
{
    auto found = m_offers.find(id);
    return found == m_offers.end() ? nullptr : found->second;
}

Product const* StoreCatalogue::FindProduct(std::string const& id) const
{
    auto found = m_products.find(id);
    return found == m_products.end() ? nullptr : found->second;
}

std::vector<Product const*> StoreCatalogue::GetProducts() const
{
    std::vector<Product const*> products;
    // Follows the order of the lookup map, not the order in the JSON text.
    for (auto const& [id, product] : m_products)
        products.push_back(product);
    return products;
}

} // namespace vnex
