/*
 * Asks a locate server over HTTP where a named service lives. StartDiscoveryRequest starts the
 * GET, and the caller then polls GetServiceUrl, which returns null while it runs or after it
 * failed.
 */
#include "vnwebtools/concord/Orrery.h"

#include "vnwebtools/VnWebTools.h"

namespace vnconcord {

Orrery::Orrery(CreationSettings const& settings) : m_settings(settings)
{
    vnwt::VnWebTools::GetInstance()->Grab();
}

Orrery::~Orrery()
{
    // Cancelled first, because ReleaseConnection only gives back a reference and does not stop a
    // transfer.
    if (m_connection)
        m_connection->CancelRequest();
    ReleaseConnection();
    // Dropped last, as the lines above still need the facade.
    vnwt::VnWebTools::GetInstance()->Drop();
}

void Orrery::ReleaseConnection()
{
    if (m_connection)
        vnwt::VnWebTools::GetInstance()->DestroyUrlConnection(m_connection);
    m_connection = nullptr;
}

bool Orrery::StartDiscoveryRequest(char const* service)
{
    m_serviceAddress.clear();
    if ((!service && m_settings.serviceName.empty()) || m_settings.address.empty())
        return false;
    // A given service is asked for this once and not stored.
    std::string url = "http://" + m_settings.address + "/locate/" + (service ? service : m_settings.serviceName);
    return StartServiceGet(m_connection, vnwt::UrlConnection::CreationSettings(), url);
}

int32_t Orrery::GetState()
{
    m_state = RefreshServiceState(m_state, m_connection);
    return m_state;
}

char const* Orrery::GetServiceUrl()
{
    int32_t state = GetState();
    if (state == SERVICE_RUNNING || state == SERVICE_FAILED)
        return nullptr;
    // The body is copied once and the connection released. The state is set back by hand because
    // RefreshServiceState keeps SERVICE_DONE; later calls then return the stored text.
    if (state == SERVICE_DONE) {
        ReadOkBody(m_connection, m_serviceAddress);
        ReleaseConnection();
        m_state = SERVICE_IDLE;
    }
    return m_serviceAddress.c_str();
}

} // namespace vnconcord
