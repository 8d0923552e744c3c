/*
 * Steps shared by Orrery and Skarn: start a GET, turn the connection's condition into a service
 * state, and read the answer. The caller keeps the connection pointer and the last state and
 * passes them in.
 */
#include "vnwebtools/concord/ServiceRequest.h"

#include "vnwebtools/VnWebTools.h"

namespace vnconcord {

int32_t RefreshServiceState(int32_t state, vnwt::UrlConnection* connection)
{
    // A final state sticks until the caller resets it, even after the connection is gone.
    if (state == SERVICE_DONE || state == SERVICE_FAILED)
        return state;
    if (!connection)
        return SERVICE_IDLE;
    switch (connection->GetState()) {
    case vnwt::UrlConnection::STATE_RUNNING:
        return SERVICE_RUNNING;
    case vnwt::UrlConnection::STATE_FAILED:
        return SERVICE_FAILED;
    default: {
        vnwt::UrlResponse* response = connection->GetUrlResponse();
        if (!response)
            return SERVICE_IDLE;
        // Redirect codes count as done too: 200 and 304 give SERVICE_DONE, while 404 or a code of
        // 0 gives SERVICE_FAILED.
        bool done = response->IsSuccess() && response->GetResponseCode() > 0 && response->GetResponseCode() < 400;
        return done ? SERVICE_DONE : SERVICE_FAILED;
    }
    }
}

bool StartServiceGet(vnwt::UrlConnection*& connection, vnwt::UrlConnection::CreationSettings settings,
                     std::string const& url)
{
    // An existing connection is reused only when idle; otherwise its transfer or its unread answer
    // would be disturbed.
    if (connection && connection->GetState() != vnwt::UrlConnection::STATE_IDLE)
        return false;
    vnwt::VnWebTools* tools = vnwt::VnWebTools::GetInstance();
    if (!connection) {
        connection = tools->CreateUrlConnection(settings);
        if (!connection)
            return false;
    }
    vnwt::UrlRequest* request = tools->CreateUrlRequest();
    if (!request)
        return false;
    request->SetUrl(url.c_str(), 0);
    connection->AttachRequest(request, nullptr);
    // Gives back the creator's reference; the connection holds its own on the attached request.
    tools->DestroyUrlRequest(request);
    return connection->StartRequest();
}

bool ReadOkBody(vnwt::UrlConnection* connection, std::string& out)
{
    vnwt::UrlResponse* response = connection ? connection->GetUrlResponse() : nullptr;
    // Stricter than RefreshServiceState: a 204 is done but yields no text. On false, out keeps its
    // old value.
    if (!response || response->GetResponseCode() != 200)
        return false;
    std::string body = response->GetBodyText();
    if (body.empty())
        return false;
    out = body;
    return true;
}

} // namespace vnconcord
