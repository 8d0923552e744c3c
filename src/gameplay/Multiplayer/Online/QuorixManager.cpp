/*
 * Runs the player's online session: it fetches the service configuration, logs in, connects to the
 * lobby server and tracks the players of the current room. The manager observes its web components
 * and the lobby client, so replies come back as OnRequest... and OnMP... callbacks, and many of
 * these send the next request. Update drives it and must be called every frame, because the
 * components exist only once the configuration has loaded. The callbacks share m_onlineSubState,
 * m_pendingError and m_inactive, while m_players is changed under m_playersMutex. The remembered
 * login is kept in two files, the encrypted password in one and its key in another.
 */
#include "Multiplayer/Online/QuorixManager.h"

#include "App/Application.h"
#include "Core/Sys.h"
#include "Core/SystemTime.h"

#include <online/lobby/CLobbyParameterAndQuery.h>
#include <online/lobby/LobbyMessageIds.h>
#include <online/lobby/PacketFields.h>
#include <online/net/CIPhoneSocket.h>
#include <online/OnlineCodes.h>
#include <online/service/QuorixFunctionIds.h>
#include <online/service/VNQuorixGravlinLeaderboard.h>
#include <online/service/VNQuorixLogin.h>
#include <online/service/VNQuorixMessage.h>
#include <online/service/VNQuorixOnlineProfile.h>
#include <online/service/VNQuorixSereverConfig.h>
#include <online/service/VNQuorixUser.h>
#include <online/service/VNQuorixUserFriend.h>

#include <vnf/app/App.h>
#include <vnf/base/ByteReader.h>
#include <vnf/net/Socket.h>
#include <vnwebtools/SafeFile.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

QuorixManager* QuorixManager::Singleton = nullptr;
// An empty folder means the default place: ProfilePath then falls back to vnf::m_savePath and
// KeyPath to DefaultKeyFolder. Set either before the manager is constructed, since the constructor
// already reads the profile.
std::string QuorixManager::s_profileFolder;
std::string QuorixManager::s_keyFolder;

namespace {

namespace Error = online::OnlineError;
namespace SubState = online::OnlineSubState;

// The position in this table is the number GetCountryIndex returns and the onlineIdentity hook
// receives, so entries must keep their order: "FI" is 17 and "FR" is 18. The blank entry holds
// place 65, and removing it would shift every country from "RO" on.
char const* const kCountries[QuorixManager::kCountryCount] = {
    "AR", "AU", "AT", "BE", "BW", "ZH", "BR", "CF", "BG", "CM", "CA", "CL", "CO", "HR", "CZ", "DK", "DO", "FI",
    "FR", "EC", "EG", "SV", "EE", "DE", "GR", "GT", "GN", "HN", "HK", "HU", "IN", "ID", "IE", "IT", "CI", "JM",
    "JP", "JO", "KE", "LV", "LI", "LT", "LU", "MO", "MK", "MG", "MY", "ML", "MT", "MU", "MX", "MD", "ME", "NL",
    "NZ", "NI", "NE", "NO", "PA", "PY", "PE", "PH", "PL", "PT", "PR", " ",  "RO", "RU", "AS", "SN", "SG", "ZA",
    "ES", "SI", "SE", "CH", "TW", "TH", "TR", "AE", "GB", "UY", "US", "VG", "VE", "KR",
};

// The key file: a tag, the per-user key, then the nonce and the first half of an HMAC-SHA256
// (over nonce and encrypted field) of the last save and of the one before it. The login file is
// written after the key file: a save cut between the two leaves the older login, which the
// second slot still opens.
constexpr char kKeyTag[4] = {'V', 'N', 'L', 'K'};
// AES-256 takes a 32-byte key, and CTR mode a 16-byte initial counter block, which the nonce fills
// completely. The MAC keeps 16 of the 32 bytes that SHA-256 yields.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 16;
constexpr size_t kMacSize = 16;
constexpr size_t kSlotCount = 2;
// This comes to 4 + 32 + 2 * (16 + 16) = 100 bytes, against 4 + 32 + 16 + 16 = 68 for the one-slot
// form. ReadKey tells the two forms apart by size alone, so a new layout needs a size of its own.
constexpr size_t kKeyFileSize = sizeof kKeyTag + kKeySize + kSlotCount * (kNonceSize + kMacSize);
// A key file of one save only, as written before the second slot existed.
constexpr size_t kOneSlotKeyFileSize = sizeof kKeyTag + kKeySize + kNonceSize + kMacSize;

// One save's nonce and MAC. Slot 0 belongs to the newest save and slot 1 to the one before it.
struct LoginSlot {
    uint8_t nonce[kNonceSize] = {};
    uint8_t mac[kMacSize] = {};
};

// The key is shared by both slots and wiped when the object goes out of scope, so the early
// returns of LoadProfile and SaveProfile leave no copy of it here.
struct LoginKey {
    uint8_t key[kKeySize] = {};
    LoginSlot slots[kSlotCount];
    ~LoginKey() { OPENSSL_cleanse(key, sizeof key); }
};

// Fails when the file cannot be read, has neither known size or lacks the tag. A one-slot file
// fills slot 0 and leaves slot 1 zeroed; the next SaveProfile writes it back with two slots.
bool ReadKey(std::string const& path, LoginKey& k)
{
    std::string bytes;
    if (!vnwt::ReadWholeFile(path, bytes) || (bytes.size() != kKeyFileSize && bytes.size() != kOneSlotKeyFileSize) ||
        std::memcmp(bytes.data(), kKeyTag, sizeof kKeyTag) != 0)
        return false;
    vnf::ByteReader in(bytes);
    in.skip(sizeof kKeyTag);
    in.bytes(k.key, kKeySize);
    size_t const slots = bytes.size() == kKeyFileSize ? kSlotCount : 1;
    for (size_t i = 0; i < slots; ++i) {
        in.bytes(k.slots[i].nonce, kNonceSize);
        in.bytes(k.slots[i].mac, kMacSize);
    }
    // The string still holds the raw key, so it is wiped before its memory is released.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return in.ok();
}

// Writes the fields in exactly the order ReadKey takes them, always with both slots. The file is
// replaced atomically, so a failed write does not leave half a key behind.
bool WriteKey(std::string const& path, LoginKey const& k)
{
    std::string bytes(kKeyTag, sizeof kKeyTag);
    bytes.append(reinterpret_cast<char const*>(k.key), kKeySize);
    for (LoginSlot const& slot : k.slots) {
        bytes.append(reinterpret_cast<char const*>(slot.nonce), kNonceSize);
        bytes.append(reinterpret_cast<char const*>(slot.mac), kMacSize);
    }
    bool const ok = vnwt::WriteFileAtomically(path, bytes);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return ok;
}

// AES-256-CTR: the same call encrypts and decrypts.
bool Crypt(LoginKey const& k, LoginSlot const& slot, uint8_t const* in, uint8_t* out, size_t n)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    int len = 0;
    int tail = 0;
    // CTR is a stream mode without padding, so the output is as long as the input and an encrypted
    // field still fits its fixed place in the profile. The last check holds the call to that
    // length.
    bool const ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, k.key, slot.nonce) == 1 &&
                    EVP_EncryptUpdate(ctx, out, &len, in, static_cast<int>(n)) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out + len, &tail) == 1 && static_cast<size_t>(len + tail) == n;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// Authenticates the nonce together with the encrypted field, so a change to either one is noticed
