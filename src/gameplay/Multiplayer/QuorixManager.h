#pragma once
// The game's side of the online player service: for now the saved login, version texts,
// country codes and the host look-up of the online transport.
//
// The saved login ("profile.sav", 64 bytes) keeps its layout, but never the password in the
// clear: when the player asks to be remembered, the password field holds the password
// encrypted (AES-256-CTR) under a per-user key kept in a separate key file outside the save
// folder, together with the nonce of the last save and a MAC over the field. Without that key
// file, or when the MAC disagrees, the password comes back empty and the player types it again.
// Both files are written atomically and readable only by their user.
#include <cstdint>
#include <functional>
#include <string>

// True when the text holds at least one letter.
bool HasChar(char const* text);

class QuorixManager {
public:
    static constexpr int kNameSize = 16;
    static constexpr size_t kProfileSize = 64;
    static constexpr char const* kProfileName = "profile.sav";
    static constexpr char const* kProfileHeader = "_VNLive_Profile_Head_V_0.0.0.1";
    static constexpr size_t kProfileHeaderSize = 31;
    static constexpr char const* kKeyFileName = "login.key";
    static constexpr int kCountryCount = 86;

    static QuorixManager* Singleton;
    // Where "profile.sav" lives ("": the application's save folder) and where the key file
    // lives ("": the user's configuration folder).
    static std::string s_profileFolder;
    static std::string s_keyFolder;
    // Resolves a host name to an IPv4 address (network byte order); tests replace it.
    using Resolver = std::function<bool(char const* host, uint32_t& address)>;
    static Resolver s_resolve;

    QuorixManager();
    ~QuorixManager();
    QuorixManager(QuorixManager const&) = delete;
    QuorixManager& operator=(QuorixManager const&) = delete;

    bool LoadProfile();
    bool SaveProfile();

    static int32_t VersionStrToNumber(char const* text);
    bool IsVersionUpToDate() const;
    static int32_t GetCountryIndex(char const* code);
    // Replaces the host text by its dotted IPv4 address (a new 128-byte text), or by null.
    static void TransToIp(char*& host);

    static std::string ProfilePath();
    static std::string KeyPath();

    char m_userName[kNameSize] = {};
    uint8_t m_remember = 0;
    char m_password[kNameSize] = {};
    // The game's version and the lowest the server still accepts.
    std::string m_gameVersion;
    std::string m_minGameVersion;
};
