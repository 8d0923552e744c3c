#pragma once
// Client of the asset service: fetches one asset's hash or data over HTTPS
// ("https://<address>/assets/<client id>/<name>[/hash]"); the owner polls GetState.
#include <cstdint>
#include <string>

#include "vnwebtools/concord/ServiceRequest.h"

namespace vnwt {
class UrlConnection;
}

namespace vnconcord {

class Skarn {
public:
    struct CreationSettings {
        CreationSettings(char const* address = nullptr, char const* clientId = nullptr,
                         char const* assetName = nullptr)
            : clientId(clientId ? clientId : ""), address(address ? address : ""),
              assetName(assetName ? assetName : "") {}

        std::string clientId;
        std::string address;
        std::string assetName;
        // Authorities to trust instead of the system's (PEM file); empty for the system's.
        std::string caFile;
    };

    enum RequestType : int32_t {
        REQUEST_NONE = 0,
        REQUEST_HASH = 1,
        REQUEST_DATA = 2,
    };

    explicit Skarn(CreationSettings const& settings);
    ~Skarn();
    Skarn(Skarn const&) = delete;
    Skarn& operator=(Skarn const&) = delete;

    bool StartHashRequest(char const* name) { return StartRequest(REQUEST_HASH, name); }
    bool StartDataRequest(char const* name) { return StartRequest(REQUEST_DATA, name); }
    bool StartRequest(RequestType type, char const* name);
    int32_t GetState();
    RequestType GetRequestType() const { return m_requestType; }
    char const* GetHash();
    bool GetData(void const*& data, unsigned& size);
    void Purge();
    // The URL of the last start (for diagnostics).
    std::string const& GetLastUrl() const { return m_lastUrl; }

private:
    int32_t m_state = SERVICE_IDLE;
    RequestType m_requestType = REQUEST_NONE;
    vnwt::UrlConnection* m_connection = nullptr;
    std::string m_hash;
    CreationSettings m_settings;
    std::string m_lastUrl;
};

} // namespace vnconcord