// before anything is decrypted. The buffer on the stack has room for kNameSize bytes of field, so
// n must not be larger.
void Mac(LoginKey const& k, LoginSlot const& slot, uint8_t const* field, size_t n, uint8_t out[kMacSize])
{
    uint8_t data[kNonceSize + QuorixManager::kNameSize];
    std::memcpy(data, slot.nonce, kNonceSize);
    std::memcpy(data + kNonceSize, field, n);
    uint8_t full[EVP_MAX_MD_SIZE];
    unsigned fullLen = 0;
    HMAC(EVP_sha256(), k.key, static_cast<int>(kKeySize), data, kNonceSize + n, full, &fullLen);
    std::memcpy(out, full, kMacSize);
}

// Takes XDG_CONFIG_HOME when it is an absolute path, then the home folder of the user database,
// then HOME, and last the current folder. With a home of "/home/player" the result is
// "/home/player/.config/vexmoor".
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

// Creates each folder on the way to the full path, as mkdir makes one level at a time: "/a/b"
// gives "/a", then "/a/b". Starting at 1 skips the leading slash. Folders that already exist are
// accepted, and new ones are open to their owner alone.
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

// A replaceable function, so that TransToIp can be given another way of resolving names. Port 0 is
// passed because the address alone is wanted.
QuorixManager::Resolver QuorixManager::s_resolve = [](char const* host, vnf::net::Address& address) {
    return vnf::net::Resolve(host, 0, address);
};

// Tells whether a version part holds a letter, which decides how VersionStrToNumber reads it. Null
// counts as having none.
bool HasChar(char const* text)
{
    if (text == nullptr)
        return false;
    for (; *text; ++text)
        if (std::isalpha(static_cast<unsigned char>(*text)))
            return true;
    return false;
}

// Asks for the configuration at once but does not wait for it: the other web components are made
// later by OnConfigLoaded. Singleton is set first, so it is already valid for whatever the steps
// below call.
QuorixManager::QuorixManager(unsigned gameId, ServiceHosts hosts) : m_hosts(hosts)
{
    Singleton = this;
    online::CIPhoneSocket::Startup();
    m_config = std::make_unique<online::VNQuorixSereverConfig>(Application::GetVersion(), gameId);
    m_config->RegisterObserver(this);
    int result = 0;
    m_config->SendGetServerConfig(result);
    ResetMessageTimers();
    m_roomList = std::make_unique<LobbyManager>(*this);
    LoadProfile();
}

// Says goodbye before taking things down: the leave message needs the lobby client and the logout
// needs the login component. The components go while the manager they report to is still whole,
// and the sockets are shut down after them. The loggedOut hook runs whether or not anyone was
// logged in.
QuorixManager::~QuorixManager()
{
    OPENSSL_cleanse(m_pendingPassword.data(), m_pendingPassword.size());
    if (m_lobbyClient && m_lobbyClient->mpIsInSession())
        m_lobbyClient->mpSendLeaveLobby();
    m_lobbyClient.reset();
    if (m_login && m_login->IsLoggedIn())
        m_login->SendLogout();
    if (m_hooks.loggedOut)
        m_hooks.loggedOut();
    m_onlineProfile.reset();
    m_leaderboard.reset();
    m_login.reset();
    m_friends.reset();
    m_message.reset();
    m_user.reset();
    m_config.reset();
    {
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        m_players.clear();
        m_ownPlayer = nullptr;
    }
    m_roomList.reset();
    OPENSSL_cleanse(m_password, sizeof m_password);
    online::CIPhoneSocket::Clearup();
    // A newer manager may have taken the place in the meantime; its pointer is left alone.
    if (Singleton == this)
        Singleton = nullptr;
}

// With no folder at all the result is the bare file name, relative to the current folder, and not
// a path at the file system's root.
std::string QuorixManager::ProfilePath()
{
    std::string const folder = s_profileFolder.empty() ? std::string(vnf::m_savePath) : s_profileFolder;
    return folder.empty() ? std::string(kProfileName) : folder + "/" + kProfileName;
}

std::string QuorixManager::KeyPath()
{
    return (s_keyFolder.empty() ? DefaultKeyFolder() : s_keyFolder) + "/" + kKeyFileName;
}

// Reads the header, the remember byte, the user name and the encrypted password, in that order.
// False means that there is no usable login file. True does not promise a password: when the key
// is missing or does not match, the name is kept and m_password stays empty, so the player is
// asked for it.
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
    // Any value other than 1 counts as not remembered.
    m_remember = in.u8() == 1 ? 1 : 0;
    in.bytes(m_userName, kNameSize);
    m_userName[kNameSize - 1] = 0;
    uint8_t field[kNameSize] = {};
    in.bytes(field, kNameSize);
    if (!m_remember)
        return true;
    LoginKey key;
    if (!ReadKey(KeyPath(), key)) {
        sys::println("QuorixManager: no login key, the password is asked again");
        return true;
    }
    uint8_t plain[kNameSize] = {};
    bool opened = false;
    // The newest save is tried first, then the one before it. The MAC is checked before
    // decrypting, since CTR would turn any bytes into some plain text without complaint. The
    // comparison takes the same time wherever the bytes differ.
    for (LoginSlot const& slot : key.slots) {
        uint8_t mac[kMacSize];
        Mac(key, slot, field, kNameSize, mac);
        if (CRYPTO_memcmp(mac, slot.mac, kMacSize) == 0 && Crypt(key, slot, field, plain, kNameSize)) {
            opened = true;
            break;
        }
    }
    if (!opened) {
        sys::println("QuorixManager: the saved password does not match its key, asked again");
        return true;
    }
    std::memcpy(m_password, plain, kNameSize);
    m_password[kNameSize - 1] = 0;
    OPENSSL_cleanse(plain, sizeof plain);
    return true;
}

