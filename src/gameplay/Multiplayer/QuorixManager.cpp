/*
 * Restores the remembered login when the manager is constructed, writes it back on request, and
 * offers the version, country and host look-ups. Loading and saving mirror each other: the profile
 * bytes hold the name and a 16-byte password field, while a second file holds the key, nonce and
 * MAC needed to open that field. SaveProfile encrypts, computes the MAC, writes the key file and
 * then the profile; LoadProfile checks the MAC before it decrypts. The look-ups keep no state,
 * apart from the replaceable resolver that TransToIp calls.
 */
#include "Multiplayer/QuorixManager.h"

#include "Core/Sys.h"

#include <vnf/app/App.h>
#include <vnf/base/ByteReader.h>
#include <vnwebtools/SafeFile.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

QuorixManager* QuorixManager::Singleton = nullptr;
std::string QuorixManager::s_profileFolder;
std::string QuorixManager::s_keyFolder;

namespace {

// The position in this table is the index GetCountryIndex returns, from 0 for "AR" to 85 for "KR",
// so inserting or reordering entries changes the number of every code after them.
char const* const kCountries[QuorixManager::kCountryCount] = {
    "AR", "AU", "AT", "BE", "BW", "ZH", "BR", "CF", "BG", "CM", "CA", "CL", "CO", "HR", "CZ", "DK", "DO", "FI",
    "FR", "EC", "EG", "SV", "EE", "DE", "GR", "GT", "GN", "HN", "HK", "HU", "IN", "ID", "IE", "IT", "CI", "JM",
    "JP", "JO", "KE", "LV", "LI", "LT", "LU", "MO", "MK", "MG", "MY", "ML", "MT", "MU", "MX", "MD", "ME", "NL",
    "NZ", "NI", "NE", "NO", "PA", "PY", "PE", "PH", "PL", "PT", "PR", " ",  "RO", "RU", "AS", "SN", "SG", "ZA",
    "ES", "SI", "SE", "CH", "TW", "TH", "TR", "AE", "GB", "UY", "US", "VG", "VE", "KR",
};

// The key file: a tag, the per-user key, the nonce of the last save and the first half of an
// HMAC-SHA256 over nonce and encrypted field.
constexpr char kKeyTag[4] = {'V', 'N', 'L', 'K'};
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 16;
constexpr size_t kMacSize = 16;
// 4 + 32 + 16 + 16 = 68 bytes; ReadKey rejects a file of any other size.
constexpr size_t kKeyFileSize = sizeof kKeyTag + kKeySize + kNonceSize + kMacSize;

// The destructor wipes the key on every way out of LoadProfile and SaveProfile, early returns
// included.
struct LoginKey {
    uint8_t key[kKeySize] = {};
    uint8_t nonce[kNonceSize] = {};
    uint8_t mac[kMacSize] = {};
    ~LoginKey() { OPENSSL_cleanse(key, sizeof key); }
};

// Fills k only after size and tag match, so a failed read leaves it zeroed and SaveProfile can put
// a new key into the same object. The size test comes first, which keeps the tag comparison inside
// the buffer.
bool ReadKey(std::string const& path, LoginKey& k)
{
    std::string bytes;
    if (!vnwt::ReadWholeFile(path, bytes) || bytes.size() != kKeyFileSize ||
        std::memcmp(bytes.data(), kKeyTag, sizeof kKeyTag) != 0)
        return false;
    vnf::ByteReader in(bytes);
    in.skip(sizeof kKeyTag);
    in.bytes(k.key, kKeySize);
    in.bytes(k.nonce, kNonceSize);
    in.bytes(k.mac, kMacSize);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return in.ok();
}

bool WriteKey(std::string const& path, LoginKey const& k)
{
    std::string bytes(kKeyTag, sizeof kKeyTag);
    bytes.append(reinterpret_cast<char const*>(k.key), kKeySize);
    bytes.append(reinterpret_cast<char const*>(k.nonce), kNonceSize);
    bytes.append(reinterpret_cast<char const*>(k.mac), kMacSize);
    bool const ok = vnwt::WriteFileAtomically(path, bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return ok;
}

// AES-256-CTR: the same call encrypts and decrypts.
bool Crypt(LoginKey const& k, uint8_t const* in, uint8_t* out, size_t n)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    int len = 0;
    int tail = 0;
    // CTR is a stream mode without padding, so n bytes in give exactly n bytes out; the length
    // test holds OpenSSL to that. The 16-byte nonce fills the whole initial counter block.
    bool const ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, k.key, k.nonce) == 1 &&
                    EVP_EncryptUpdate(ctx, out, &len, in, static_cast<int>(n)) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out + len, &tail) == 1 && static_cast<size_t>(len + tail) == n;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// The nonce goes in front of the field, so a change to either one alters the result. n must not
