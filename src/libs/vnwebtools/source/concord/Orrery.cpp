/*
 * Runs one lookup at a time over a connection that is created on demand. A start clears the old
 * answer, polling follows the connection, and reading the finished result stores the address,
 * gives the connection back and returns the client to idle.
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
    // The request is cancelled and its connection destroyed before Drop, while this object still
    // holds its grab on the web tools that own the destroy call.
    if (m_connection)
        m_connection->CancelRequest();
    ReleaseConnection();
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
    vnwt::VnWebTools* tools = vnwt::VnWebTools::GetInstance();
    // A connection that is not idle is refused, but the previous address has already been cleared
    // by then.
    if (m_connection && m_connection->GetState() != vnwt::UrlConnection::STATE_IDLE)
        return false;
    if (!m_connection) {
        m_connection = tools->CreateUrlConnection();
        if (!m_connection)
            return false;
    }
    vnwt::UrlRequest* request = tools->CreateUrlRequest();
    if (!request)
        return false;
    std::string url = "http://" + m_settings.address + "/locate/" + (service ? service : m_settings.serviceName);
    request->SetUrl(url.c_str(), 0);
    m_connection->AttachRequest(request, nullptr);
    tools->DestroyUrlRequest(request);
    return m_connection->StartRequest();
}

int32_t Orrery::GetState()
{
    m_state = RefreshServiceState(m_state, m_connection);
    return m_state;
}

char const* Orrery::GetServiceUrl()
{
    int32_t state = GetState();
    // Null means running or failed. A finished request without a usable body gives an empty string
    // instead, because the start cleared the address.
    if (state == SERVICE_RUNNING || state == SERVICE_FAILED)
        return nullptr;
    if (state == SERVICE_DONE) {
        vnwt::UrlResponse* response = m_connection ? m_connection->GetUrlResponse() : nullptr;
        if (response && response->GetResponseCode() == 200) {
            std::string body = response->GetBodyText();
            if (!body.empty())
                m_serviceAddress = body;
        }
        ReleaseConnection();
        m_state = SERVICE_IDLE;
    }
    // The pointer refers to the member string, so the next start invalidates its contents.
    return m_serviceAddress.c_str();
}

} // namespace vnconcord
