#pragma once
// The store client: keeps the catalogue, refreshes it from the asset service with a saved copy
// and a shipped copy as fall-backs, and runs purchases through the game's callback. Update
// performs one step per call, so no call waits for the network.
#include <cstdint>
#include <memory>
#include <string>

#include "vnwebtools/Mutex.h"
#include "vnwebtools/ObjectArray.h"
#include "vnwebtools/store/StoreCatalogue.h"

namespace vnconcord {
class Orrery;
class Skarn;
} // namespace vnconcord

namespace vnex {

enum VantacorExchangeState : int32_t {
    VES_NOT_INITIALIZED = 0,
    VES_IDLE = 1,
    VES_REFRESHING = 2,
    VES_BUYING = 3,
    VES_ERROR = -1,
};

enum DataSource : int32_t {
    DATA_SOURCE_NONE = 0,
    DATA_SOURCE_SHIPPED = 1,
    DATA_SOURCE_SAVED = 2,
    DATA_SOURCE_SAVED_VERIFIED = 3,
    DATA_SOURCE_REMOTE = 4,
};

enum TransactionStates : int32_t {
    TRANSACTION_CREATED = 0,
    TRANSACTION_RESERVED = 1,
    TRANSACTION_DELIVERED = 2,
    TRANSACTION_COMPLETED = 3,
    TRANSACTION_FAILED = -1,
};

enum BuyRequest : int32_t {
    BUY_REQUEST_RESERVE_PAYMENT = 0,
    BUY_REQUEST_DELIVER_GOODS = 1,
};

using BuyCallback = bool (*)(int32_t request, Transaction* transaction);

// One position in the exchange's products, in id order.
struct ProductsIteratorToken {
    std::string nextId;
    bool atEnd = true;
};

class VantacorExchange {
public:
    struct CreationSettings {
        explicit CreationSettings(bool useBetaEnvironment = false) : useBetaEnvironment(useBetaEnvironment) {}

        std::string orreryUrl;
        std::string skarnUrl;
        std::string assetName;
        std::string savedCatalogPath;
        std::string shippedCatalogPath;
        std::string savedCatalogKey;
        std::string shippedCatalogKey;
        std::string productId;
        std::string gameIdentifier;
        std::string buildId;
        std::string platformId = "unknown";
        bool useBetaEnvironment;
        BuyCallback buyCallback = nullptr;
        // Authorities the asset client trusts instead of the system's (PEM file), empty for
        // the system's.
        std::string caFile;
    };

    class ProductFilter {
    public:
        virtual ~ProductFilter() = default;
        virtual bool Accept(Product const* product) = 0;
    };

    static VantacorExchange* GetInstance();
    static void DestroyInstance();
    // The game's version text, given to the web tools when the exchange has to initialise them.
    static std::string s_applicationVersion;

    bool Initialize(CreationSettings const& settings);
    bool RefreshProductList();
    void Update();
    bool Buy(Offer const* offer, uint32_t quantity);
    Transaction* GetCurrentTransaction() { return m_transaction.get(); }
    bool CompleteCurrentTransaction();

    int32_t GetState() const { return m_state; }
    int32_t GetDataSource() const { return m_dataSource; }
    int32_t GetStep() const { return m_step; }
    // Counts the refreshes that ended with a catalogue, so a user sees every new one even when
    // it came from the same source as the last.
    uint32_t GetRefreshCount() const { return m_refreshCount; }
    CreationSettings const& GetSettings() const { return m_settings; }
    unsigned GetProductCount() const;
    void InitProductIteratorToken(ProductsIteratorToken& token) const;
    Product const* GetNextProduct(ProductsIteratorToken& token) const;
    Product const* GetProduct(unsigned index) const;
    vnwt::ObjectArrayRef<Product> GetProducts() const;
    vnwt::ObjectArrayRef<Product> GetProducts(ProductFilter* filter) const;
    StoreCatalogue const& GetCatalogue() const { return m_catalogue; }

    ~VantacorExchange();

private:
    VantacorExchange();
    void ProcessRefreshProductList();
    void ProcessBuy();
    void FallBackToSaved();
    std::string ClientId() const;

    int32_t m_state = VES_NOT_INITIALIZED;
    int32_t m_step = 0;
    int32_t m_dataSource = DATA_SOURCE_NONE;
    uint32_t m_refreshCount = 0;
    std::string m_localHash;
    StoreCatalogue m_catalogue;
    CreationSettings m_settings;
    vnwt::Mutex m_mutex;
    std::unique_ptr<Transaction> m_transaction;
    std::unique_ptr<vnconcord::Orrery> m_orrery;
    std::unique_ptr<vnconcord::Skarn> m_skarn;
    std::unique_ptr<std::string> m_readBuffer;

    static VantacorExchange* s_instance;
};

// The saved-copy format: plain bytes without a key, otherwise independent keyed-Base64 pieces
// of 3072 bytes (4096 characters each). False when a keyed text does not decode to whole pieces.
std::string EncodeCatalogueCopy(std::string const& plain, std::string const& key);
bool DecodeCatalogueCopy(std::string const& stored, std::string const& key, std::string& plain);

} // namespace vnex
