/*
 * Fetches the service's configuration as key and value pairs and keeps them in a static map that
 * GetValue reads. SendGetServerConfig starts the request, Update polls it, and a complete reply is
 * stored and written to a cache file. If the request times out or the network fails, Update tries
 * that cache before it tells the observer. The map, the game version and the loaded flag are
 * shared by all instances, so once one has loaded the configuration, others send no request until
 * Reset.
 */
#include "online/service/VNQuorixSereverConfig.h"

#include "online/service/QuorixFunctionIds.h"

#include "online/LocalConfigFile.h"
#include "online/port/QRApi.h"
#include "online/port/SSEncDec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace online {

unsigned VNQuorixSereverConfig::m_webConfig_vgi = 0;
char VNQuorixSereverConfig::s_GameVersion[50] = {};
std::map<std::string, std::string> VNQuorixSereverConfig::s_urlMap;
bool VNQuorixSereverConfig::s_isLoadConfig = false;
bool VNQuorixSereverConfig::m_isConfigured = false;

namespace {

std::string g_configHost = "127.0.0.1";
constexpr int kMaxKey = 31;
constexpr int kMaxValue = 255;
constexpr char kCacheFile[] = "serverConfig.sav";
constexpr char kLocalFile[] = "oconf.bar";

} // namespace

// m_vgi has to be set before LoadConfig, which takes the number from the local file only when it
// is still 0. A version longer than 49 characters is cut to fit the buffer.
VNQuorixSereverConfig::VNQuorixSereverConfig(char const* gameVersion, unsigned long vgi)
{
    std::snprintf(s_GameVersion, sizeof s_GameVersion, "%s", gameVersion ? gameVersion : "");
    GetCurTimeDate(&m_currentDate);
    m_vgi = static_cast<unsigned>(vgi);
    m_webConfig_vgi = m_vgi;
    LoadConfig();
    m_phpVersion.clear();
    CreateHttp();
}

// LoadConfig copies the host into the service URL, so a change reaches only objects constructed,
// or configurations loaded, afterwards.
void VNQuorixSereverConfig::SetConfigHost(char const* host)
{
    g_configHost = host ? host : "127.0.0.1";
}

// Clears the shared state only; the host and the members of existing instances keep their values.
void VNQuorixSereverConfig::Reset()
{
    s_urlMap.clear();
    s_isLoadConfig = false;
    m_isConfigured = false;
    m_webConfig_vgi = 0;
    s_GameVersion[0] = 0;
}

// Returns an empty string, not null, for a null or unknown key. The pointer refers to the map's
// own text, so it goes stale when Reset or a new request clears the map.
char const* VNQuorixSereverConfig::GetValue(char const* key)
{
    auto const it = key ? s_urlMap.find(key) : s_urlMap.end();
    return it == s_urlMap.end() ? "" : it->second.c_str();
}

// Presence is enough as a test, because both places that fill the map skip empty values.
bool VNQuorixSereverConfig::IsComplete()
{
    return s_urlMap.count("QuorixURL") && s_urlMap.count("type") && s_urlMap.count("QuorixPHPVerNo");
}

// A file that opens but is empty counts as success with empty text; false means only that it could
// not be opened. The text is cut to the bytes actually read.
bool VNQuorixSereverConfig::ReadFile(char const* name, std::string& text)
{
    int const file = QR_API_FILE_OPEN(name, "rb");
    if (!file)
        return false;
    int const length = QR_API_FILE_GET_LENGTH(file);
    text.assign(static_cast<std::size_t>(length > 0 ? length : 0), 0);
    int const got = length > 0 ? QR_API_FILE_READ(text.data(), 1, length, file) : 0;
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    QR_API_FILE_CLOSE(file);
    return true;
}

std::vector<std::pair<std::string, std::string>> VNQuorixSereverConfig::ReadLines(std::string const& text)
{
    online::ConfigLines lines = online::ParseConfigLines(text);
    // Keys and values have bounds of their own.
    for (auto& [key, value] : lines) {
        key.resize(std::min(key.size(), static_cast<std::size_t>(kMaxKey)));
        value.resize(std::min(value.size(), static_cast<std::size_t>(kMaxValue)));
    }
    return lines;
}