// Writes the key file first and the login file second. Suppose the slots hold the nonces N2 and
// N1: this save moves N2 to slot 1 and puts N3 in slot 0. If the login file is then not replaced,
// the old one, encrypted with N2, still opens through slot 1. Without m_remember the key file is
// not touched and the password field is written as zeros.
bool QuorixManager::SaveProfile()
{
    uint8_t field[kNameSize] = {};
    if (m_remember) {
        std::string const keyPath = KeyPath();
        LoginKey key;
        // The existing key is kept, because the old login file can be opened with no other. A new
        // one is drawn when none can be read.
        bool haveKey = ReadKey(keyPath, key);
        if (!haveKey)
            haveKey = RAND_bytes(key.key, kKeySize) == 1;
        // The whole zero-padded field is encrypted, so its size does not give away the password's
        // length.
        uint8_t plain[kNameSize] = {};
        std::memcpy(plain, m_password, strnlen(m_password, kNameSize - 1));
        // The previous save stays openable until the login file is replaced; a fresh nonce per
        // save: the same key never encrypts two passwords with one stream.
        if (haveKey)
            key.slots[1] = key.slots[0];
        LoginSlot& slot = key.slots[0];
        bool const ok = haveKey && RAND_bytes(slot.nonce, kNonceSize) == 1 && Crypt(key, slot, plain, field, kNameSize);
        OPENSSL_cleanse(plain, sizeof plain);
        if (!ok) {
            sys::println("QuorixManager: the password could not be encrypted, the login is not saved");
            return false;
        }
        // The MAC covers the encrypted field, so it has to come after Crypt and before WriteKey.
        Mac(key, slot, field, kNameSize, slot.mac);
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

// Packs a dotted version into one comparable number: the parts weigh 65536, 256 and 1, and a
// fourth weighs 0 and adds nothing. "1.2.3" gives 65536 + 512 + 3 = 66051. A part with a letter
// counts by its last character, 'a' to 'z' as 0 to 25 and 'A' to 'Z' as 26 to 51, so "1.2.c" gives
// 66050. Null gives 0, and text after the 19th character is ignored.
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
            char const c = part.back();
            sum += weight * (c >= 'A' && c <= 'Z' ? c - 39 : c - 97);
        } else {
            int32_t value = 0;
            // Reading stops at the first character that is not a digit and after nine digits,
            // which keeps value itself inside 32 bits. An empty part counts as 0.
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

// Compares the packed numbers: 1.2.0 (66048) passes a minimum of 1.1.9 (65801). As long as no
// minimum is known its text is empty and counts as 0, so a plain numeric version passes.
bool QuorixManager::IsVersionUpToDate() const
{
    return VersionStrToNumber(m_gameVersion.c_str()) >= VersionStrToNumber(m_minGameVersion.c_str());
}

// Ignores case, so "fr" and "FR" both give 18. Null, empty and unknown codes give -1, which
// callers must expect.
int32_t QuorixManager::GetCountryIndex(char const* code)
{
    if (code == nullptr || *code == 0)
        return -1;
    for (int i = 0; i < kCountryCount; ++i)
        if (strcasecmp(kCountries[i], code) == 0)
            return i;
    return -1;
}

// Takes over the caller's array and replaces it with a new one holding the dotted address, or with
// null when the name does not resolve. The argument must therefore come from new char[] or be
// null, and the caller deletes the result with delete[].
void QuorixManager::TransToIp(char*& host)
{
    vnf::net::Address address;
    bool const found = host != nullptr && s_resolve && s_resolve(host, address);
    delete[] host;
    host = nullptr;
    if (!found)
        return;
    std::string const dotted = vnf::net::AddressText(address);
    host = new char[128]();
    std::memcpy(host, dotted.c_str(), dotted.size() + 1);
}

// --- session ---

uint32_t QuorixManager::Now()
{
    // The request and join time-outs run without the engine device too.
    return GetRunningTime();
}

std::vector<std::string> QuorixManager::FriendNames() const
{
    return m_hooks.friendNames ? m_hooks.friendNames() : std::vector<std::string>();
}

void QuorixManager::ShowMessageMP(int id)
{
    if (m_hooks.showMessageMP)
        m_hooks.showMessageMP(id);
}

void QuorixManager::MenuCommand(char const* command)
{
    if (m_hooks.menuCommand)
        m_hooks.menuCommand(command);
}

// m_previousSubState keeps the last state that belonged to a session. Moving on from a state
// outside the session does not overwrite it, so it survives several such states in a row.
void QuorixManager::SetOnlineSubState(int state)
{
    if (!SubState::IsOutsideSession(m_onlineSubState))
        m_previousSubState = m_onlineSubState;
    m_onlineSubState = state;
}

// One frame of the session. The order matters: the configuration comes first because it creates
// the components, a login component due for renewal is replaced before it is stepped, and the
// lobby client is last because its step may destroy it. The friend, message, profile and
// leaderboard components are stepped only while logged in.
void QuorixManager::Update(int dt)
{
    if (m_config)
        m_config->Update();
    if (online::VNQuorixSereverConfig::s_isLoadConfig && !m_login)
        OnConfigLoaded();
    if (m_renewLogin && m_login) {
        m_renewLogin = false;
        m_login = std::make_unique<online::VNQuorixLogin>();
        m_login->RegisterObserver(this);
    }
    if (m_login) {
        m_login->Update();
        if (m_user)
            m_user->Update();
    }
    if (m_login && m_login->IsLoggedIn()) {
        m_friendRefreshMs -= dt;
        // A refresh waits for the friend request under way (the count after the login).
        if (m_friends && m_friendRefreshMs <= 0 && !m_friends->IsPending())
            RefreshFriendList();
        if (m_message)
            m_message->Update();
        if (m_onlineProfile)
            m_onlineProfile->Update(dt);
        if (m_leaderboard)
            m_leaderboard->Update();
        if (m_friends)
            m_friends->Update();
    }
    if (!m_lobbyClient)
        return;
    // The wish to leave a room as soon as it is created lasts only while the create request is
    // pending. Clearing it here keeps a request that ended without a room from throwing the player
    // out of a later one.
    bool const creating = m_lobbyClient->m_pending == online::VNQuorixMPLobby::kCreateLobby;
    if (!creating)
        m_leaveOnceCreated = false;
    if (!m_stayInRoom && !m_lobbyClient->mpIsInRoom() && !m_lobbyClient->mpIsInGame())
        m_roomList->Update(dt);
    // The client may end itself in this step (the disconnect reply): nothing follows it.
    m_lobbyClient->Update();
}

// Makes the components that need the configuration and registers the manager as their observer,
// without which no reply would reach it. The leaderboard and the online profile exist only when
// their hosts were given, so their users check for null. Elsewhere a non-null m_login is the sign
// that this has run.
void QuorixManager::OnConfigLoaded()
{
    m_user = std::make_unique<online::VNQuorixUser>();
    m_login = std::make_unique<online::VNQuorixLogin>();
    m_friends = std::make_unique<online::VNQuorixUserFriendXp>();
    m_message = std::make_unique<online::VNQuorixMessage>();
    if (m_hosts.leaderboard)
        m_leaderboard = std::make_unique<online::VNQuorixGravlinLeaderboard>(*m_hosts.leaderboard);
    if (m_hosts.profile)
        m_onlineProfile = std::make_unique<online::VNQuorixOnlineProfile>(*m_hosts.profile);
    for (online::VNQuorixComponent* c : std::initializer_list<online::VNQuorixComponent*>{
             m_user.get(), m_login.get(), m_friends.get(), m_message.get(), m_leaderboard.get(), m_onlineProfile.get()})
        if (c)
            c->RegisterObserver(this);
    SetOnlineSubState(SubState::SERVICE_READY);
}

// Does nothing once the components exist. Otherwise it uses a configuration already loaded or
// available locally, which makes the components at once, and failing that sends a new request,
// whose result is picked up by a later Update.
void QuorixManager::MakeSureConfigIsLoaded()
{
    if (m_login)
        return;
    if (online::VNQuorixSereverConfig::s_isLoadConfig || (m_config && m_config->loadConfigFromLocal())) {
        OnConfigLoaded();
        return;
    }
    int result = 0;
    if (m_config)
        m_config->SendGetServerConfig(result);
}

// Destroys the lobby client, which drops any room with it, but only cancels the requests of the
// web components: they stay usable for the next login.
void QuorixManager::CancelAll()
{
    m_lobbyClient.reset();
    for (online::VNQuorixWebComponent* c : std::initializer_list<online::VNQuorixWebComponent*>{
             m_config.get(), m_user.get(), m_login.get(), m_friends.get(), m_message.get(), m_leaderboard.get(),
             m_onlineProfile.get()})
        if (c)
            c->Cancel();
}

// Restarts the countdown that Update runs down, so a refresh asked for by hand also puts off the
// next automatic one.
void QuorixManager::RefreshFriendList()
{
    if (!m_friends)
        return;
    m_friends->sendGetUserFriends(0, 0);
    SetOnlineSubState(SubState::BUSY);
    m_friendRefreshMs = kFriendRefreshMs;
}

void QuorixManager::ResetMessageTimers()
{
    std::fill(std::begin(m_messageTimers), std::end(m_messageTimers), -1);
}

bool QuorixManager::IsLoggedIn() const
{
    return m_login && m_login->IsLoggedIn();
}

// The pointer leads into m_newsChannels and becomes invalid when the next news reply replaces the
// list, so it should not be kept across frames. An index out of range gives null.
channel const* QuorixManager::GetRSSChannel(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_newsChannels.size())
        return nullptr;
    return &m_newsChannels[static_cast<size_t>(i)];
}

// Logs in with the name and password in m_userName and m_password, as after a registration. It
// returns 0 without sending anything when the components do not exist yet.
int QuorixManager::Login()
{
    MakeSureConfigIsLoaded();
    if (!m_login)
        return 0;
    return m_login->SendLogin(m_userName, m_password, nullptr, 0, nullptr, "EN", true, nullptr);
}

// Prepares a login from the menu and reports whether it can be sent. kLoginReady means the
// components exist, kLoginRetry that they came into being only after the wait, and
// kLoginUnavailable that there is no configuration. In the last case the error is left in
// m_pendingError and not displayed here.
QuorixManager::LoginStart QuorixManager::StartMenuLogin()
{
    // The player goes online: the service's replies count from now on.
    m_inactive = false;
    m_pendingError = 0;
    m_loginRequested = true;
    m_loginCancelled = false;
    SetOnlineSubState(SubState::IDLE);
    // Blocks the caller for up to 1000 rounds of at least a millisecond, so a second or a little
    // more. Update has to run inside the loop, as it is what receives the configuration; the step
    // of 0 leaves the friend countdown unchanged.
    for (int round = 0; round < 1000 && !m_login; ++round) {
        usleep(1000);
        Update(0);
    }
    if (m_login)
        return kLoginReady;
    MakeSureConfigIsLoaded();
    if (m_login) {
        sys::println("QuorixManager: the configuration came after the login's wait; no login sent");
        return kLoginRetry;
    }
    sys::println("QuorixManager: no configuration for the login");
    SetOnlineSubState(SubState::LOBBY_ERROR);
    m_pendingError = Error::LOGIN_UNAVAILABLE;
    MakeSureConfigIsLoaded();
    return kLoginUnavailable;
}

// Like StartMenuLogin, it leaves the error in m_pendingError for the caller and shows nothing
// itself.
bool QuorixManager::CheckVersionForLogin()
{
    if (IsVersionUpToDate())
        return true;
    SetOnlineSubState(SubState::LOBBY_ERROR);
    m_pendingError = Error::GAME_TOO_OLD;
    return false;
}

// Returns -100 before changing anything when the login component or an argument is missing. The
// entered name and password are kept as pending, apart from m_userName and m_password. Older
// requests are cancelled before the new one goes out; the other way round, CancelAll would stop
// this login too.
int QuorixManager::SendMenuLogin(char const* user, char const* password)
{
    if (!m_login || !user || !password)
        return -100;
    m_pendingUser = user;
    m_pendingPassword = password;
    CancelAll();
    if (m_hooks.invalidateOnlineProfile)
        m_hooks.invalidateOnlineProfile();
    return m_login->SendLogin(user, password, nullptr, 1, nullptr, "EN", true, nullptr);
}

void QuorixManager::CompleteLogin()
{
    m_sessionEnded = false;
    if (m_hooks.loginCompleted)
        m_hooks.loginCompleted();
}

// Ends the session locally after a lost connection. Without a login component, or while the
// manager is inactive, the loss is only logged, as there is no session to end.
void QuorixManager::OnNetworkError()
{
    sys::println("QuorixManager: the service cannot be reached");
    if (m_inactive || !m_login)
        return;
    m_roomList->Activate(false);
    SetOnlineSubState(SubState::SERVICE_ERROR);
    m_pendingError = Error::NO_CONNECTION;
    // The report may come from inside the login component's own step: it is replaced at the
    // start of the next frame, not under its feet.
    m_renewLogin = true;
    if (m_hooks.loggedOut)
        m_hooks.loggedOut();
    DisplayError(Error::NO_CONNECTION);
}

// Only the state changes. DisplayError recognises this code and drops it without a box.
void QuorixManager::OnRequestTimeout(int functionId)
{
    sys::println("QuorixManager: request %d timed out", functionId);
    if (m_inactive)
        return;
    SetOnlineSubState(SubState::SERVICE_ERROR);
    // Never shown.
    m_pendingError = Error::REQUEST_TIMED_OUT;
}

// Moves the login on by one step per reply: LOGIN asks for the user's data, GET_USER_INFO for the
// number of users online, that for the message count, that for the news and the news for the lobby
// server, whose address ConnectToLobby uses. Each request goes out only when the reply before it
// has come, so dropping one case stops the login there.
void QuorixManager::OnRequestSuccess(int functionId, char* data, int length)
{
    // Handled before the m_inactive check, because the minimum version is needed whether or not
    // the player is online.
    if (functionId == online::QuorixFunction::SERVER_CONFIG) {
        char const* minimum = online::VNQuorixSereverConfig::GetGameMinVersion();
        m_minGameVersion = minimum ? minimum : "";
        if (m_hooks.minimumVersion)
            m_hooks.minimumVersion(VersionStrToNumber(m_minGameVersion.c_str()));
        return;
    }
    if (m_inactive)
        return;
    switch (functionId) {
    case online::QuorixFunction::REGISTER:
        SetOnlineSubState(SubState::IDLE);
        Login();
        return;
    case online::QuorixFunction::LOGIN: {
        char const* uid = m_login->GetUID();
        m_userId = uid ? uid : "";
        m_gameId = static_cast<int32_t>(m_login->GetVGI());
        // The components need the user id before the requests below, so it is handed out first.
        for (online::VNQuorixComponent* c : std::initializer_list<online::VNQuorixComponent*>{
                 m_user.get(), m_leaderboard.get(), m_onlineProfile.get(), m_message.get(), m_friends.get()})
            if (c)
                c->SetUID(m_userId.c_str());
        m_user->sendGetUserInfo(m_userName, false);
        m_friends->sendGetUserFriendsCount();
        // The first page follows the count: the component carries one request at a time.
        m_friendRefreshMs = 0;
        SetOnlineSubState(SubState::BUSY);
        return;
    }
    case online::QuorixFunction::GET_PROMO_RSS:
        m_newsChannels = m_user->getPromotionFeed().m_channels;
        m_login->SendGetLobbyServer();
        return;
    case online::QuorixFunction::GET_LOBBY_SERVER:
    case online::QuorixFunction::GET_INVITATION_LOBBY_SERVER: {
        // A negative length is treated as 0 and a null reply as empty. The copy also stops at the
        // first zero byte, so it never reads past the length given.
        std::string const address(data ? data : "", data ? strnlen(data, static_cast<size_t>(std::max(length, 0))) : 0);
        // The address ends at the reply's first separator; a reply without one starts nothing.
        std::string const lobby = address.substr(0, address.find('|'));
        if (lobby.empty()) {
            sys::println("QuorixManager: the service named no lobby server");
            SetOnlineSubState(SubState::SERVICE_ERROR);
            return;
        }
        ConnectToLobby(lobby);
        if (m_hooks.onlineIdentity)
            m_hooks.onlineIdentity(GetCountryIndex(m_user->getCountry()), m_userName);
        return;
    }
    case online::QuorixFunction::RETRIEVE_PASSWORD:
        if (m_hooks.showBox)
            m_hooks.showBox("menu_multiplayererrormessagebox", 52);
        // From here on replies other than the configuration's are ignored until StartMenuLogin
        // clears the flag. It is set after the box has been requested.
        m_inactive = true;
        return;
    case online::QuorixFunction::GET_USER_AVATAR:
    case online::QuorixFunction::DOWNLOAD_USER_AVATAR:
        if (m_hooks.avatarReply)
            m_hooks.avatarReply(functionId, true);
        return;
    case online::QuorixFunction::GET_MESSAGE_COUNT:
        m_user->sendGetPromoRss("1", 2, -1, "en");
        return;
    case online::QuorixFunction::GET_USER_INFO:
        // The login has been accepted by now, so a mistyped password does not replace the saved
        // one.
        SaveProfile();
        m_user->sendGetOnlineUserCount();
        return;
    case online::QuorixFunction::HIGH_SCORE:
    case online::QuorixFunction::RANK_GET:
        SetOnlineSubState(SubState::LEADERBOARD_RANKS);
        return;
    case online::QuorixFunction::RANK_AROUND_PLAYER:
        SetOnlineSubState(SubState::LEADERBOARD_PAGE);
        return;
    case online::QuorixFunction::GET_ONLINE_USER_COUNT:
        m_message->SendGetMessageCount(-1, 1);
        return;
    default:
        return;
    }
}

// The default case records the error and shows it. Failed avatar and score requests go to their
// hooks and change neither the state nor m_pendingError, so a box follows them only if an earlier
// error is still pending.
void QuorixManager::OnRequestFailure(int functionId, int errorCode)
{
    sys::println("QuorixManager: request %d failed with %d", functionId, errorCode);
    if (functionId == online::QuorixFunction::SERVER_CONFIG) {
        // This code is handled like a successful reply. The null data does no harm, as that branch
        // takes the minimum version from the configuration class and does not look at data.
        if (errorCode == 101)
            OnRequestSuccess(online::QuorixFunction::SERVER_CONFIG, nullptr, 0);
        return;
    }
    if (m_inactive)
        return;
    switch (functionId) {
    case online::QuorixFunction::RETRIEVE_PASSWORD:
        if (errorCode == Error::SERVICE_REFUSED) {
            // DisplayError looks at m_pendingError as well as at its argument, so the error is set
            // for the call and cleared afterwards. m_inactive has to come last, because
            // DisplayError returns at once when it is set.
            m_pendingError = Error::SERVICE_REFUSED;
            DisplayError(Error::SESSION_ENDED);
            m_pendingError = 0;
            m_inactive = true;
        }
        return;
    case online::QuorixFunction::SCORE_UPLOAD:
        if (m_hooks.scoreUploadFailed)
            m_hooks.scoreUploadFailed();
        break;
    case online::QuorixFunction::GET_USER_AVATAR:
    case online::QuorixFunction::DOWNLOAD_USER_AVATAR:
        if (m_hooks.avatarReply)
            m_hooks.avatarReply(functionId, false);
        break;
    default:
        SetOnlineSubState(SubState::SERVICE_ERROR);
        m_pendingError = errorCode;
        break;
    }
    if (m_pendingError != 0)
        DisplayError(m_pendingError);
}

// Replaces any earlier lobby client with a new one that reports to this manager. The connection's
// success arrives in OnMPEstablishConnectionSuccess, which sends the lobby login.
void QuorixManager::ConnectToLobby(std::string const& address)
{
    std::string url = "socket://" + address;
    m_lobbyClient = std::make_unique<online::VNQuorixMPLobby>(this, url.data());
    std::memcpy(m_lobbyClient->m_name, m_userName, strnlen(m_userName, kNameSize - 1));
    std::memcpy(m_lobbyClient->m_country, m_country, strnlen(m_country, sizeof m_lobbyClient->m_country - 1));
    SetOnlineSubState(SubState::BUSY);
    m_lobbyClient->mpSendEstablishConnection();
}

// Decides whether an error gets a box now, waits or is dropped. Outside a match the first one is
// shown. During a match, codes that KeptDuringMatch accepts stay in m_pendingError. In the
// remaining cases the pending error is cleared, unless this player hosts a match with clients.
// Some of the checks read m_pendingError and not code, so callers set it before calling.
void QuorixManager::DisplayError(int code)
{
    if (m_inactive)
        return;
    if (m_pendingError == Error::REQUEST_TIMED_OUT || m_pendingError == Error::PROFILE_PART_MISSING ||
        m_pendingError == Error::LOBBY_NOT_SHOWN) {
        m_pendingError = 0;
        return;
    }
    if (m_errorBoxShown && m_pendingError == Error::SHOWN_BEFORE)
        return;
    bool const matchRunning = m_hooks.matchRunning && m_hooks.matchRunning();
    if (!matchRunning && !m_errorBoxShown) {
        bool const message = Error::IsNotice(code);
        sys::println("QuorixManager: %s %d shown", message ? "notice" : "error", code);
        if (m_hooks.showBox)
            m_hooks.showBox(message ? "menu_multiplayermessagebox" : "menu_multiplayererrormessagebox", code);
        // While this flag is set no further box is opened, so errors that follow one another do
        // not stack up.
        m_errorBoxShown = true;
        m_pendingError = 0;
        return;
    }
    if (matchRunning && !m_errorBoxShown) {
        if (Error::KeptDuringMatch(code)) {
            // The gameplay's error check shows it once the match can.
            m_pendingError = code;
            return;
        }
    }
    if (!(m_hooks.hostWithClients && m_hooks.hostWithClients()))
        m_pendingError = 0;
}

// Takes the settings from the hook. Without a hook an empty text is sent, not nothing at all.
void QuorixManager::SendLobbyParameters()
{
    std::string const settings = m_hooks.matchSettingsText ? m_hooks.matchSettingsText() : std::string();
    SendLobbyParameters(settings.c_str());
}

// The text is cut to 127 characters, which leaves room for the closing zero. The same text goes
// out both as parameter 0 and as the message's own text.
void QuorixManager::SendLobbyParameters(char const* settings)
{
    if (!m_lobbyClient || !settings)
        return;
    char text[128] = {};
    std::memcpy(text, settings, strnlen(settings, sizeof text - 1));
    online::CLobbyParameterAndQuery parameters;
    parameters.SetParameterValue(0, text);
    m_lobbyClient->mpSendSetGameParameter(text, static_cast<int>(std::strlen(text)), &parameters);
}

// Returns copies made under the lock, so the caller can go through them without holding it while
// lobby messages change the room.
std::vector<_PLAYER> QuorixManager::Players()
{
    vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
    std::vector<_PLAYER> out;
    for (auto const& p : m_players)
        out.push_back(*p);
    return out;
}

// The text is "0" when the player is ready and "1" when not, the reverse of the flag.
std::string QuorixManager::ReadyParameter() const
{
    return std::to_string(m_ready ? 0 : 1);
}

using online::ReadBlob;
using online::ReadText;

// Reads name, rank, status and parameter in the order they have in the packet. Each read stands
// before "&& ok", so a failed field does not skip the ones after it. The rank is cut to 7
// characters.
bool QuorixManager::ReadPlayer(online::DataPacket* p, _PLAYER& player)
{
    bool ok = ReadText(p, player.name);
    ok = ReadText(p, player.rank) && ok;
    player.rank = player.rank.substr(0, 7);
    ok = p->getByte(player.status) != 0 && ok;
    ok = ReadText(p, player.parameter) && ok;
    return ok;
}

// The caller must hold m_playersMutex for as long as it uses the pointer, since the list owns the
// player. The comparison is case-sensitive, and of two equal names the first is found.
_PLAYER* QuorixManager::FindPlayer(std::string const& name)
{
    for (auto const& p : m_players)
        if (p->name == name)
            return p.get();
    return nullptr;
}

// Appends the packet's players to the list; the caller holds m_playersMutex and has emptied the
// list. Reading stops at the first damaged entry and keeps those before it. The joined room then
// supplies the lobby id and the master's name.
void QuorixManager::ReadPlayers(online::DataPacket* packet, bool ignoreCase)
{
    int count = 0;
    packet->getInt(count);
    // No room holds more than a match: a larger count is read no further than that.
    for (int i = 0; i < count && static_cast<size_t>(i) < kMaxRoomPlayers; ++i) {
        auto player = std::make_unique<_PLAYER>();
        if (!ReadPlayer(packet, *player))
            break;
        bool const own = ignoreCase ? strcasecmp(player->name.c_str(), m_userName) == 0
                                    : std::strcmp(player->name.c_str(), m_userName) == 0;
        // The pointer stays valid after the move below: moving the unique_ptr, or growing the
        // vector, does not move the player itself.
        if (own)
            m_ownPlayer = player.get();
        m_players.push_back(std::move(player));
    }
    if (count > 0 && m_joinedRoom) {
        m_currentLobbyId = m_joinedRoom->id;
        std::memset(m_roomMasterName, 0, sizeof m_roomMasterName);
        std::memcpy(m_roomMasterName, m_joinedRoom->name.data(), std::min(m_joinedRoom->name.size(), sizeof m_roomMasterName - 1));
    }
}

// Expects m_playersMutex to be held. Status 2 is the starting value that OnMPSetParamSuccess turns
// into 3. m_ownPlayer is taken before the move, which empties own.
void QuorixManager::AddOwnPlayer()
{
    auto own = std::make_unique<_PLAYER>();
    own->name = m_userName;
    own->rank = m_rankText;
    own->status = 2;
    own->parameter = ReadyParameter();
    m_ownPlayer = own.get();
    m_players.push_back(std::move(own));
}

// Outside a session the error ends in LOBBY_ERROR. Inside one the sub-state is kept and the client
// is asked to connect again before the error is displayed.
void QuorixManager::OnMPNetworkError(int code)
{
    if (m_inactive)
        return;
    if (SubState::IsOutsideSession(m_onlineSubState)) {
        SetOnlineSubState(SubState::LOBBY_ERROR);
        m_pendingError = code;
        DisplayError(code);
        return;
    }
    m_pendingError = code;
    if (m_lobbyClient)
        m_lobbyClient->mpSendEstablishConnection();
    DisplayError(code);
}

void QuorixManager::OnMPFunctionError(char* text, int code)
{
    if (m_inactive)
        return;
    SetOnlineSubState(SubState::LOBBY_ERROR);
    m_pendingError = code;
    m_errorText = text ? text : "";
    DisplayError(code);
}

// The lobby login takes a writable buffer, so the id is copied and closed with a zero; the length
// passed does not count that zero. The application's version stands in when m_gameVersion is
// empty.
void QuorixManager::OnMPEstablishConnectionSuccess()
{
    if (m_inactive || !m_lobbyClient)
        return;
    std::vector<char> userId(m_userId.begin(), m_userId.end());
    userId.push_back(0);
    m_lobbyClient->mpSendLobbyLogin(m_gameId, userId.data(), static_cast<int>(m_userId.size()), 0,
                                    m_gameVersion.empty() ? std::string(Application::GetVersion()) : m_gameVersion);
    SetOnlineSubState(SubState::BUSY);
}

// Finishes leaving the lobby by logging out of the service as well. This may run inside the lobby
// client's own step, from Update. The closing Update(0) gives the other components a step at once
// without advancing the friend countdown.
void QuorixManager::OnMPDisconnectSuccess()
{
    m_sessionEnded = false;
    // The client allows being deleted here: this is the last thing it does in its step.
    m_lobbyClient.reset();
    if (m_login && m_login->IsLoggedIn()) {
        m_login->SendLogout();
        if (m_hooks.loggedOut)
            m_hooks.loggedOut();
    }
    if (m_onlineProfile)
        m_onlineProfile->Cancel();
    Update(0);
}

// Reads two texts and keeps the second as the player's rank. If a login was requested, the
// player's profile is fetched next, after cancelling a request still under way. A lobby login that
// nobody is waiting for is answered by disconnecting.
void QuorixManager::OnMPLoginSuccess(online::DataPacket* packet)
{
    if (m_inactive || packet == nullptr)
        return;
    std::string dropped, rank;
    ReadText(packet, dropped);
    ReadText(packet, rank);
    std::memset(m_rankText, 0, sizeof m_rankText);
    std::memcpy(m_rankText, rank.data(), std::min(rank.size(), sizeof m_rankText - 1));
    if (m_loginRequested) {
        SetOnlineSubState(SubState::IDLE);
        if (m_hooks.invalidateOnlineProfile)
            m_hooks.invalidateOnlineProfile();
        if (m_onlineProfile) {
            if (m_onlineProfile->IsBusy())
                m_onlineProfile->Cancel();
            m_onlineProfile->GetMyProfileData();
        }
    } else if (m_lobbyClient) {
        m_lobbyClient->mpSendDisconnect();
    }
}

// Has an effect only while a create request is pending; otherwise the flag is cleared and nothing
// is left later.
void QuorixManager::LeaveRoomOnceCreated()
{
    m_leaveOnceCreated = m_lobbyClient && m_lobbyClient->m_pending == online::VNQuorixMPLobby::kCreateLobby;
}

void QuorixManager::OnMPCreateSessionSuccess(online::DataPacket* packet)
{
    // The player is no longer waiting for this room: it is left at once and never entered.
    if (m_leaveOnceCreated) {
        m_leaveOnceCreated = false;
        if (m_lobbyClient)
            m_lobbyClient->mpSendLeaveLobby();
        return;
    }
    if (m_inactive || packet == nullptr)
        return;
    m_roomList->Activate(false);
    {
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        m_players.clear();
        m_ownPlayer = nullptr;
        AddOwnPlayer();
    }
    std::memcpy(m_roomMasterName, m_userName, sizeof m_roomMasterName);
    packet->getInt(m_currentLobbyId);
    if (m_lobbyClient)
        m_lobbyClient->mpSendSetPlayerStatus(3);
    SetOnlineSubState(SubState::IN_ROOM);
}

void QuorixManager::OnMPListSessionSuccess(online::DataPacket* packet, online::LobbyVersion)
{
    if (m_inactive)
        return;
    m_roomList->OnMPListSessionSuccess(packet);
    SetOnlineSubState(SubState::ROOM_LIST);
}

// Fills the player list from the reply, matching the own name without regard to case. The room is
// remembered as the last lobby only when at least one player was read. When m_stayInRoom is not
// set, the room is left again straight after joining.
void QuorixManager::OnMPJoinSessionSuccess(online::DataPacket* packet)
{
    if (m_inactive || packet == nullptr)
        return;
    m_roomList->Activate(false);
    {
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        m_ownPlayer = nullptr;
        m_players.clear();
        ReadPlayers(packet, true);
    }
    if (!m_players.empty() && m_joinedRoom)
        Application::SetLastLobby(m_joinedRoom->id);
    if (m_lobbyClient)
        m_lobbyClient->mpSendSetPlayerStatus(3);
    SetOnlineSubState(SubState::IN_ROOM);
    if (!m_stayInRoom && m_lobbyClient)
        m_lobbyClient->mpSendLeaveLobby();
}

void QuorixManager::OnMPLeaveSessionSuccess()
{
    SetOnlineSubState(SubState::LEFT_ROOM);
}

void QuorixManager::OnMPKickOutPlayerSuccess()
{
    {
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        if (m_ownPlayer != nullptr) {
            // The name is copied because the erase below destroys the player that m_ownPlayer
            // points to, while the comparison still needs it.
            std::string const own = m_ownPlayer->name;
            m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                           [&](auto const& p) { return p->name == own; }),
                            m_players.end());
            m_ownPlayer = nullptr;
        }
    }
    SetOnlineSubState(SubState::IN_ROOM);
}

