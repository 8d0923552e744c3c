/*
 * Folds a connection's state into a service state: a finished state sticks, and without a
 * connection or response the result is idle.
 */
#include "vnwebtools/concord/ServiceRequest.h"

#include "vnwebtools/UrlConnection.h"

namespace vnconcord {

int32_t RefreshServiceState(int32_t state, vnwt::UrlConnection* connection)
{
    if (state == SERVICE_DONE || state == SERVICE_FAILED)
        return state;
    if (!connection)
        return SERVICE_IDLE;
    switch (connection->GetState()) {
    case vnwt::UrlConnection::STATE_RUNNING:
        return SERVICE_RUNNING;
    case vnwt::UrlConnection::STATE_FAILED:
        return SERVICE_FAILED;
    // RunRequest in the connection ends in the idle state for good and bad transfers alike, so the
    // response decides.
    default: {
        vnwt::UrlResponse* response = connection->GetUrlResponse();
        if (!response)
            return SERVICE_IDLE;
        bool done = response->IsSuccess() && response->GetResponseCode() > 0 && response->GetResponseCode() < 400;
        return done ? SERVICE_DONE : SERVICE_FAILED;
    }
    }
}

} // namespace vnconcord