// exceed kNameSize, the room left in the buffer after the nonce.
void Mac(LoginKey const& k, uint8_t const* field, size_t n, uint8_t out[kMacSize])
{
    uint8_t data[kNonceSize + QuorixManager::kNameSize];
    std::memcpy(data, k.nonce, kNonceSize);
    std::memcpy(data + kNonceSize, field, n);
    uint8_t full[EVP_MAX_MD_SIZE];
    unsigned fullLen = 0;
    HMAC(EVP_sha256(), k.key, static_cast<int>(kKeySize), data, kNonceSize + n, full, &fullLen);
    std::memcpy(out, full, kMacSize);
}

// Tries an absolute XDG_CONFIG_HOME, then the home folder of the user database, then HOME, and
// last the working directory. A relative XDG_CONFIG_HOME is ignored.
std::string DefaultKeyFolder()
{
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/vexmoor";
    char const* home = nullptr;
    if (passwd const* pw = getpwuid(getuid()))
        home = pw->pw_dir;
    if (home == nullptr || *home != '/')
        home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/vexmoor";
}

// Creates each level in turn, since mkdir makes only one: "/a/b" gives "/a", then "/a/b". Starting
// at 1 skips the leading slash. Levels that exist already are accepted and keep their permissions;
// new ones are open to their user only.
bool MakeFolders(std::string const& folder)
{
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        std::string const part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

QuorixManager::Resolver QuorixManager::s_resolve = [](char const* host, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // Takes the first result only. The AF_INET hint makes the cast valid, and the address stays in
    // network byte order, as TransToIp needs it for inet_ntop.
    address = reinterpret_cast<sockaddr_in const*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
};

bool HasChar(char const* text)
{
    if (text == nullptr)
        return false;
    // The cast matters because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    for (; *text; ++text)
        if (std::isalpha(static_cast<unsigned char>(*text)))
            return true;
    return false;
}

QuorixManager::QuorixManager()
{
    Singleton = this;
    LoadProfile();
}

QuorixManager::~QuorixManager()
{
    OPENSSL_cleanse(m_password, sizeof m_password);
    // A newer manager may have taken over Singleton; destroying the older one must not clear it.
    if (Singleton == this)
        Singleton = nullptr;
}

std::string QuorixManager::ProfilePath()
{
    std::string const folder = s_profileFolder.empty() ? std::string(vnf::m_savePath) : s_profileFolder;
    return folder.empty() ? std::string(kProfileName) : folder + "/" + kProfileName;
}

std::string QuorixManager::KeyPath()
{
    return (s_keyFolder.empty() ? DefaultKeyFolder() : s_keyFolder) + "/" + kKeyFileName;
}

// Returns false only when the profile is missing, too short or has another header; name, password
// and remember flag are then empty. A password that can't be recovered still returns true, with
// the name loaded and the password empty.
bool QuorixManager::LoadProfile()
{
    std::memset(m_userName, 0, sizeof m_userName);
    OPENSSL_cleanse(m_password, sizeof m_password);
    m_remember = 0;
    std::string bytes;
    if (!vnwt::ReadWholeFile(ProfilePath(), bytes) || bytes.size() <= kProfileHeaderSize ||
        std::memcmp(bytes.data(), kProfileHeader, kProfileHeaderSize) != 0)
        return false;
    // Fields the file is too short for stay empty.
    bytes.resize(kProfileSize, '\0');
    vnf::ByteReader in(bytes);
    in.skip(kProfileHeaderSize);
    // The layout is 31 header bytes (the text's closing zero included), 1 flag byte, 16 of name
    // and 16 of password field, 64 in all. Any flag other than 1 counts as not remembered.
    m_remember = in.u8() == 1 ? 1 : 0;
    in.bytes(m_userName, kNameSize);
    // The file may hold 16 non-zero bytes, so the last one is forced to zero; names have at most
    // 15 characters.
    m_userName[kNameSize - 1] = 0;
    uint8_t field[kNameSize] = {};
    in.bytes(field, kNameSize);
    if (!m_remember)
        return true;
    LoginKey key;
    uint8_t mac[kMacSize];
    if (!ReadKey(KeyPath(), key)) {
        sys::println("QuorixManager: no login key, the password is asked again");
        return true;
    }
    Mac(key, field, kNameSize, mac);
    uint8_t plain[kNameSize] = {};
    // The MAC has to be tested first: CTR decrypts an altered field or one under the wrong key
    // into garbage without reporting an error.
    if (CRYPTO_memcmp(mac, key.mac, kMacSize) != 0 || !Crypt(key, field, plain, kNameSize)) {
        sys::println("QuorixManager: the saved password does not match its key, asked again");
        return true;
    }
    std::memcpy(m_password, plain, kNameSize);
    m_password[kNameSize - 1] = 0;
    OPENSSL_cleanse(plain, sizeof plain);
    return true;
}

// Without the remember flag the password field is written as zeros and the key file isn't touched.
// With it, any failure in encryption or in writing the key returns before the profile is written,
// leaving the earlier profile in place.
bool QuorixManager::SaveProfile()
{
    uint8_t field[kNameSize] = {};
    if (m_remember) {
        std::string const keyPath = KeyPath();
        LoginKey key;
        bool haveKey = ReadKey(keyPath, key);
        // An existing key is kept across saves; a new random one is made only when the key file is
        // missing or malformed.
        if (!haveKey)
            haveKey = RAND_bytes(key.key, kKeySize) == 1;
        uint8_t plain[kNameSize] = {};
        // The rest of the buffer stays zero, so a short password is encrypted at the full 16 bytes
        // and the field doesn't show its length.
        std::memcpy(plain, m_password, strnlen(m_password, kNameSize - 1));
        // A fresh nonce per save: the same key never encrypts two passwords with one stream.
        bool const ok = haveKey && RAND_bytes(key.nonce, kNonceSize) == 1 && Crypt(key, plain, field, kNameSize);
        OPENSSL_cleanse(plain, sizeof plain);
        if (!ok) {
            sys::println("QuorixManager: the password could not be encrypted, the login is not saved");
            return false;
        }
        Mac(key, field, kNameSize, key.mac);
        // KeyPath always puts a slash before the file name, so rfind finds one.
        std::string const folder = keyPath.substr(0, keyPath.rfind('/'));
        if (!MakeFolders(folder) || !WriteKey(keyPath, key)) {
            sys::println("QuorixManager: could not write the login key \"%s\"", keyPath.c_str());
            return false;
        }
    }
    std::string bytes(kProfileHeader, kProfileHeaderSize);
    bytes.push_back(static_cast<char>(m_remember ? 1 : 0));
    char name[kNameSize] = {};
    std::memcpy(name, m_userName, strnlen(m_userName, kNameSize - 1));
    bytes.append(name, kNameSize);
    bytes.append(reinterpret_cast<char const*>(field), kNameSize);
    if (!vnwt::WriteFileAtomically(ProfilePath(), bytes)) {
        sys::println("QuorixManager: could not save \"%s\"", ProfilePath().c_str());
        return false;
    }
    return true;
}

// Weighs the dotted parts 65536, 256 and 1, so "1.2.3" gives 65536 + 512 + 3 = 66051. The weight
// is 0 from the fourth part on, which drops those parts. Numeric order matches version order only
// while the second and third parts stay below 256. Null or empty text gives 0.
int32_t QuorixManager::VersionStrToNumber(char const* text)
{
    if (text == nullptr)
        return 0;
    std::string const copy(text, strnlen(text, 19));
    int32_t weight = 65536;
    int32_t sum = 0;
    size_t start = 0;
    while (start <= copy.size()) {
        size_t end = copy.find('.', start);
        if (end == std::string::npos)
            end = copy.size();
        std::string const part = copy.substr(start, end - start);
        if (HasChar(part.c_str())) {
            // A part with a letter counts by its last character alone: "b" gives 1, and "B" gives
            // 66 - 39 = 27, which puts capitals after the small letters.
            char const c = part.back();
            sum += weight * (c >= 'A' && c <= 'Z' ? c - 39 : c - 97);
        } else {
            int32_t value = 0;
            // Stops at the first non-digit and after nine digits, which keeps value itself within
            // 32 bits.
            for (size_t i = 0; i < part.size() && i < 9 && std::isdigit(static_cast<unsigned char>(part[i])); ++i)
                value = value * 10 + (part[i] - '0');
            sum += weight * value;
        }
        weight /= 256;
        if (end == copy.size())
            break;
        start = end + 1;
    }
    return sum;
}

// An empty minimum version counts as 0, so it holds back no ordinary numeric game version.
bool QuorixManager::IsVersionUpToDate() const
{
    return VersionStrToNumber(m_gameVersion.c_str()) >= VersionStrToNumber(m_minGameVersion.c_str());
}

// Case is ignored, so "au" gives 1; null, empty and unknown codes give -1.
int32_t QuorixManager::GetCountryIndex(char const* code)
{
    if (code == nullptr || *code == 0)
        return -1;
    for (int i = 0; i < kCountryCount; ++i)
        if (strcasecmp(kCountries[i], code) == 0)
            return i;
    return -1;
}

// Takes ownership of host, which must come from new[] or be null. The old text is freed only after
// the resolver has read it, and the caller must release the new text with delete[]. A failed
// look-up leaves host null.
void QuorixManager::TransToIp(char*& host)
{
    uint32_t address = 0;
    bool const found = host != nullptr && s_resolve && s_resolve(host, address);
    delete[] host;
    host = nullptr;
    if (!found)
        return;
    host = new char[128]();
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, host, 128);
}
