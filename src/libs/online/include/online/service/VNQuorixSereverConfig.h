#pragma once
// The service configuration: asked of the configuration endpoint before any other request
// (function 1), kept in a process-wide key/value table every component reads, saved to
// "serverConfig.sav" beside the saved games and read back from it when the request fails. The
// shipped "oconf.bar" gives the game identifier when the game supplies none.
#include "online/service/VNQuorixWebComponent.h"

#include <map>
#include <string>
#include <vector>

namespace online {

class VNQuorixSereverConfig : public VNQuorixWebComponent {
public:
    struct GameDate {
        int year = 0; // from 1900
        int day = 0;  // of the year, from 0
    };

    static unsigned m_webConfig_vgi;
    static char s_GameVersion[50];
    static std::map<std::string, std::string> s_urlMap;
    static bool s_isLoadConfig;
    static bool m_isConfigured;

    VNQuorixSereverConfig(char const* gameVersion, unsigned long vgi);

    void Update() override;
    int OnUpdateSuccess(int functionId) override;
    int OnUpdateFailure(int functionId) override;
    int LoadConfig() override;

    int SendGetServerConfig(int& result);
    int loadConfigFromLocal();
    int SaveServerConfig();
    bool isOutOfDate(int days) const;
    GameDate GetCachedDate() const { return m_cachedDate; }

    static char const* GetValue(char const* key);
    static char const* GetQuorixURL() { return GetValue("QuorixURL"); }
    static char const* GetPhpVer() { return GetValue("QuorixPHPVerNo"); }
    static char const* GetwebURLType() { return GetValue("type"); }
    static char const* GetQuorixMPURL() { return GetValue("QuorixMPURL"); }
    static char const* GetQuorixDWURL() { return GetValue("QuorixDWURL"); }
    static char const* GetGameMinVersion() { return GetValue("min"); }
    static char const* GetGameLatestVersion() { return GetValue("latest"); }
    static char const* GetExtraData() { return GetValue("extra_data"); }
    static char const* GetChatServer() { return GetValue("ChatServer"); }
    static char const* GetChatDomain() { return GetValue("ChatDomain"); }
    static char const* GetChatRoomDomain() { return GetValue("ChatRoomDomain"); }
    static unsigned GetVgi() { return m_webConfig_vgi; }
    static char const* GetGameVersion() { return s_GameVersion; }
    // Whether the table holds "QuorixURL", "type" and "QuorixPHPVerNo".
    static bool IsComplete();
    // Forgets everything loaded (a new session; tests).
    static void Reset();

    // The configuration endpoint's host (a setting; loopback unless the game names another).
    static void SetConfigHost(char const* host);

    // 1 and A.B.C[letter] as A*1000000 + B*10000 + C*100 (+ letter - 0x60); 0 when malformed.
    static int VerNumber2Int(int& out, std::string const& version);
    static void GetCurTimeDate(GameDate* date);
    // The key/value lines of a configuration text, by the common line rules.
    static std::vector<std::pair<std::string, std::string>> ReadLines(std::string const& text);
    // The whole of a file opened through the porting layer; false when it cannot be opened.
    static bool ReadFile(char const* name, std::string& text);

private:
    // key|value| pairs from the reply cursor; "configured" counts only for a success.
    void ReadPairs(bool success);

    GameDate m_cachedDate;
    GameDate m_currentDate;
};

} // namespace online
