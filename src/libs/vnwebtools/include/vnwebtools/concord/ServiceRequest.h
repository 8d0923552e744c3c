#pragma once
// What the service clients share: their four states and the rule that turns a connection's
// state and response into one. A failed transfer (no status, a broken body, a refused peer) is
// a failure, not a "done" with code 0.
#include <cstdint>
#include <string>

#include "vnwebtools/UrlConnection.h"

namespace vnconcord {

enum ServiceState : int32_t {
    SERVICE_IDLE = 0,
    SERVICE_RUNNING = 1,
    SERVICE_DONE = 2,
    SERVICE_FAILED = 3,
};

// Done and failed stick; otherwise the state follows the connection.
int32_t RefreshServiceState(int32_t state, vnwt::UrlConnection* connection);

// Starts a GET of the URL on the connection, creating the connection with the settings when
// there is none. False when the connection is busy or nothing could be created or started.
bool StartServiceGet(vnwt::UrlConnection*& connection, vnwt::UrlConnection::CreationSettings settings,
                     std::string const& url);

// The body of a 200 reply with a body; false (out untouched) otherwise.
bool ReadOkBody(vnwt::UrlConnection* connection, std::string& out);

} // namespace vnconcord