// Returns 0 without setting a service URL if the local file cannot be opened. A VGI passed to the
// constructor wins over the file, and among several VGI lines the first non-zero one is taken.
int VNQuorixSereverConfig::LoadConfig()
{
    std::string text;
    if (!ReadFile(kLocalFile, text))
        return 0;
    for (auto const& [key, value] : ReadLines(text))
        if (key == "VGI" && m_vgi == 0)
            m_vgi = static_cast<unsigned>(QR_API_ATOI(value.c_str()));
    m_webConfig_vgi = m_vgi;
    SetServiceUrl((std::string("http://") + g_configHost + "/ope/ServerConfig.php").c_str());
    return 1;
}

// Accepts one or two digits in each of three parts plus an optional letter, which bounds the
// length to 5 through 9. "1.2.3" gives 1020300 and "1.2.3a" gives 1020301, so a larger number is a
// later version. On refusal out is left untouched.
int VNQuorixSereverConfig::VerNumber2Int(int& out, std::string const& v)
{
    if (v.size() < 5 || v.size() > 9)
        return 0;
    std::size_t i = 0;
    int parts[3] = {};
    for (int p = 0; p < 3; ++p) {
        int digits = 0;
        // Up to three digits are read so that a part such as "234" is noticed and refused below.
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && digits < 3) {
            parts[p] = parts[p] * 10 + (v[i] - '0');
            ++i;
            ++digits;
        }
        if (digits < 1 || digits > 2)
            return 0;
        if (p < 2) {
            if (i >= v.size() || v[i] != '.')
                return 0;
            ++i;
        }
    }
    int letter = 0;
    if (i < v.size()) {
        if (!std::isalpha(static_cast<unsigned char>(v[i])) || i + 1 != v.size())
            return 0;
        letter = v[i] - 0x60;
    }
    out = parts[0] * 1000000 + parts[1] * 10000 + parts[2] * 100 + letter;
    return 1;
}

void VNQuorixSereverConfig::GetCurTimeDate(GameDate* date)
{
    if (!date)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_yday from 0; the cache stores the same pair, so the two
    // dates compare directly.
    date->year = local.tm_year;
    date->day = local.tm_yday;
}

// With days 3 and a cached day 10, day 13 is still current and day 14 is not. A cache from an
// earlier year is out of date whatever days says, even just after New Year.
bool VNQuorixSereverConfig::isOutOfDate(int days) const
{
    return m_cachedDate.year < m_currentDate.year ||
           (m_cachedDate.year == m_currentDate.year && m_cachedDate.day + days < m_currentDate.day);
}

// A return of 0 means nothing was sent: result is -1 without a VGI and -2 without a usable
// version. A return of 1 comes with result 0 for a started request, or 1 if the configuration is
// already loaded, in which case no observer call follows.
int VNQuorixSereverConfig::SendGetServerConfig(int& result)
{
    if (m_vgi == 0) {
        result = -1;
        return 0;
    }
    int number = 0;
    if (s_GameVersion[0] == 0 || !VerNumber2Int(number, s_GameVersion)) {
        result = -2;
        return 0;
    }
    if (s_isLoadConfig) {
        result = 1;
        return 1;
    }
    // The pairs are added with emplace, which does not replace existing keys, so old values would
    // otherwise survive the new reply.
    s_urlMap.clear();
    char request[4096];
    std::snprintf(request, sizeof request, "f|%d|i|%u|v|%s|", 1, m_vgi, s_GameVersion);
    std::unique_ptr<char[]> blob(SSEncDec_String2Blob(request));
    std::string const query = std::string("b=") + (blob ? blob.get() : "");
    m_isPending = true;
    m_requestFunctionId = 1;
    m_requestStartTime = QR_API_GET_TIME();
    m_http->sendByGetWithNoVer(m_path.c_str(), query.c_str());
    result = 0;
    return 1;
}

void VNQuorixSereverConfig::Update()
{
    if (!m_isPending || !m_http)
        return;
    m_http->UpdateRequest();
    bool timedOut = false;
    if (m_http->IsInProgress()) {
        // The time limit applies to GET requests only; a POST in progress is left to finish.
        if (m_http->IsSendByPost() || QR_API_GET_TIME() - m_requestStartTime <= kTimeoutMs)
            return;
        timedOut = true;
    } else if (!m_http->IsErrorOccurred()) {
        // Cleared before parsing, so a request started from within the handlers stays marked as
        // pending.
        m_isPending = false;
        OnUpdateParse();
        return;
    }
    int const id = m_requestFunctionId;
    Cancel();
    if (!m_observer)
        return;
    // The cache stands in for a service that cannot be reached.
    if (id == 1 && loadConfigFromLocal())
        m_observer->OnRequestSuccess(1, nullptr, 0);
    else if (timedOut)
        m_observer->OnRequestTimeout(id);
    else
        m_observer->OnNetworkError();
}

