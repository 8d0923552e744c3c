#pragma once
// Client of the discovery service: asks "http://<address>/locate/<service>" where a service
// lives; the body of a 200 reply is the answer. The owner polls GetState.
#include <cstdint>
#include <string>

#include "vnwebtools/concord/ServiceRequest.h"

namespace vnwt {
class UrlConnection;
}

namespace vnconcord {

class Orrery {
public:
    // The deployment's discovery hosts; they resolve nowhere until a deployment names them.
    static constexpr char const* kBetaAddress = "discovery-beta.vexmoor.invalid:20000";
    static constexpr char const* kProductionAddress = "discovery.vexmoor.invalid:20000";

    struct CreationSettings {
        CreationSettings(char const* serviceName = nullptr, bool beta = false)
            : betaEnvironment(beta), address(beta ? kBetaAddress : kProductionAddress),
              serviceName(serviceName ? serviceName : "") {}

        bool betaEnvironment;
        std::string address;
        std::string serviceName;
    };

    explicit Orrery(CreationSettings const& settings);
    ~Orrery();
    Orrery(Orrery const&) = delete;
    Orrery& operator=(Orrery const&) = delete;

    bool StartDiscoveryRequest(char const* service);
    int32_t GetState();
    char const* GetServiceUrl();

private:
    void ReleaseConnection();

    int32_t m_state = SERVICE_IDLE;
    vnwt::UrlConnection* m_connection = nullptr;
    std::string m_serviceAddress;
    CreationSettings m_settings;
};

} // namespace vnconcord