// GAME_ANNOUNCED is the state the MATCH_HOST message waits for; without it the host's address
// would be ignored.
void QuorixManager::OnMPStartGameSuccess(online::DataPacket*)
{
    if (m_inactive)
        return;
    m_roomList->Activate(false);
    SetOnlineSubState(SubState::GAME_ANNOUNCED);
}

// Applies the server's confirmation to the own entry. A confirmed status switches between 2 and 3,
// and on the change to 3 the room's master also launches the game. Without an own entry there is
// nothing to update.
void QuorixManager::OnMPSetParamSuccess(int param)
{
    vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
    if (m_ownPlayer == nullptr)
        return;
    if (param == online::LobbyMessage::USER_PARAMETER_SET) {
        m_ownPlayer->parameter.clear();
    } else if (param == online::LobbyMessage::PLAYER_STATUS_SET) {
        if (m_ownPlayer->status == 2) {
            m_ownPlayer->status = 3;
            if (m_lobbyClient && m_lobbyClient->mpIsMaster())
                m_lobbyClient->mpSendLaunchLobbyGame();
        } else if (m_ownPlayer->status == 3) {
            m_ownPlayer->status = 2;
        }
    }
}

// Handles what the server sends unasked. Fields must be read in packet order, even those that are
// not used, because each read moves the packet on.
void QuorixManager::OnMPProcessPushMessages(online::DataPacket* packet, int id)
{
    if (packet == nullptr)
        return;
    switch (id) {
    case online::LobbyMessage::MEMBER_JOINED:
    case online::LobbyMessage::MEMBER_JOINED_TOO: {
        auto player = std::make_unique<_PLAYER>();
        if (!ReadPlayer(packet, *player))
            return;
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        // A room holds a match's players at most: a server that announces more is not followed.
        if (m_players.size() < kMaxRoomPlayers)
            m_players.push_back(std::move(player));
        return;
    }
    case online::LobbyMessage::MEMBER_LEFT:
    case online::LobbyMessage::MEMBER_LEFT_TOO: {
        std::string master, leaving;
        ReadText(packet, master);
        ReadText(packet, leaving);
        // Kept because the member's name buffer is overwritten below, while both hooks depend on
        // comparing the old master with the new one. kickOutPlayer runs before that change and
        // hostChanged after it.
        std::string const oldMaster = m_roomMasterName;
        if (master != oldMaster && m_hooks.kickOutPlayer && m_hooks.matchRunning && m_hooks.matchRunning())
            m_hooks.kickOutPlayer(oldMaster);
        std::memset(m_roomMasterName, 0, sizeof m_roomMasterName);
        std::memcpy(m_roomMasterName, master.data(), std::min(master.size(), sizeof m_roomMasterName - 1));
        if (m_lobbyClient && !m_lobbyClient->mpIsMaster() && master == m_userName)
            m_lobbyClient->m_master = true;
        // Only a real change is announced: a player leaving under the same host is not one. The
        // new master's name says whether this player hosts (the lobby's master flag is never
        // taken back from a former host).
        if (master != oldMaster && m_hooks.hostChanged && m_hooks.matchRunning && m_hooks.matchRunning())
            m_hooks.hostChanged(master == m_userName, m_roomMasterName);
        if (m_hooks.refreshLobby)
            m_hooks.refreshLobby();
        // Locked only after the hooks have run, so a hook that calls Players() does not find the
        // mutex held by this case.
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        if (leaving == m_userName) {
            m_players.clear();
            m_ownPlayer = nullptr;
            SetOnlineSubState(SubState::LEFT_ROOM);
            // Only the room is left: the client stays connected and goes back to its logged-in
            // state.
            if (m_lobbyClient)
                m_lobbyClient->m_state = online::VNQuorixMPLobby::kLoggedIn;
            return;
        }
        m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                       [&](auto const& p) { return p->name == leaving; }),
                        m_players.end());
        return;
    }
    case online::LobbyMessage::GAME_PARAMETER_CHANGED: {
        std::string const blob = ReadBlob(packet);
        m_parameterChanged = true;
        std::snprintf(m_statusText, sizeof m_statusText, "change Game Param to %s", blob.c_str());
        return;
    }
    case online::LobbyMessage::USER_PARAMETER_CHANGED:
    case online::LobbyMessage::MEMBER_STATUS_CHANGED: {
        std::string name, dropped;
        ReadText(packet, name);
        // The second text is not used, but it has to be read to reach the parameter or status
        // behind it.
        ReadText(packet, dropped);
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        _PLAYER* player = FindPlayer(name);
        if (id == online::LobbyMessage::USER_PARAMETER_CHANGED) {
            std::string const blob = ReadBlob(packet);
            if (player)
                player->parameter = blob;
        } else {
            unsigned char status = 0;
            if (packet->getByte(status) && player)
                player->status = status;
        }
        return;
    }
    case online::LobbyMessage::GAME_LAUNCHED:
        SetOnlineSubState(SubState::GAME_ANNOUNCED);
        return;
    case online::LobbyMessage::MEMBER_UPDATED: {
        auto player = std::make_unique<_PLAYER>();
        if (!ReadPlayer(packet, *player))
            return;
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        // A known player is overwritten in place, so m_ownPlayer stays valid when the update
        // concerns this player. An unknown one is added while there is room.
        if (_PLAYER* known = FindPlayer(player->name))
            *known = *player;
        else if (m_players.size() < kMaxRoomPlayers)
            m_players.push_back(std::move(player));
        return;
    }
    case online::LobbyMessage::MATCH_HOST: {
        // Moving on to JOINING_HOST also makes a repeated announcement do nothing, so the match is
        // not started twice.
        if (m_onlineSubState != SubState::GAME_ANNOUNCED)
            return;
        SetOnlineSubState(SubState::JOINING_HOST);
        std::string host;
        ReadText(packet, host);
        short ignored = 0, port = 0;
        packet->getShort(ignored);
        packet->getShort(port);
        int lobbyId = 0;
        packet->getInt(lobbyId);
        // Allocated with new[] because TransToIp deletes this array and puts another, or null, in
        // its place.
        char* address = new char[host.size() + 1];
        std::memcpy(address, host.c_str(), host.size() + 1);
        TransToIp(address);
        // Nothing else answers at the announced address: the room's master hosts the match
        // there and the other players reach it as clients.
        bool const master = m_lobbyClient && m_lobbyClient->mpIsMaster();
        // The match starts only when the host's name resolved and the message is about the current
        // room. The port was read as a signed short, and the cast restores values above 32767:
        // -25536 becomes 40000. The address is deleted right after the call, so the hook must copy
        // what it wants to keep.
        if (address != nullptr && lobbyId == m_currentLobbyId && m_hooks.startNetCommunication)
            m_hooks.startNetCommunication(address, static_cast<unsigned short>(port), master);
        delete[] address;
        return;
    }
    case online::LobbyMessage::AUTOMATIC_MATCH_FOUND: {
        packet->getInt(m_currentLobbyId);
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        // Clearing the list destroys the old own entry; AddOwnPlayer then points m_ownPlayer at
        // the new one, all under the same lock.
        m_players.clear();
        AddOwnPlayer();
        return;
    }
    case online::LobbyMessage::SERVER_NOTICE: {
        std::string text;
        ReadText(packet, text);
        // Set before the call below, which does nothing while inactive, so the end of the session
        // is recorded either way.
        m_sessionEnded = true;
        OnMPFunctionError(text.data(), Error::LOBBY_GONE);
        return;
    }
    default:
        return;
    }
}