// Reads pairs until an empty key. The first value of a repeated key stays, and empty values are
// skipped. On success "configured" sets its own flag and does not enter the map.
void VNQuorixSereverConfig::ReadPairs(bool success)
{
    char key[kTokenBytes];
    char value[kTokenBytes];
    while (*GetNextResponseToken(key, sizeof key)) {
        GetNextResponseToken(value, sizeof value);
        if (success && std::strcmp(key, "configured") == 0) {
            if (value[0])
                m_isConfigured = QR_API_ATOI(value) == 1;
            continue;
        }
        if (value[0])
            s_urlMap.emplace(key, value);
    }
}

int VNQuorixSereverConfig::OnUpdateSuccess(int functionId)
{
    if (functionId != QuorixFunction::SERVER_CONFIG)
        return VNQuorixWebComponent::OnUpdateSuccess(functionId);
    ReadPairs(true);
    // An incomplete reply leaves s_isLoadConfig false, so the next call asks the service again,
    // and nothing is written to the cache.
    if (!IsComplete()) {
        if (m_observer)
            m_observer->OnRequestFailure(1, 40);
        return 1;
    }
    s_isLoadConfig = true;
    SaveServerConfig();
    return VNQuorixWebComponent::OnUpdateSuccess(1);
}

int VNQuorixSereverConfig::OnUpdateFailure(int functionId)
{
    int const code = GetNextResponseIntToken();
    if (functionId == QuorixFunction::SERVER_CONFIG && code == 101)
        ReadPairs(false);
    if (m_observer)
        m_observer->OnRequestFailure(functionId, code);
    return 1;
}

// Fills only keys the map does not have yet and succeeds only if the result is complete. A Date of
// "5-35" is read as year 5 and day 35; without a dash the day is 0.
int VNQuorixSereverConfig::loadConfigFromLocal()
{
    if (s_isLoadConfig)
        return 1;
    std::string text;
    if (!ReadFile(kCacheFile, text))
        return 0;
    for (auto const& [key, value] : ReadLines(text)) {
        if (key == "VGI")
            continue;
        if (key == "Date") {
            std::size_t const dash = value.find('-');
            m_cachedDate.year = QR_API_ATOI(value.substr(0, dash).c_str());
            m_cachedDate.day = dash == std::string::npos ? 0 : QR_API_ATOI(value.substr(dash + 1).c_str());
            continue;
        }
        if (!value.empty())
            s_urlMap.emplace(key, value);
    }
    if (!IsComplete())
        return 0;
    s_isLoadConfig = true;
    return 1;
}

int VNQuorixSereverConfig::SaveServerConfig()
{
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %s\r\n%s: %u\r\n%s: %d-%d\r\n", "GameVer", s_GameVersion, "VGI",
                  m_webConfig_vgi, "Date", m_currentDate.year, m_currentDate.day);
    text += line;
    for (auto it = s_urlMap.rbegin(); it != s_urlMap.rend(); ++it) {
        // A line is kept whole or not at all: a cut value would read back wrong.
        int const n = std::snprintf(line, sizeof line, "%s: %s\r\n", it->first.c_str(), it->second.c_str());
        if (n > 0 && n < static_cast<int>(sizeof line))
            text += line;
    }
    // Written beside and renamed over, so a kill mid-write leaves the old cache or the new one.
    int const file = QR_API_FILE_OPEN("serverConfig.sav.tmp", "wb");
    if (!file)
        return 0;
    bool const written = QR_API_FILE_WRITE(text.data(), 1, static_cast<int>(text.size()), file) ==
                         static_cast<int>(text.size());
    // Closed before the result is tested, so the handle is released on a short write too, and the
    // rename is then skipped.
    QR_API_FILE_CLOSE(file);
    if (!written)
        return 0;
    return QR_API_FILE_RENAME("serverConfig.sav.tmp", kCacheFile) ? 1 : 0;
}

} // namespace online
