/*
 * Keeps one shared product catalogue and runs purchases from it. RefreshProductList and Buy only
 * check the state, set m_step and return; the work is done by later Update calls, one step at a
 * time. A refresh compares the hash of the saved copy with the remote one, then takes its text
 * from the saved copy, a download or the shipped file, moving on when one cannot be read or
 * parsed. Both jobs share m_state and m_step, so one shuts out the other. Initialize must succeed
 * first, and a purchase ends only after CompleteCurrentTransaction.
 */
#include "vnwebtools/store/VantacorExchange.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vnwebtools/Codec.h"
#include "vnwebtools/Console.h"
#include "vnwebtools/SafeFile.h"
#include "vnwebtools/VnWebTools.h"
#include "vnwebtools/concord/Orrery.h"
#include "vnwebtools/concord/Skarn.h"

namespace vnex {

VantacorExchange* VantacorExchange::s_instance = nullptr;
std::string VantacorExchange::s_applicationVersion;

namespace {

using vnwt::Console;

// Piece sizes must stay multiples of 3 plain bytes and 4 encoded characters, so that no base64
// group is split between pieces. 3072 bytes make 1024 groups, or 4096 characters; 2048 characters
// hold 512 groups, or 1536 bytes. The two sizes need not match each other.
constexpr std::size_t kPlainPiece = 3072;
constexpr std::size_t kEncodedPiece = 2048;

// Fails when the file cannot be read or the key has an unusable length; the refresh steps treat
// both as a missing copy.
bool ReadCatalogueFile(std::string const& path, std::string const& key, std::string& plain)
{
    std::string stored;
    if (!vnwt::ReadWholeFile(path, stored))
        return false;
    return DecodeCatalogueCopy(stored, key, plain);
}

} // namespace

// The key serves as the base64 alphabet, hence the 64 characters. With a key of another length the
// text comes back unchanged, which is how a catalogue is stored in plain form.
std::string EncodeCatalogueCopy(std::string const& plain, std::string const& key)
{
    if (key.size() != 64)
        return plain;
    std::string stored;
    // Pieces are joined in stored, so the loop depends on the encoder appending to it instead of
    // replacing it.
    for (std::size_t at = 0; at < plain.size(); at += kPlainPiece) {
        std::size_t n = std::min(kPlainPiece, plain.size() - at);
        vnwt::Codec::EncodeBase64Custom(plain.data() + at, static_cast<uint32_t>(n), stored, key.c_str());
    }
    return stored;
}

// An empty key means the copy is plain text. A true result does not show that the content is
// valid: a wrong key of the right length is only noticed when ParseJson refuses the text in step
// 7.
bool DecodeCatalogueCopy(std::string const& stored, std::string const& key, std::string& plain)
{
    plain.clear();
    if (key.empty()) {
        plain = stored;
        return true;
    }
    if (key.size() != 64)
        return false;
    for (std::size_t at = 0; at < stored.size(); at += kEncodedPiece) {
        std::string piece = stored.substr(at, kEncodedPiece);
        // The extra byte keeps the buffer from being empty when the computed size is 0.
        std::vector<uint8_t> bytes(vnwt::Codec::GetDecodedBase64DataSize(piece) + 1);
        uint32_t n = vnwt::Codec::DecodeBase64Custom(piece, bytes.data(), key.c_str());
        plain.append(reinterpret_cast<char const*>(bytes.data()), n);
    }
    return true;
}

// The instance is created on first use, and the constructor may read s_applicationVersion, so a
// version set after the first call comes too late for the toolkit settings.
VantacorExchange* VantacorExchange::GetInstance()
{
    if (!s_instance)
        s_instance = new VantacorExchange();
    return s_instance;
}

void VantacorExchange::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

// The Grab here is paired with the Drop in the destructor. If the toolkit is already initialized,
// its existing settings stand and the ones below are not applied.
VantacorExchange::VantacorExchange()
{
    vnwt::VnWebTools* tools = vnwt::VnWebTools::GetInstance();
    tools->Grab();
    if (!vnwt::VnWebTools::IsInitialized()) {
        vnwt::VnWebTools::CreationSettings settings;
        settings.appName = "Vexmoor3";
        settings.appVersion = s_applicationVersion;
        tools->Initialize(settings);
    }
}

// The service objects and the catalogue go first, so that they do not outlive this object's hold
// on the toolkit.
VantacorExchange::~VantacorExchange()
{
    m_skarn.reset();
    m_orrery.reset();
    m_catalogue.Clear();
    vnwt::VnWebTools::GetInstance()->Drop();
    vnwt::VnWebTools::DestroyInstance();
}

// Joins four parts with colons. An empty part keeps its place: "a", "b", "" and "d" give "a:b::d".
std::string VantacorExchange::ClientId() const
{
    return m_settings.productId + ":" + m_settings.gameIdentifier + ":" + m_settings.buildId + ":"
        + m_settings.platformId;
}

// Works once: a missing path moves the state to VES_ERROR, and a second call is then refused as
// well because the state is no longer VES_NOT_INITIALIZED. Absent callback, url, key or client id
// parts are only logged.
bool VantacorExchange::Initialize(CreationSettings const& settings)
{
    vnwt::MutexLock lock(m_mutex);
    if (m_state != VES_NOT_INITIALIZED)
        return false;
    m_settings = settings;
    if (settings.shippedCatalogPath.empty() || settings.savedCatalogPath.empty()) {
        Console::Print(1, "Did not provide location for json file [%s] or backup [%s]",
                       settings.shippedCatalogPath.c_str(), settings.savedCatalogPath.c_str());
        m_state = VES_ERROR;
        return false;
    }
    if (!settings.buyCallback)
        Console::Print(3, "Vantacor Exchange didn't get a callback, Buy disabled");
    if (settings.orreryUrl.empty())
        Console::Print(3, "Vantacor Exchange didn't get an url for orrery, online mode disabled");
    if (settings.savedCatalogKey.empty())
        Console::Print(3, "Vantacor Exchange didn't get an encoding key, json stored in plain text");
    if (settings.productId.empty() || settings.gameIdentifier.empty() || settings.buildId.empty()
        || settings.platformId.empty())
        Console::Print(3,
                       "Client id parameter not set properly (ProductId [%s], VGI [%s], BuildId [%s], "
                       "PlatformId [%s]), request to online service may fail",
                       settings.productId.c_str(), settings.gameIdentifier.c_str(), settings.buildId.c_str(),
                       settings.platformId.c_str());
    m_state = VES_IDLE;
    return true;
}

// A true result means only that the refresh was started. The catalogue is emptied at once, so the
// product getters have nothing to return until step 7 parses a new text. Success shows as VES_IDLE
// with a higher m_refreshCount, failure as VES_ERROR, from which this method refuses to start
// again.
bool VantacorExchange::RefreshProductList()
{
    vnwt::MutexLock lock(m_mutex);
    if (m_state != VES_IDLE) {
        Console::Print(3, "VantacorExchange::RefreshProductList failed, state is not VES_IDLE (current = %d)",
                       m_state);
        return false;
    }
    m_catalogue.Clear();
    m_state = VES_REFRESHING;
    m_step = 0;
    return true;
}

// Must be called repeatedly, since each call runs at most one step. The buy callback runs inside
// it with m_mutex held, so a slow callback holds up other methods that take the lock.
void VantacorExchange::Update()
{
    vnwt::MutexLock lock(m_mutex);
    if (m_state == VES_REFRESHING)
        ProcessRefreshProductList();
    else if (m_state == VES_BUYING)
        ProcessBuy();
}

// Dropping m_skarn matters here: step 7 takes a live m_skarn as the sign that the text was
// downloaded. The plain DATA_SOURCE_SAVED mark sends a later failure on to the shipped file
// instead of back to the download, which keeps the steps from going round in circles.
void VantacorExchange::FallBackToSaved()
{
    m_skarn.reset();
    m_orrery.reset();
    m_dataSource = DATA_SOURCE_SAVED;
    m_step = 5;
}

// Steps: 0 and 1 find the Skarn address, 2 hashes the saved copy and asks for the remote hash, 3
// compares them, 4 downloads, 5 reads the saved copy, 6 the shipped one, 7 parses. A matching hash
// gives 0, 2, 3, 5, 7 when the address is known. Waiting for a service means returning with m_step
// unchanged, so the next Update polls again.
void VantacorExchange::ProcessRefreshProductList()
{
    auto newSkarn = [this] {
        vnconcord::Skarn::CreationSettings settings(m_settings.skarnUrl.c_str(), ClientId().c_str(),
                                                    m_settings.assetName.c_str());
        settings.caFile = m_settings.caFile;
        m_skarn = std::make_unique<vnconcord::Skarn>(settings);
    };
    switch (m_step) {
    case 0: {
        // Step 1 stores the address it finds in m_settings, so later refreshes skip discovery
        // here.
        if (!m_settings.skarnUrl.empty()) {
            m_step = 2;
            return;
        }
        vnconcord::Orrery::CreationSettings settings("asset", m_settings.useBetaEnvironment);
        if (!m_settings.orreryUrl.empty())
            settings.address = m_settings.orreryUrl;
        m_orrery = std::make_unique<vnconcord::Orrery>(settings);
        if (m_orrery->StartDiscoveryRequest(nullptr)) {
            m_step = 1;
        } else {
            Console::Print(2, "Could not start orrery discorvery request, loading from file");
            FallBackToSaved();
        }
        return;
    }
    case 1: {
        int32_t state = m_orrery ? m_orrery->GetState() : vnconcord::SERVICE_FAILED;
        if (state == vnconcord::SERVICE_RUNNING)
            return;
        char const* address = state == vnconcord::SERVICE_DONE ? m_orrery->GetServiceUrl() : nullptr;
        if (!address) {
            Console::Print(2, "Error getting Skarn url");
            FallBackToSaved();
            return;
        }
        // Copied before the reset below, because the address was handed out by m_orrery.
        m_settings.skarnUrl = address;
        m_orrery.reset();
        m_step = 2;
        return;
    }
    case 2: {
        m_localHash.clear();
        std::string plain;
        // Without a readable saved copy there is no hash to compare, so the download starts
        // directly; m_skarn is still null, which makes step 4 create it.
        if (!ReadCatalogueFile(m_settings.savedCatalogPath, m_settings.savedCatalogKey, plain)) {
            m_dataSource = DATA_SOURCE_REMOTE;
            m_step = 4;
            return;
        }
        // The hash covers the decoded text, not the stored bytes, so the saved copy's key has no
        // effect on the comparison with the remote hash.
        vnwt::SHA256_CTX context;
        uint8_t digest[32] = {};
        vnwt::SHA256_Init(&context);
        vnwt::SHA256_Update(&context, plain.data(), plain.size());
        vnwt::SHA256_Final(digest, &context);
        static char const digits[] = "0123456789ABCDEF";
        // Writes two digits per byte, high half first: 0x3F becomes "3F", and 32 bytes give the 64
        // characters that step 3 compares.
        for (uint8_t byte : digest) {
            m_localHash += digits[byte >> 4];
            m_localHash += digits[byte & 15];
        }
        Console::Print(4, "Local file sha256 : %s", m_localHash.c_str());
        newSkarn();
        if (m_skarn->StartHashRequest(nullptr))
            m_step = 3;
        else
            FallBackToSaved();
        return;
    }
    case 3: {
        if (!m_skarn) {
            m_dataSource = DATA_SOURCE_SAVED;
            m_step = 5;
            return;
        }
        int32_t state = m_skarn->GetState();
        if (state == vnconcord::SERVICE_RUNNING)
            return;
        if (state != vnconcord::SERVICE_DONE) {
            Console::Print(2, "Error getting remote hash");
            FallBackToSaved();
            return;
        }
        std::string remote = m_skarn->GetHash() ? m_skarn->GetHash() : "";
        Console::Print(5, "Got remote hash : %s", remote.c_str());
        // Only the first 64 characters count and case is ignored, so a trailing line break does
        // not spoil a match. A null or shorter answer never matches and leads to the download.
        if (remote.size() >= 64 && strncasecmp(remote.c_str(), m_localHash.c_str(), 64) == 0) {
            Console::Print(4, "Local and Remote file SHA256 match - skipping download");
            m_skarn.reset();
            m_dataSource = DATA_SOURCE_SAVED_VERIFIED;
            m_step = 5;
        } else if (m_skarn->StartDataRequest(nullptr)) {
            // The same m_skarn now carries the data request, so step 4 finds it set and goes
            // straight to polling.
            m_step = 4;
        } else {
            Console::Print(4, "Error starting remote download, loading local file");
            FallBackToSaved();
        }
        return;
    }
    case 4: {
        // Reached with no m_skarn from step 2, or when a verified copy could not be read or
        // parsed. The request is started and m_step stays 4, so the next Update polls it.
        if (!m_skarn) {
            newSkarn();
            if (!m_skarn->StartDataRequest(nullptr))
                FallBackToSaved();
            return;
        }
        int32_t state = m_skarn->GetState();
        if (state == vnconcord::SERVICE_RUNNING)
            return;
        void const* data = nullptr;
        unsigned size = 0;
        if (state != vnconcord::SERVICE_DONE) {
            Console::Print(2, "Error getting remote hash");
            FallBackToSaved();
        } else if (!m_skarn->GetData(data, size) || size == 0) {
            Console::Print(4, "Error starting remote download, loading local file");
            FallBackToSaved();
        } else {
            // Saved only once it parses (step 7): a bad download must not replace a good copy.
            m_step = 7;
        }
        return;
    }
    case 5:
    case 6: {
        bool saved = m_step == 5;
        m_readBuffer = std::make_unique<std::string>();
        m_readBuffer->reserve(4816);
        std::string plain;
        bool read = saved ? ReadCatalogueFile(m_settings.savedCatalogPath, m_settings.savedCatalogKey, plain)
                          : ReadCatalogueFile(m_settings.shippedCatalogPath, m_settings.shippedCatalogKey, plain);
        // Where a failed read leads depends on the source: a verified copy is downloaded again
        // (step 4), an unverified one gives way to the shipped file (step 6), and a failed shipped
        // file ends the refresh in VES_ERROR.
        if (!read) {
            if (!saved) {
                m_dataSource = DATA_SOURCE_NONE;
                m_state = VES_ERROR;
            } else if (m_dataSource == DATA_SOURCE_SAVED_VERIFIED) {
                m_dataSource = DATA_SOURCE_NONE;
                m_step = 4;
            } else {
                m_dataSource = DATA_SOURCE_SHIPPED;
                m_step = 6;
            }
            return;
        }
        *m_readBuffer = plain;
        if (!saved)
            m_dataSource = DATA_SOURCE_SHIPPED;
        else if (m_dataSource != DATA_SOURCE_SAVED_VERIFIED)
            m_dataSource = DATA_SOURCE_SAVED;
        m_step = 7;
        return;
    }
    case 7: {
        if (m_skarn) {
            m_readBuffer.reset();
            void const* data = nullptr;
            unsigned size = 0;
            std::string text;
            if (m_skarn->GetData(data, size) && size > 0)
                text.assign(static_cast<char const*>(data), size);
            if (!text.empty() && m_catalogue.ParseJson(text)) {
                // Written with the key that step 2 reads with, so the next refresh can hash this
                // text and skip the download if nothing changed.
                vnwt::WriteFileAtomically(m_settings.savedCatalogPath, EncodeCatalogueCopy(text, m_settings.savedCatalogKey));
                m_skarn.reset();
                m_dataSource = DATA_SOURCE_REMOTE;
                m_state = VES_IDLE;
                ++m_refreshCount;
            } else {
                Console::Print(2, "Error with remote data");
                FallBackToSaved();
            }
            return;
        }
        if (!m_readBuffer) {
            m_dataSource = DATA_SOURCE_NONE;
            m_state = VES_ERROR;
            return;
        }
        std::string text = std::move(*m_readBuffer);
        m_readBuffer.reset();
        bool accepted = !text.empty() && m_catalogue.ParseJson(text);
        if (accepted) {
            if (m_dataSource != DATA_SOURCE_SAVED_VERIFIED && m_dataSource != DATA_SOURCE_SHIPPED)
                m_dataSource = DATA_SOURCE_SAVED;
            m_state = VES_IDLE;
            ++m_refreshCount;
            return;
        }
        Console::Print(2, text.empty() ? "Error with local data : Empty file" : "Error with local data");
        // Same routes as a failed read in step 5: verified goes to the download, unverified to the
        // shipped file, and a shipped text that does not parse is the end of the line.
        if (m_dataSource == DATA_SOURCE_SAVED_VERIFIED) {
            m_dataSource = DATA_SOURCE_NONE;
            m_step = 4;
        } else if (m_dataSource == DATA_SOURCE_SAVED) {
            m_dataSource = DATA_SOURCE_NONE;
            m_step = 6;
        } else {
            m_dataSource = DATA_SOURCE_NONE;
            m_state = VES_ERROR;
        }
        return;
    }
    default:
        m_state = VES_IDLE;
        return;
    }
}

// Only queues the purchase; the callback is first called from the next Update. RefreshProductList
// is refused during VES_BUYING, so the catalogue is not cleared while the transaction still refers
// to its offer.
bool VantacorExchange::Buy(Offer const* offer, uint32_t quantity)
{
    vnwt::MutexLock lock(m_mutex);
    if (!m_settings.buyCallback) {
        Console::Print(3, "VantacorExchange::Buy failed, no callback provided");
        return false;
    }
    if (m_state != VES_IDLE) {
        Console::Print(3, "VantacorExchange::Buy failed, state is not VES_IDLE (current = %d)", m_state);
        return false;
    }
    if (!offer) {
        Console::Print(3, "Cannot buy null offer");
        return false;
    }
    m_transaction = std::make_unique<Transaction>(offer, quantity);
    m_transaction->SetState(TRANSACTION_CREATED);
    m_state = VES_BUYING;
    m_step = 8;
    return true;
}

// Step 8 reserves the payment and 9 delivers, each in its own Update. Both outcomes meet in step
// 10, and a failed reservation goes there without asking for delivery. Steps 11 to 13 close the
// transaction.
void VantacorExchange::ProcessBuy()
{
    switch (m_step) {
    case 8:
        if (m_settings.buyCallback(BUY_REQUEST_RESERVE_PAYMENT, m_transaction.get())) {
            m_transaction->SetState(TRANSACTION_RESERVED);
            m_step = 9;
        } else {
            Console::Print(3, "Could not reserve payment for %d x %s", static_cast<int>(m_transaction->GetQuantity()),
                           m_transaction->GetOffer()->GetId().c_str());
            m_transaction->SetState(TRANSACTION_FAILED);
            m_step = 10;
        }
        return;
    case 9:
        if (m_settings.buyCallback(BUY_REQUEST_DELIVER_GOODS, m_transaction.get())) {
            m_transaction->SetState(TRANSACTION_DELIVERED);
        } else {
            m_transaction->SetState(TRANSACTION_FAILED);
            Console::Print(3, "Could not deliver goods for %d x %s", static_cast<int>(m_transaction->GetQuantity()),
                           m_transaction->GetOffer()->GetId().c_str());
        }
        m_step = 10;
        return;
    // A completed purchase takes two updates to close (11, then 12), a failed one a single update
    // (13).
    case 11:
        m_step = 12;
        return;
    case 12:
    case 13:
        m_state = VES_IDLE;
        m_transaction.reset();
        return;
    // Step 10 waits here: the state stays VES_BUYING, and new purchases and refreshes are refused,
    // until CompleteCurrentTransaction moves m_step on.
    default:
        return;
    }
}

// True covers failed transactions too, so it does not mean that goods were delivered; the
// transaction's state tells them apart. Before delivery or failure the result is false. The
// transaction object survives this call and is released by a later Update.
bool VantacorExchange::CompleteCurrentTransaction()
{
    if (m_state != VES_BUYING)
        return false;
    if (!m_transaction) {
        m_state = VES_ERROR;
        return false;
    }
    if (m_transaction->GetState() == TRANSACTION_DELIVERED) {
        m_transaction->SetState(TRANSACTION_COMPLETED);
        m_step = 11;
        return true;
    }
    if (m_transaction->GetState() == TRANSACTION_FAILED) {
        m_step = 13;
        return true;
    }
    return false;
}

unsigned VantacorExchange::GetProductCount() const
{
    return static_cast<unsigned>(m_catalogue.GetProducts().size());
}

void VantacorExchange::InitProductIteratorToken(ProductsIteratorToken& token) const
{
    auto products = m_catalogue.GetProducts();
    token.atEnd = products.empty();
    token.nextId = products.empty() ? std::string() : products.front()->GetId();
}

// Relies on the products being sorted by id. If the remembered id has gone, the search lands on
// the next larger one: with "c" remembered and only "a" and "d" left, "d" is returned. Once atEnd
// is set, the token stays finished until it is initialized again.
Product const* VantacorExchange::GetNextProduct(ProductsIteratorToken& token) const
{
    if (token.atEnd)
        return nullptr;
    // The token keeps an id, not a position, so it cannot point past a catalogue that changed.
    auto products = m_catalogue.GetProducts();
    auto at = std::lower_bound(products.begin(), products.end(), token.nextId,
                               [](Product const* p, std::string const& id) { return p->GetId() < id; });
    if (at == products.end()) {
        token.atEnd = true;
        return nullptr;
    }
    Product const* product = *at;
    ++at;
    token.atEnd = at == products.end();
    token.nextId = token.atEnd ? std::string() : (*at)->GetId();
    return product;
}

// The index refers to the current catalogue only, so after a refresh it may mean another product;
// past the end the result is null.
Product const* VantacorExchange::GetProduct(unsigned index) const
{
    auto products = m_catalogue.GetProducts();
    return index < products.size() ? products[index] : nullptr;
}

vnwt::ObjectArrayRef<Product> VantacorExchange::GetProducts() const
{
    return vnwt::MakeObjectArray(m_catalogue.GetProducts());
}

// A null filter accepts each product, and catalogue order is kept.
vnwt::ObjectArrayRef<Product> VantacorExchange::GetProducts(ProductFilter* filter) const
{
    std::vector<Product const*> accepted;
    for (Product const* product : m_catalogue.GetProducts())
        if (!filter || filter->Accept(product))
            accepted.push_back(product);
    return vnwt::MakeObjectArray(accepted);
}

} // namespace vnex