// Rebuilds the player list after a return to the room, here comparing the own name with exact
// case. Without enter only the list is refreshed and the sub-state stays as it is.
void QuorixManager::OnMPRejoinLobbySuccess(online::DataPacket* packet, bool enter)
{
    if (m_inactive || packet == nullptr)
        return;
    m_roomList->Activate(false);
    {
        vnf::LockGuard<vnf::Mutex> lock(m_playersMutex);
        m_players.clear();
        m_ownPlayer = nullptr;
        ReadPlayers(packet, false);
    }
    if (enter)
        SetOnlineSubState(SubState::IN_ROOM);
}

// Any failure switches the room list off, but only START_REFUSED changes the sub-state.
void QuorixManager::OnMPStartGameFailed(int code)
{
    if (m_inactive)
        return;
    m_roomList->Activate(false);
    if (code == Error::START_REFUSED)
        SetOnlineSubState(SubState::START_REFUSED);
}

// A request that was accepted or is still waiting counts as idle; other codes leave the sub-state
// alone.
void QuorixManager::OnMPAutoMatchRequeset(int code)
{
    if (m_inactive)
        return;
    if (code == Error::NONE || code == Error::AUTOMATCH_WAITING)
        SetOnlineSubState(SubState::IDLE);
}

void QuorixManager::OnMPAutoMatchRequesetCancel()
{
    if (m_inactive)
        return;
    SetOnlineSubState(SubState::LEFT_ROOM);
}
