/*
 * Fetches an asset, or the hash of an asset, over HTTPS. StartRequest remembers which of the two
 * was asked for, and GetHash and GetData answer only for their own kind. The connection is kept
 * after the transfer because it owns the received bytes; Purge lets it go.
 */
#include "vnwebtools/concord/Skarn.h"

#include "vnwebtools/Console.h"
#include "vnwebtools/VnWebTools.h"

namespace vnconcord {

Skarn::Skarn(CreationSettings const& settings) : m_settings(settings)
{
    vnwt::VnWebTools::GetInstance()->Grab();
}

Skarn::~Skarn()
{
    vnwt::VnWebTools* tools = vnwt::VnWebTools::GetInstance();
    if (m_connection) {
        // Dropping the reference alone would not stop a running transfer.
        m_connection->CancelRequest();
        tools->DestroyUrlConnection(m_connection);
    }
    tools->Drop();
}

bool Skarn::StartRequest(RequestType type, char const* name)
{
    // The old state and hash are cleared even if the request is then refused. RefreshServiceState
    // would otherwise keep reporting an earlier final state.
    m_state = SERVICE_IDLE;
    m_hash.clear();
    if ((!name && m_settings.assetName.empty()) || m_settings.address.empty())
        return false;
    // Unlike Orrery's service argument, a given name is stored and serves later calls that pass
    // null.
    if (name)
        m_settings.assetName = name;
    if (m_connection && m_connection->GetState() != vnwt::UrlConnection::STATE_IDLE)
        return false;
    // Stays REQUEST_NONE until the GET has started, so after a failed start both getters return
    // nothing.
    m_requestType = REQUEST_NONE;
    m_lastUrl = "https://" + m_settings.address + "/assets/" + m_settings.clientId + "/" + m_settings.assetName;
    if (type == REQUEST_HASH)
        m_lastUrl += "/hash";
    vnwt::Console::Print(vnwt::Console::LEVEL_VERBOSE, "Skarn request : %s", m_lastUrl.c_str());
    vnwt::UrlConnection::CreationSettings settings;
    settings.followRedirects = true;
    settings.caFile = m_settings.caFile;
    if (!StartServiceGet(m_connection, settings, m_lastUrl))
        return false;
    m_requestType = type;
    return true;
}

int32_t Skarn::GetState()
{
    m_state = RefreshServiceState(m_state, m_connection);
    return m_state;
}

char const* Skarn::GetHash()
{
    int32_t state = GetState();
    if (state == SERVICE_RUNNING || state == SERVICE_FAILED || m_requestType != REQUEST_HASH)
        return nullptr;
    // Copied again on each call while the state is done; an answer other than 200 leaves the hash
    // empty.
    if (state == SERVICE_DONE)
        ReadOkBody(m_connection, m_hash);
    return m_hash.c_str();
}

bool Skarn::GetData(void const*& data, unsigned& size)
{
    int32_t state = GetState();
    if (state == SERVICE_RUNNING || state == SERVICE_FAILED || m_requestType != REQUEST_DATA)
        return false;
    vnwt::UrlResponse* response = m_connection ? m_connection->GetUrlResponse() : nullptr;
    if (!response)
        return false;
    uint8_t const* bytes = nullptr;
    uint32_t length = 0;
    if (!response->GetData(bytes, length))
        return false;
    // Points into the response's own buffer without a copy, so it must not be used after Purge or
    // another request.
    data = bytes;
    size = length;
    return true;
}

void Skarn::Purge()
{
    // A running request is left alone, so the caller has to call again once it has ended.
    if (GetState() == SERVICE_RUNNING)
        return;
    m_requestType = REQUEST_NONE;
    m_state = SERVICE_IDLE;
    if (m_connection) {
        vnwt::VnWebTools::GetInstance()->DestroyUrlConnection(m_connection);
        m_connection = nullptr;
        m_hash.clear();
    }
}

} // namespace vnconcord
